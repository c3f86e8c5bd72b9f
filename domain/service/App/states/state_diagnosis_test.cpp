// DIAGNOSIS on the application's own thread: the stages of the run, the result notices that
// stop it or not, the announcement and the diagnosis file, the ways it ends, and a shutdown
// that comes during the run.
#include "App/states/state_diagnosis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "App/robo_application_fixture_test_support.h"

namespace {

using namespace app_test;

// SetUp registers this path as DIAGNOSIS_INFO_PATH and FileText reads it back through HostPath, so
// writer and reader must keep using the same constant.
constexpr const char* kDiagnosisFile = "/usr/data/diagnosis.txt";

// Feeds events to the one CStateDiagnosis instance and judges it by its stage and by the frames
// that reach the other services. Take empties the queue it reads, so each check covers what
// arrived since the last Take on that service, and the order of the calls is part of every test.
class DiagnosisTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        m_oParameters.AddParameter("DIAGNOSIS_INFO_PATH", kDiagnosisFile);
    }
    CStateDiagnosis* Diagnosis() const { return CStateDiagnosis::GetInstance(); }
    // On the dock, the diagnosis key: the run starts.
    void StartRun() {
        Enter(eAPPSTATE_STANDBY, 0);
        DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
        ASSERT_EQ(State(), "CHARGING");
        std::filesystem::create_directories(HostPath("/usr/data"));
        // Drops the prompts caused by entering STANDBY and CHARGING; without this the exact
        // comparison below would see more than the begin prompt.
        Take("/Playback");
        DeliverKey(eROBOEVENT_COMMAND_DIAGNOSIS, Key(eROBOINPUT_CLICK, 0x21));
        ASSERT_EQ(State(), "DIAGNOSIS");
        EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SD_BEGIN.snd"});
        // Empties the queues filled by the start of the run, so that the tests count requests from
        // stage 0 onwards.
        for (const char* pcName : {"/Navi", "/Event", "/DAS", "/SmartControl"})
            Take(pcName);
    }
    // The completions that take the run to `stage`, from stage 0.
    void Advance(int stage) {
        // Indexed by stage: entry i is the completion that ends stage i. Working and
        // initialisation completions therefore alternate, and entry 4 ends the last phase and
        // leads to docking.
        static const int kEvents[] = {
            eROBOEVENT_RESPONSE_WORKING_COMPLETE, eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE,
            eROBOEVENT_RESPONSE_WORKING_COMPLETE, eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE,
            eROBOEVENT_RESPONSE_WORKING_COMPLETE};
        // Starting from the current stage lets a test call this repeatedly. After Advance(4), a
        // call with 7 begins at i = 4 and delivers just entry 4; the limit of 5 keeps the index
        // inside the table although docking is stage 7.
        for (int i = Diagnosis()->GetStage(); i < stage && i < 5; ++i)
            Deliver(kEvents[i], nullptr, 0);
        // One more working completion, this time while the robot is already docking. From stage 0
        // that makes six events, the same six as in the table of the stage test.
        if (stage == CStateDiagnosis::eSTAGE_DOCKING)
            Deliver(kEvents[4], nullptr, 0);
    }
    void Notice(uint32_t result) { Deliver(eROBOEVENT_NOTICE_DIAGNOSIS, &result, sizeof(result)); }
    // Prompts with their play option (0 cuts what plays, 1 queues).
    static std::vector<std::pair<std::string, int>> PromptsWithParameter() {
        std::vector<std::pair<std::string, int>> prompts;
        for (const ReceivedFrame_t& f : Of(Take("/Playback"), 0xA06)) {
            // The payload is read as a zero-terminated path and cut to its file name. If there is
            // no slash, rfind gives npos, npos + 1 wraps to 0 and the whole string is kept.
            std::string strPath = reinterpret_cast<const char*>(f.vecPayload.data());
            prompts.emplace_back(strPath.substr(strPath.rfind('/') + 1), f.nParam);
        }
        return prompts;
    }
    static std::string FileText() {
        // A file that was not written gives an empty string, so the size and pattern checks of the
        // tests fail instead of passing unnoticed.
        std::ifstream in(HostPath(kDiagnosisFile));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The period of the last restart of timer ESCAPE_STATE; -1 when there was none.
    static int EscapePeriod() {
        // Each matching frame overwrites the value, so the last restart counts. The frame's
        // parameter is the timer, word 0 the period and word 2 the action. The call empties the
        // "/Event" queue, so a second call in a row gives -1.
        int period = -1;
        for (const ReceivedFrame_t& f : Of(Take("/Event"), 0x103)) {
            uint32_t anTimer[3] = {};
            memcpy(anTimer, f.vecPayload.data(), sizeof(anTimer));
            if (f.nParam == eROBOTIMER_ESCAPE_STATE && anTimer[2] == eROBOTIMER_RESTART)
                period = static_cast<int>(anTimer[0]);
        }
        return period;
    }
    // Lengths come from the sound list at run time, so the expected timer periods follow the
    // prompts instead of fixed numbers.
    static int Length(eSoundList_t sound) {
        return CSoundListManager::GetInstance()->GetSoundLengthMS(sound, 0);
    }
};

