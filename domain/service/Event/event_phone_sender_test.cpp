// Phone requests reach the application only from the phone link: the same shutdown request from
// another service is refused.
#include <gtest/gtest.h>

#include "Event/event_service_test_support.h"
#include "catalog/application_events.h"
#include "catalog/smart_control_manager_service_message.h"

namespace {

TEST(EventPhoneSender, APhoneRequestFromAnotherServiceIsRefused) {
    event_test::CEventServiceBench bench({{"SmartControl_Enable", "1"}});
    bench.TakeEvents();
    for (const char* pcSender : {"/DAS", "/Input", "/Navi"})
        bench.Deliver(pcSender, eSMARTCONTROLMANAGER_PUBLISH_SYSTEM, eSMARTCONTROLMANAGER_SYSTEM_SHUTDOWN);
    EXPECT_TRUE(bench.TakeEvents().empty());
}

}  // namespace
