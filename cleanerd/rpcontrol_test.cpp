#include "cleanerd/rpcontrol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/port_map.h"
#include "message/framework_message.h"
#include "message/service_message.h"
#include "osal/host_lockstep.h"
#include "osal/osal_test_util.h"
#include "port/port.h"
#include "cleanerd/supervisor_test_support.h"

namespace {

using namespace supervisor_test;

class RpControl : public ::testing::Test {
protected:
    void SetUp() override {
        BuildTestPortMap();
        DrainAll();
    }
    void TearDown() override { DrainAll(); }

    static bool NothingAt(const char* service) {
        Frame_t stFrame;
        return !Receive(service, &stFrame, 0);
    }
};

// Each command is one frame from the service to itself: lifecycle frames give up after 5 ms.
TEST_F(RpControl, SendsEachCommandAsItsFrame) {
    struct Case {
        const char* command;
        int type;
        int param;
        int timeout;
    };
    const Case cases[] = {
        {"start", eMSGTYPE_FRAME_START, 0, 5},
        {"stop", eMSGTYPE_FRAME_STOP, 0, 5},
        {"reset", eMSGTYPE_FRAME_RESET, 0, 5},
        {"final", eMSGTYPE_FRAME_FINALIZE, 0, 5},
        {"debg_info", eMSGTYPE_FRAME_SET_DEBUGLEVEL, 0, -1},
        {"debg_warn", eMSGTYPE_FRAME_SET_DEBUGLEVEL, 1, -1},
        {"debg_spot", eMSGTYPE_FRAME_SET_DEBUGLEVEL, 2, -1},
        {"debg_erro", eMSGTYPE_FRAME_SET_DEBUGLEVEL, 3, -1},
        {"debg_none", eMSGTYPE_FRAME_SET_DEBUGLEVEL, 4, -1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, rpcontrol_sendmessage(c.command, "/Motion")) << c.command;
        Frame_t stFrame;
        ASSERT_TRUE(Receive("/Motion", &stFrame)) << c.command;
        EXPECT_EQ(c.type, stFrame.nType) << c.command;
        EXPECT_EQ(c.param, stFrame.nParam) << c.command;
        EXPECT_EQ(c.timeout, stFrame.nTimeout) << c.command;
        EXPECT_EQ(16, stFrame.nSender) << c.command;
        EXPECT_EQ(16, stFrame.nReceiver) << c.command;
    }
}

TEST_F(RpControl, RefusesUnknownCommandsAndServices) {
    EXPECT_EQ(-1, rpcontrol_sendmessage("restart", "/Motion"));
    EXPECT_EQ(-1, rpcontrol_sendmessage("finalize", "/Motion"));
    EXPECT_EQ(-1, rpcontrol_sendmessage(nullptr, "/Motion"));
    EXPECT_EQ(-1, rpcontrol_sendmessage("final", nullptr));
    EXPECT_EQ(-1, rpcontrol_sendmessage("final", "/Nobody"));
    EXPECT_TRUE(NothingAt("/Motion"));

    char acNames[][16] = {"/Motion"};
    char* apcNames[] = {acNames[0]};
    EXPECT_EQ(-1, rpcontrol("restart", 1, apcNames, CPortMap::GetInstance()));
    EXPECT_EQ(-1, rpcontrol("final", 0, apcNames, CPortMap::GetInstance()));
    EXPECT_TRUE(NothingAt("/Motion"));
}

// Every name is tried; an unknown one makes the whole command fail.
TEST_F(RpControl, SendsToEveryNamedServiceAndReportsTheUnknown) {
    char acNames[][16] = {"/Nobody", "/Motion", "/App"};
    char* apcNames[] = {acNames[0], acNames[1], acNames[2]};
    EXPECT_EQ(-1, rpcontrol("stop", 3, apcNames, CPortMap::GetInstance()));
    for (const char* service : {"/Motion", "/App"}) {
        Frame_t stFrame;
        ASSERT_TRUE(Receive(service, &stFrame)) << service;
        EXPECT_EQ(eMSGTYPE_FRAME_STOP, stFrame.nType);
    }
    EXPECT_EQ(0, rpcontrol("start", 2, apcNames + 1, CPortMap::GetInstance()));
}

// A full mailbox, of frames as large as a lifecycle frame, sent without waiting; how many.
int FillMailbox(const char* service) {
    constexpr int kPayload = FRAME_MIN_BODY_SIZE - FRAME_BODY_HEAD_SIZE;
    AServiceMessage oFiller("/App", service, kPayload);
    int sent = 0;
    while (oFiller.SendMessage(1, 0, kPayload, IPort::IPORT_NONBLOCK_TIMEOUT) >= 0)
        ++sent;
    return sent;
}

// A finalize frame lost to a full mailbox would leave its service running for ever: it waits
// for room, and gives up with a report only when none comes within its bound.
TEST_F(RpControl, FinalWaitsForRoomInAFullMailbox) {
    const int filled = FillMailbox("/logger_pc");
    ASSERT_GT(filled, 0);
    // The service takes frames only long after the 5 ms that any other lifecycle frame waits
    // (two: where the ring wraps, the room one frees lacks the end mark's word).
    std::thread oReader([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Frame_t stFrame;
        Receive("/logger_pc", &stFrame);
        Receive("/logger_pc", &stFrame);
    });
    EXPECT_EQ(0, rpcontrol_sendmessage("final", "/logger_pc"));
    oReader.join();
    Frame_t stFrame;
    for (int i = 2; i < filled; ++i) {
        ASSERT_TRUE(Receive("/logger_pc", &stFrame, 0));
        EXPECT_EQ(eMSGTYPE_FRAME_USER, stFrame.nType);
    }
    ASSERT_TRUE(Receive("/logger_pc", &stFrame, 0));
    EXPECT_EQ(eMSGTYPE_FRAME_FINALIZE, stFrame.nType);
    EXPECT_EQ(5, stFrame.nTimeout) << "the wait for room is not the frame's own time-out";
    EXPECT_TRUE(NothingAt("/logger_pc"));

    FillMailbox("/logger_pc");
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, rpcontrol_sendmessage("final", "/logger_pc"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                     "rpcontrol : (/logger_pc) mailbox stayed full for 5000 ms: final not delivered."));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// In a lockstep run every frame to a serving service that found no room is reported: a final
// that never finds room is one failed send, so one report, not one per retry.
TEST(RpControlLockstep, FinalThatFindsNoRoomIsOneFailedSend) {
    const ChildRun_t run = RunTestInCountingChild("RpControlLockstepChild.DISABLED_FullMailbox", {});
    EXPECT_TRUE(ChildPassed(run));
    size_t reports = 0;
    for (size_t at = run.output.find("was not sent"); at != std::string::npos;
         at = run.output.find("was not sent", at + 1)) {
        ++reports;
    }
    EXPECT_EQ(1u, reports) << run.output;
}

TEST(RpControlLockstepChild, DISABLED_FullMailbox) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    BuildTestPortMap();
    DrainAll();
    ASSERT_GT(FillMailbox("/logger_pc"), 0);
    // Filled first: the filler's own refused send went to a service that did not serve yet.
    HOST_LockstepServing(CPortMap::GetInstance()->GetServiceId("/logger_pc"), true);
    EXPECT_EQ(-1, rpcontrol_sendmessage("final", "/logger_pc"));
    DrainAll();
}