// Twelve digits and the newline make 13 characters, which is why the tests split the file text at
// offset 13.
const std::regex kDateLine("[0-9]{12}\n");

TEST_F(DiagnosisTest, TheStagesRequestInitialisationsPhasesAndDocking) {
    StartRun();
    const struct {
        int nEvent;
        int nStage;
        const char* pcService;
        int nId, nParam, nFirstWord;
    } steps[] = {
        {eROBOEVENT_RESPONSE_WORKING_COMPLETE, 1, "/Event", 0x101, 0, -1},
        {eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE, 2, "/Navi", 0x60A, 8, 1},
        {eROBOEVENT_RESPONSE_WORKING_COMPLETE, 3, "/Event", 0x101, 0, -1},
        {eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE, 4, "/Navi", 0x60A, 8, 2},
        {eROBOEVENT_RESPONSE_WORKING_COMPLETE, 7, "/Navi", 0x60A, 4, 1},
        {eROBOEVENT_RESPONSE_WORKING_COMPLETE, 7, "/Navi", -1, 0, -1},
    };
    // Each step delivers one completion and looks at one service. An nFirstWord of -1 leaves the
    // payload unchecked; an nId of -1 means that no behaviour request may appear at all.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.nStage);
        Deliver(s.nEvent, nullptr, 0);
        EXPECT_EQ(Diagnosis()->GetStage(), s.nStage);
        const std::vector<ReceivedFrame_t> frames = Take(s.pcService);
        if (s.nId < 0) {
            EXPECT_TRUE(Of(frames, 0x60A).empty());
            continue;
        }
        const std::vector<ReceivedFrame_t> requests = Of(frames, s.nId);
        // Exactly one request per step: a duplicate would fail as well. It has to be an ASSERT,
        // because requests[0] is read right after it.
        ASSERT_EQ(requests.size(), 1u) << ::testing::PrintToString(Requests(frames));
        EXPECT_EQ(requests[0].nParam, s.nParam);
        if (s.nFirstWord >= 0) {
            int32_t nWord = 0;
            memcpy(&nWord, requests[0].vecPayload.data(), sizeof(nWord));
            EXPECT_EQ(nWord, s.nFirstWord);
        }
    }
}

