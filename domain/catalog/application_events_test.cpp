// The names that the event service and the application log by: ids and reasons in range give
// their own names, out of range none or the state's null reason.
#include "catalog/application_events.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sampled ids include both ends of the named range, 0x1000 and 0x104A, and the checks after
// the loop take the neighbours on either side, 0x0FFF and 0x104B, which must give null.
TEST(ApplicationEventsTest, EventAndTimerNamesFollowTheirIds) {
    struct Case {
        int nId;
        const char* pcName;
    };
    const Case cases[] = {
        {0x1000, "SET_BACKUPDATA"},        {0x1005, "COMMAND_BEGIN_OR_PAUSE_OR_RESUME"},
        {0x101F, "COMMAND_HIDDEN"},        {0x1021, "RESPONSE_INITIALIZE_COMPLETE"},
        {0x1035, "EMERGENCY_ROBOT_STUCK"}, {0x1044, "NOTICE_NICKNAME_CHANGED"},
        {0x1048, "EXCEPTIONAL_CONDITION"}, {0x104A, "TIMER"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ROBOEVENT_GetName(c.nId), c.pcName) << std::hex << c.nId;
    EXPECT_EQ(ROBOEVENT_GetName(0x0FFF), nullptr);
    EXPECT_EQ(ROBOEVENT_GetName(0x104B), nullptr);
    EXPECT_STREQ(ROBOEVENT_GetTimerName(3), "SHUTDOWN");
    EXPECT_STREQ(ROBOEVENT_GetTimerName(10), "COUNT_CLEANINGTIME");
    // Timer names are numbered from their own small range: 10 still has a name and 11 is the first
    // beyond it.
    EXPECT_EQ(ROBOEVENT_GetTimerName(11), nullptr);
}

TEST(ApplicationEventsTest, ReasonsOutsideTheTableGiveTheNullReason) {
    EXPECT_STREQ(APPSTATE_GetName(eAPPSTATE_STANDBY), "STANDBY");
    EXPECT_STREQ(APPSTATE_GetName(eAPPSTATE_DIAGNOSIS), "DIAGNOSIS");
    EXPECT_EQ(APPSTATE_GetName(eAPPSTATE_COUNT), nullptr);
    // With 23 reasons the valid indexes are 0 to 22, and 22 is the null reason itself. Index 40
    // and, for the other state, -1 must fall back to the same kind of entry.
    EXPECT_EQ(APPSTATE_GetReasonCount(eAPPSTATE_STANDBY), 23);
    EXPECT_STREQ(APPSTATE_GetReasonName(eAPPSTATE_STANDBY, 19), "JOY_SETBIRTH");
    EXPECT_STREQ(APPSTATE_GetReasonName(eAPPSTATE_STANDBY, 22), "STANDBY_NULL");
    EXPECT_STREQ(APPSTATE_GetReasonName(eAPPSTATE_STANDBY, 40), "STANDBY_NULL");
    EXPECT_STREQ(APPSTATE_GetReasonName(eAPPSTATE_JOY, -1), "JOY_NULL");
    // The expected text begins with WORKING although the state is homing, so a reason's prefix
    // cannot be derived from its state.
    EXPECT_STREQ(APPSTATE_GetReasonName(eAPPSTATE_HOMING, 9), "WORKING_TRAPTIMEOUT");
    // Every state's table ends in its own null reason.
    for (int state = 0; state < eAPPSTATE_COUNT; ++state) {
        // The count includes the null reason, so count - 1 is its index.
        const std::string last = APPSTATE_GetReasonName(state, APPSTATE_GetReasonCount(state) - 1);
        EXPECT_EQ(last, std::string(APPSTATE_GetName(state)) + "_NULL");
    }
    EXPECT_STREQ(APPSTATE_GetResponseName(6), "BACKMOVING_JOY");
    EXPECT_EQ(APPSTATE_GetResponseName(7), nullptr);
}

}  // namespace
