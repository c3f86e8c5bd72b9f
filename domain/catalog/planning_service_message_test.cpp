/*
 * Checks both planner publications end to end: the printed line, the return value and the frame
 * that lands in each subscriber's mailbox. The suite builds a port map and subscribes two services
 * to "PlanState". A table of cases then drives one message object, and after each publish both
 * mailboxes are read, so each case starts with no frame left from the one before.
 */
#include "catalog/planning_service_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "config/port_map.h"
#include "osal/debug.h"

using namespace catalog_test;

namespace {

// Both ids must match the port map text below: 52 is the publisher and 51 the other subscriber.
constexpr int kIdEvent = 51;
constexpr int kIdPlanner = 52;

const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/Event" class="CTestService" node="local" id="51" mailbox_size="8192"/>
    <service name="/Planner" class="CTestService" id="52" mailbox_size="8192"/>
  </serviceTable>
  <topicTable>
    <topic name="PlanState" id="70" publisher="/Planner" ack="true"/>
  </topicTable>
</QVRP>)";

class PlanningServiceMessageTest : public test_support::MailboxTest {
protected:
    static void SetUpTestSuite() {
        test_support::BuildPortMap(kPortMapText, "/N");
        CPortMap* poMap = CPortMap::GetInstance();
        poMap->AddSubscriber(kIdPlanner, poMap->GetTopicId("PlanState"), kIdEvent);
        poMap->AddSubscriber(kIdPlanner, poMap->GetTopicId("PlanState"), kIdPlanner);
    }
};

// Both results reach every subscriber of "PlanState", the planner itself among them, with the
// value in the parameter, and print their line.
TEST_F(PlanningServiceMessageTest, ResultsArePublishedOnPlanState) {
    struct Case {
        const char* pcName;
        std::function<int(CPlanningServiceMessage&)> fnPublish;
        int nId;
        int nParam;
        const char* pcLine;
    };
    const std::vector<Case> vecCases = {
        {"plan complete",
         [](CPlanningServiceMessage& m) {
             return m.PublishPlanComplete(ePLANNINGSERVICE_HOMINGPLANENDING_TOMB);
         },
         0x708, 10,
         "[CPlanningServiceMessage::PublishPlanComplete] Planning is completed.....(condition: 10)\n"},
        {"plan status", [](CPlanningServiceMessage& m) { return m.PublishPlanStatus(0); }, 0x709, 0,
         "\n*** CPlanningServiceMessage::PublishPlanStatus, nPlanStatus(0)***\n"},
    };
    CPlanningServiceMessage oPlanner("/Planner", "/Planner");
    // The level is global to the process, so it is saved here and put back after each capture,
    // before an assertion can leave the test.
    const int nLevel = debug_level;
    for (const Case& c : vecCases) {
        DEBG_SetLevel(eDEBG_INFO);
        testing::internal::CaptureStdout();
        const int nResult = c.fnPublish(oPlanner);
        const std::string strOut = testing::internal::GetCapturedStdout();
        DEBG_SetLevel(nLevel);
        ASSERT_EQ(nResult, 0) << c.pcName;
        // A search, not a comparison, so other output captured around the line does no harm.
        EXPECT_NE(strOut.find(c.pcLine), std::string::npos) << c.pcName << ": " << strOut;
        for (const char* pcSubscriber : {"/Event", "/Planner"}) {
            ReceivedFrame_t stFrame = ReceiveMessage(pcSubscriber);
            ExpectFrame(stFrame, eMSGTYPE_FRAME_PUBLISH, kIdPlanner, c.nId, c.nParam, Bytes{}, c.pcName);
            // 70 is the id of "PlanState" in the port map text.
            EXPECT_EQ(stFrame.nFrameParam, 70) << c.pcName;
        }
    }
}

}  // namespace