TEST_F(DiagnosisTest, APsdNoticeDoesNotStopTheRunAndIsAnnouncedAfterDocking) {
    StartRun();
    Advance(CStateDiagnosis::eSTAGE_PHASE2);
    // The lowest hex digit of FAILURE_MASK is 3, binary 0011, so 0x4 lies outside the mask: the
    // run stays in its stage and nothing is announced until the robot has docked.
    Notice(0x4);
    EXPECT_EQ(Diagnosis()->GetStage(), CStateDiagnosis::eSTAGE_PHASE2);
    EXPECT_TRUE(PromptsWithParameter().empty());
    Advance(CStateDiagnosis::eSTAGE_DOCKING);
    // Removes the timer requests made on the way to docking, so that EscapePeriod below sees those
    // that follow the charger contact.
    Take("/Event");
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
    EXPECT_EQ(Diagnosis()->GetStage(), CStateDiagnosis::eSTAGE_DOCKED_ANNOUNCED);
    EXPECT_EQ(PromptsWithParameter(), (std::vector<std::pair<std::string, int>>{{"SND_SYSTEM_SILENCE.snd", 0},
                                                                                {"SND_SD_PSD.snd", 1},
                                                                                {"SND_SD_RETRY.snd", 1},
                                                                                {"SND_SD_REPEAT.snd", 1}}));
    const std::string text = FileText();
    // 13 characters of date line plus the four of "PSD\n" give 17, so any further result line
    // would fail here.
    ASSERT_EQ(text.size(), 17u) << text;
    EXPECT_TRUE(std::regex_match(text.substr(0, 13), kDateLine)) << text;
    EXPECT_EQ(text.substr(13), "PSD\n");
    EXPECT_EQ(Of(Take("/SmartControl"), 0x1735).size(), 1u);
    // The prompt lengths are added in milliseconds, cut to whole seconds, then 61 is added: 5400
    // ms in total would give 5 + 61 = 66. The silence prompt is not counted.
    EXPECT_EQ(EscapePeriod(),
              (Length(SND_SD_PSD) + Length(SND_SD_RETRY) + Length(SND_SD_REPEAT)) / 1000 + 61);
}

TEST_F(DiagnosisTest, AFailureStopsTheRunAndIsAnnouncedAtOnce) {
    StartRun();
    // The first phase backs the robot off the dock.
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 0);
    Advance(CStateDiagnosis::eSTAGE_PHASE1);
    Take("/Navi");
    // 0x3 and 0x1000 both lie inside FAILURE_MASK, so the run stops. Three bits are set but just
    // two items are expected, so bits can share one item.
    Notice(0x3 | 0x1000);
    EXPECT_EQ(Diagnosis()->GetStage(), CStateDiagnosis::eSTAGE_FAILURE_ANNOUNCED);
    // The behaviour is stopped.
    EXPECT_EQ(Requests(Of(Take("/Navi"), 0x609)), (std::vector<std::pair<int, int>>{{0x609, 0}}));
    EXPECT_EQ(PromptsWithParameter(), (std::vector<std::pair<std::string, int>>{{"SND_SYSTEM_SILENCE.snd", 0},
                                                                                {"SND_SD_USS.snd", 1},
                                                                                {"SND_SD_GYRO.snd", 1},
                                                                                {"SND_SD_RETRY.snd", 1},
                                                                                {"SND_SD_REPEAT.snd", 1}}));
    const std::string text = FileText();
    ASSERT_GE(text.size(), 13u);
    EXPECT_TRUE(std::regex_match(text.substr(0, 13), kDateLine)) << text;
    EXPECT_EQ(text.substr(13), "USS\nGyro\n");
    EXPECT_EQ(
        EscapePeriod(),
        (Length(SND_SD_USS) + Length(SND_SD_GYRO) + Length(SND_SD_RETRY) + Length(SND_SD_REPEAT)) / 1000 +
            61);
    // Off the dock, ending leads to STANDBY.
    Timer(eROBOTIMER_ESCAPE_STATE);
    EXPECT_EQ(State(), "STANDBY");
    EXPECT_EQ(Reason(), "DIAGNOSIS_FAIL");
}

