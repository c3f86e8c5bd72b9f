// An error that stops the robot: the error state, the stop and the error's statistic always; the
// prompt and the run-log line as the state stops: a run with the prompt and the pose, the
// initialisation without a prompt, its wheel errors without the pose either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/robo_application_fixture_test_support.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"

namespace {

using namespace app_test;

// What one stop sent: the prompts, the lines logged with the pose (through "/Navi"), those
// logged as they are, and the payloads of the statistics counted.
struct Sent_t {
    size_t nPrompts;
    std::vector<std::string> vecPoseLines;
    std::vector<std::string> vecPlainLines;
    std::vector<std::string> vecCounts;
};

std::string Text(const ReceivedFrame_t& frame, size_t offset = 0) {
    if (frame.vecPayload.size() <= offset)
        return "";
    const char* pcText = reinterpret_cast<const char*>(frame.vecPayload.data()) + offset;
    return std::string(pcText, strnlen(pcText, frame.vecPayload.size() - offset));
}

class ErrorStopTest : public AppStateTest {
protected:
    void StartLogging() {
        AStateApp::m_bBlackboxLoggingState = true;
        for (const char* pcName : {"/Playback", "/Navi", "/BlackBox"})
            Take(pcName);
    }
    static Sent_t Sent() {
        Sent_t stSent;
        stSent.nPrompts = Prompts().size();
        for (const ReceivedFrame_t& f : Of(Take("/Navi"), eNAVIGATIONSERVICE_REQUEST_LOGTOBLACKBOX))
            stSent.vecPoseLines.push_back(Text(f));
        const std::vector<ReceivedFrame_t> frames = Take("/BlackBox");
        for (const ReceivedFrame_t& f : Of(frames, eBLACKBOX_LOG))
            stSent.vecPlainLines.push_back(Text(f, sizeof(BlackBoxLogHeader_t)));
        for (const ReceivedFrame_t& f : Of(frames, eBLACKBOX_STATISTIC))
            stSent.vecCounts.emplace_back(f.vecPayload.begin(), f.vecPayload.end());
        return stSent;
    }
};

TEST_F(ErrorStopTest, EachWayOfStoppingSendsItsPromptLineAndCount) {
    struct Case {
        AStateApp::eAppError_t eError;
        AStateApp::eErrorStop_t eHow;
        const char* pcLine;
        const char* pcCount;
        bool bPrompt;
        bool bPose;
    };
    const Case cases[] = {
        {AStateApp::eAPPERROR_WHEEL_DROP, AStateApp::eERRSTOP_STATE_FIRST, "Wheeldrop Motion Fail", "ERR_WHEELDROP",
         true, true},
        {AStateApp::eAPPERROR_DUSTBIN, AStateApp::eERRSTOP_SOUND_FIRST, "Dustbin Off", "ERR_DUSTBIN", true, true},
        {AStateApp::eAPPERROR_ROBOT_LIFT, AStateApp::eERRSTOP_LOG_FIRST, "Robot Lifted", "ERR_ROBOTLIFT", true,
         true},
        {AStateApp::eAPPERROR_SUCTION, AStateApp::eERRSTOP_SILENT, "Suction Error", "ERR_SUCTION", false, true},
        {AStateApp::eAPPERROR_STUCK_RIGHT, AStateApp::eERRSTOP_SILENT_NO_POSE, "Right Wheel Stuck",
         "ERR_RWHEELSTUCK", false, false},
    };
    Enter(eAPPSTATE_STANDBY, 0);
    StartLogging();
    for (const Case& c : cases) {
        AStateApp::m_poRobotDataManager->SetRobotState(2);
        AStateApp::StopOnError(c.eError, c.eHow);
        EXPECT_EQ(11, AStateApp::m_poRobotDataManager->GetRobotState()) << c.pcLine;
        const Sent_t stSent = Sent();
        EXPECT_EQ(c.bPrompt ? 1u : 0u, stSent.nPrompts) << c.pcLine;
        const std::vector<std::string> vecLine = {c.pcLine};
        EXPECT_EQ(c.bPose ? vecLine : std::vector<std::string>(), stSent.vecPoseLines) << c.pcLine;
        EXPECT_EQ(c.bPose ? std::vector<std::string>() : vecLine, stSent.vecPlainLines) << c.pcLine;
        ASSERT_EQ(1u, stSent.vecCounts.size()) << c.pcLine;
        EXPECT_NE(std::string::npos, stSent.vecCounts[0].find(c.pcCount)) << c.pcLine;
    }
}

// While the services restart, a stuck wheel stops the robot without a prompt and logs without
// the pose; a running robot's stuck wheel plays its prompt and logs with it.
TEST_F(ErrorStopTest, AStuckWheelStopsQuietlyOnlyWhileInitializing) {
    Enter(eAPPSTATE_INITIALIZING, 0);
    StartLogging();
    Deliver(eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT);
    Sent_t stSent = Sent();
    EXPECT_EQ(11, AStateApp::m_poRobotDataManager->GetRobotState());
    EXPECT_EQ(0u, stSent.nPrompts);
    EXPECT_TRUE(stSent.vecPoseLines.empty());
    EXPECT_EQ(std::vector<std::string>{"Left Wheel Stuck"}, stSent.vecPlainLines);
    ASSERT_EQ(1u, stSent.vecCounts.size());
    EXPECT_NE(std::string::npos, stSent.vecCounts[0].find("ERR_LWHEELSTUCK"));

    AStateApp::m_poRobotDataManager->SetRobotState(2);
    AStateApp::GeneralProcessEmergencyWheelStuckLeft(nullptr);
    stSent = Sent();
    EXPECT_EQ(11, AStateApp::m_poRobotDataManager->GetRobotState());
    EXPECT_EQ(1u, stSent.nPrompts);
    EXPECT_EQ(std::vector<std::string>{"Left Wheel Stuck"}, stSent.vecPoseLines);
    EXPECT_TRUE(stSent.vecPlainLines.empty());
}

}  // namespace