// "broker" is every broker instance of the node's direct links; a relay has none.
TEST_F(RpControl, BrokerStandsForTheBrokerInstancesOfTheNode) {
    char acName[] = "broker";
    char* apcNames[] = {acName};
    EXPECT_EQ(0, rpcontrol("debg_info", 1, apcNames, CPortMap::GetInstance()));
    Frame_t stFrame;
    ASSERT_TRUE(Receive("/broker_A_B", &stFrame));
    EXPECT_EQ(eMSGTYPE_FRAME_SET_DEBUGLEVEL, stFrame.nType);
    EXPECT_EQ(0, stFrame.nParam);
    EXPECT_TRUE(NothingAt("/broker_A_B"));
}

// "-all" reaches every service of the map, those of other nodes through their broker.
TEST_F(RpControl, AllReachesEveryServiceOfTheMap) {
    char acName[] = "-all";
    char* apcNames[] = {acName};
    EXPECT_EQ(0, rpcontrol("final", 1, apcNames, CPortMap::GetInstance()));
    std::vector<int> finalized;
    Frame_t stFrame;
    for (const std::string& service : LocalServices()) {
        while (Receive(service.c_str(), &stFrame, 0)) {
            EXPECT_EQ(eMSGTYPE_FRAME_FINALIZE, stFrame.nType);
            finalized.push_back(stFrame.nReceiver);
        }
    }
    // "/Far" of node /B arrives at the broker's mailbox.
    EXPECT_EQ((std::vector<int>{13, 16, 40, 1, 33}), finalized);
}

}  // namespace