TEST_F(DiagnosisTest, ACleanRunDocksWithResultOkAndEndsInCharging) {
    StartRun();
    Advance(CStateDiagnosis::eSTAGE_DOCKING);
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
    // Without a finding there is no silence prompt in front and no retry prompt, and both prompts
    // queue with option 1.
    EXPECT_EQ(PromptsWithParameter(), (std::vector<std::pair<std::string, int>>{{"SND_SD_RESULTOK.snd", 1},
                                                                                {"SND_SD_REPEAT.snd", 1}}));
    const std::string text = FileText();
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]{12}\nRESULTOK\n"))) << text;
    // The homing key repeats the result; from the phone it does not.
    DeliverKey(eROBOEVENT_COMMAND_HOMING, Key(eROBOINPUT_PHONE, 0));
    // Reading the prompts also empties the queue, so each expectation in this test belongs to the
    // single key delivered before it.
    EXPECT_TRUE(PromptsWithParameter().empty());
    DeliverKey(eROBOEVENT_COMMAND_HOMING, Key(eROBOINPUT_CLICK, 0x0F));
    EXPECT_EQ(PromptsWithParameter(), (std::vector<std::pair<std::string, int>>{{"SND_SD_RESULTOK.snd", 0}}));
    // Other keys tell how to hear it again.
    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_TURBOMODE, Key(eROBOINPUT_CLICK, 0x20));
    EXPECT_EQ(PromptsWithParameter(), (std::vector<std::pair<std::string, int>>{{"SND_SD_REPEAT.snd", 0}}));
    DeliverKey(eROBOEVENT_COMMAND_PAUSE, Key(eROBOINPUT_CLICK, 0x12));
    // The result has been announced and the robot is on the dock, so ending leads to CHARGING with
    // the complete reason rather than STANDBY with the fail reason.
    EXPECT_EQ(State(), "CHARGING");
    EXPECT_EQ(Reason(), "DIAGNOSIS_COMPLETE");
}

TEST_F(DiagnosisTest, EndingBeforeTheResultGoesToStandby) {
    StartRun();
    Advance(CStateDiagnosis::eSTAGE_PHASE2);
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SD_END.snd"});
    // The last charger notice in this test reported contact, yet STANDBY is expected: before the
    // announcement, that notice does not lead the run back to CHARGING.
    EXPECT_EQ(State(), "STANDBY");
    EXPECT_EQ(Reason(), "DIAGNOSIS_FAIL");
}

TEST_F(DiagnosisTest, ARemovedDustBinEndsTheRunInEmergencyWithoutTheFailurePrompt) {
    StartRun();
    Advance(CStateDiagnosis::eSTAGE_PHASE2);
    EventRobotState_t stBin = {};
    stBin.m_nDustBin = 0;
    Deliver(eROBOEVENT_EMERGENCY_DUSTBIN, &stBin);
    // A period of 1 instead of the prompt length plus 61: the state is left almost at once, when
    // the timer below fires.
    EXPECT_EQ(EscapePeriod(), 1);
    Timer(eROBOTIMER_ESCAPE_STATE);
    // Read after the timer has fired, so the exact match covers the whole ending; a failure prompt
    // added on leaving would break it.
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SD_DUSTBIN.snd"});
    EXPECT_EQ(State(), "EMERGENCY");
    EXPECT_EQ(Reason(), "DIAGNOSIS_ERROR");
}

// A factory reset from the jig erases the diaries and arms timer SHUTDOWN; the run must not
// swallow it.
TEST_F(DiagnosisTest, TheShutdownTimerDuringTheRunShutsTheRobotDown) {
    StartRun();
    Advance(CStateDiagnosis::eSTAGE_PHASE1);
    // Both queues are emptied first, so that the frames found below can be put down to the
    // shutdown timer.
    Take("/Watchdog");
    Take("/Navi");
    Timer(eROBOTIMER_SHUTDOWN);
    // The shutdown asks the watchdog to reset the system and ends the services.
    EXPECT_FALSE(Take("/Watchdog").empty());
    bool bFinalized = false;
    for (const ReceivedFrame_t& f : Take("/Navi"))
        bFinalized = bFinalized || f.nType == eMSGTYPE_FRAME_FINALIZE;
    EXPECT_TRUE(bFinalized);
}

}  // namespace
