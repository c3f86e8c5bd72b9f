// The application service on the test's thread, in a port map with real mailboxes: events are
// handed to it as "/Event" would publish them, and what it sent is read from the mailboxes of
// the services it talks to.
#include "App/robo_application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/robo_application_fixture_test_support.h"

namespace {

using namespace app_test;

TEST_F(RoboApplicationTest, FirstStartGreetsOnceAndWritesTheBirthFileReadOnlyForOthers) {
    // Starts without a birth file, so the application takes the greeting path and writes the file
    // itself.
    Start(true);
    const std::vector<unsigned char> greeting = LastDisplay();
    // The -1 bytes of the greeting packet arrive as 0xFF.
    EXPECT_EQ(greeting, (std::vector<unsigned char>{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0, 1}));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_BIRTH.snd"});
    struct stat st;
    ASSERT_EQ(stat(app_test::HostPath("/usr/BIRTH.dat").c_str(), &st), 0);
    // The size also shows that the application wrote the file: the fixture's own would have 1
    // byte.
    EXPECT_EQ(st.st_size, 22);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    bool bFirstBoot = false;
    // The text starts 4 bytes into the payload, and find(...) == 0 asks that it begin with the
    // name. Other statistics may be among the frames, so one match is enough.
    for (const ReceivedFrame_t& f : Of(Take("/BlackBox"), 0xE05))
        bFirstBoot |=
            std::string(reinterpret_cast<const char*>(f.vecPayload.data()) + 4).find("FIRST_BOOT") == 0;
    EXPECT_TRUE(bFirstBoot);
}

TEST_F(RoboApplicationTest, ModeKeyClicksStepTheModesWithPromptDisplayAndReport) {
    Start();
    // Starting can send prompts and reports of its own; they are removed so that the counts below
    // hold.
    Take("/Playback");
    Take("/SmartControl");
    struct Case {
        const char* pcPrompt;
        int nDisplay;
        int nReport;
    };
    // A fresh application has zigzag selected, so three clicks go once round the modes and end at
    // zigzag again. The display and the report number the modes differently: SB is 4 in byte 11 of
    // the display but 1 in the report.
    for (const Case& c :
         {Case{"SND_MODE_SB.snd", 4, 1}, Case{"SND_MODE_SPOT.snd", 3, 3}, Case{"SND_MODE_ZZ.snd", 5, 2}}) {
        DeliverKey(eROBOEVENT_COMMAND_MODE_OR_UP, Key(eROBOINPUT_CLICK, 2));
        EXPECT_EQ(Prompts(), std::vector<std::string>{c.pcPrompt});
        const std::vector<unsigned char> display = LastDisplay();
        ASSERT_EQ(display.size(), 13u);
        EXPECT_EQ(display[11], c.nDisplay) << c.pcPrompt;
        const std::vector<ReceivedFrame_t> reports = Of(Take("/SmartControl"), 0x1730);
        ASSERT_EQ(reports.size(), 1u) << c.pcPrompt;
        EXPECT_EQ(reports[0].nParam, c.nReport);
    }
    // A long press does not step.
    DeliverKey(eROBOEVENT_COMMAND_MODE_OR_UP, Key(eROBOINPUT_LONG_HELD, 2, 10));
    // The hold count of 10 belongs to the same key as the clicks above, so only the input type
    // makes the difference.
    EXPECT_TRUE(Prompts().empty());
}

TEST_F(RoboApplicationTest, MuteAndKeyLockByHoldCountAndALockedKeyOnlyBlinks) {
    Start();
    Take("/Playback");
    // A hold count of 29 is one short and 30 switches, which pins the limit from both sides.
    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_MUTE, Key(eROBOINPUT_LONG_HELD, 7, 29));
    EXPECT_TRUE(Prompts().empty());
    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_MUTE, Key(eROBOINPUT_LONG_HELD, 7, 30));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_MUTE_ENABLED.snd"});
    // Byte 8 of the display packet shows mute.
    EXPECT_EQ(LastDisplay()[8], 1);
    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_MUTE, Key(eROBOINPUT_PHONE, 0));  // the phone toggles at once
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_MUTE_DISABLED.snd"});
    // The answer to the phone: success.
    const std::vector<ReceivedFrame_t> answers = Of(Take("/SmartControl"), 0x172D);
    // One answer only: the two key presses before it were not from the phone and get none.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].nParam, 1);

    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_KEYLOCK, Key(eROBOINPUT_LONG_HELD, 5, 30));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_KEYLOCK_ENABLED.snd"});
    // Byte 4 of the display packet shows the lock: 1 when locked, 2 while it blinks.
    EXPECT_EQ(LastDisplay()[4], 1);
    // Cleared so that the timer count below covers the click alone.
    Take("/Event");
    // A click on the mode key: the lock blinks, its prompt plays, the mode stays.
    DeliverKey(eROBOEVENT_COMMAND_MODE_OR_UP, Key(eROBOINPUT_CLICK, 2));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_KEYLOCK_SET.snd"});
    EXPECT_EQ(LastDisplay()[4], 2);
    int nBlinkTimers = 0;
    // The frames with id 0x103 are timer requests, and their parameter names the timer.
    for (const ReceivedFrame_t& f : Of(Take("/Event"), 0x103))
        nBlinkTimers += f.nParam == eROBOTIMER_KEYLOCK_BLINK ? 1 : 0;
    EXPECT_EQ(nBlinkTimers, 1);
    // Holding the same key does nothing; the blink ends with its timer.
    DeliverKey(eROBOEVENT_COMMAND_MODE_OR_UP, Key(eROBOINPUT_LONG_HELD, 2, 10));
    EXPECT_TRUE(Prompts().empty());
    // No event service runs here to time the blink, so the test delivers the end of the timer
    // itself.
    Timer(eROBOTIMER_KEYLOCK_BLINK);
    EXPECT_EQ(LastDisplay()[4], 1);
}

TEST_F(RoboApplicationTest, PowerOffGestureFinalizesTheNodeAndAsksTheWatchdog) {
    Start();
    // Removes what the start sent, so that the frames read below come from the shutdown.
    for (const char* pcName : kServices)
        test_support::DrainMailbox(pcName);
    // Key 3 starts cleaning on a click; held for a count of 20 it turns the robot off.
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_LONG_HELD, 3, 20));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_POWER_OFF.snd"});
    const std::vector<unsigned char> display = LastDisplay();
    // The display goes dark except for byte 10, which carries 0x10.
    EXPECT_EQ(display, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}));
    const std::vector<ReceivedFrame_t> timers = Of(Take("/Event"), 0x103);
    ASSERT_FALSE(timers.empty());
    // The key press only asks for the timer. The services are ended by the timer event delivered
    // further down.
    EXPECT_EQ(timers.back().nParam, eROBOTIMER_SHUTDOWN);
    // During the shutdown commands are dropped (the phone hears a failure); the timer still runs.
    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_REPEAT, Key(eROBOINPUT_PHONE, 0));
    EXPECT_TRUE(Prompts().empty());
    const std::vector<ReceivedFrame_t> answers = Of(Take("/SmartControl"), 0x172D);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].nParam, 0);
    Timer(eROBOTIMER_SHUTDOWN);
    const std::vector<ReceivedFrame_t> watchdog = Take("/Watchdog");
    // At least two frames: the reset request and the finalize frame that must follow it, since a
    // service that has ended could no longer act on the request.
    ASSERT_GE(watchdog.size(), 2u);
    EXPECT_EQ(watchdog[0].nType, eMSGTYPE_FRAME_USER);  // the reset request, before its finalize frame
    uint32_t nDelay = 0;
    // The delay is the first four bytes of a byte buffer, copied out because the buffer need not
    // be aligned for a 32-bit read.
    memcpy(&nDelay, watchdog[0].vecPayload.data(), sizeof(nDelay));
    EXPECT_EQ(nDelay, 15000u);
    for (const char* pcName : {"/time", "/Event", "/Navi", "/SmartControl", "/BlackBox", "/SLAM", "/DAS"}) {
        bool bFinalized = false;
        for (const ReceivedFrame_t& f : Take(pcName))
            bFinalized |=
                f.nType == eMSGTYPE_FRAME_FINALIZE && f.nFrameParam >= AStateApp::SHUTDOWN_REPLY_FIRST;
        EXPECT_TRUE(bFinalized) << pcName;
    }
    // These three stay out of the shutdown: they may receive other frames, but no finalize.
    for (const char* pcName : {"/collector_T", "/logger_pc", "/Playback"}) {
        for (const ReceivedFrame_t& f : Take(pcName))
            EXPECT_NE(f.nType, eMSGTYPE_FRAME_FINALIZE) << pcName;
    }
    bool bSelf = false;
    // The application ends itself through its own mailbox. Nothing reads that mailbox here, so the
    // object is still running and TearDown finalizes it.
    for (const ReceivedFrame_t& f : Take("/App"))
        bSelf |= f.nType == eMSGTYPE_FRAME_FINALIZE && f.nFrameParam == 0;
    EXPECT_TRUE(bSelf);
}

TEST_F(RoboApplicationTest, AnExceptionalConditionStopsTheRobotBeforeTheServicesEnd) {
    Start();
    for (const char* pcName : kServices)
        test_support::DrainMailbox(pcName);
    EventRobotState_t stRecord = {};
    // No timer is delivered in this test: the finalize frames are sent while this one event is
    // handled.
    Deliver(eROBOEVENT_EXCEPTIONAL_CONDITION, &stRecord);
    std::vector<ReceivedFrame_t> das = Take("/DAS");
    // Order is the point: a service that has already ended could not carry out the command to
    // stop, so the stop must be the first frame and finalize the last.
    ASSERT_GE(das.size(), 2u);
    EXPECT_EQ(das[0].nId, 0x30D);  // agitator and suction off, then the finalize frame
    EXPECT_EQ(das[0].vecPayload[0], 0);
    EXPECT_EQ(das.back().nType, eMSGTYPE_FRAME_FINALIZE);
    std::vector<ReceivedFrame_t> navi = Take("/Navi");
    ASSERT_GE(navi.size(), 2u);
    EXPECT_EQ(navi[0].nType, eMSGTYPE_FRAME_USER);  // the stop before the finalize frame
    EXPECT_EQ(navi.back().nType, eMSGTYPE_FRAME_FINALIZE);
    EXPECT_EQ(AStateApp::m_nShutDownState, 1);
}

TEST_F(RoboApplicationTest, BackupRecordsOfAnotherLengthAreIgnored) {
    Start();
    Take("/BlackBox");
    BackupDataFromWatchdogService_t stRecord = {};
    stRecord.m_nFirst = 2;        // hard fault
    stRecord.m_nSecond = 0x1001;  // sector cleaning was running
    // 19 bytes is one short of a full record, so the same contents must change nothing: mode 2 and
    // start flag 0 are the values after a plain start.
    Deliver(eROBOEVENT_SET_BACKUPDATA, &stRecord, 19);
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModeSelection(), 2);
    EXPECT_EQ(AStateApp::m_nStartFlag, 0);
    EXPECT_TRUE(Of(Take("/BlackBox"), 0xE05).empty());
    EXPECT_FALSE(std::filesystem::exists(app_test::HostPath("/usr/data/blackbox/LastMainboardError.txt")));
    // SetUp removed "/usr", so the directory for the error text is made here, before the record
    // that is accepted.
    std::filesystem::create_directories(app_test::HostPath("/usr/data/blackbox"));
    Deliver(eROBOEVENT_SET_BACKUPDATA, &stRecord, 20);
    // The second field, 0x1001, selects mode 1 in place of 2, and the start flag marks a run to be
    // taken up again.
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModeSelection(), 1);
    EXPECT_EQ(AStateApp::m_nStartFlag, 1);
    std::ifstream in(app_test::HostPath("/usr/data/blackbox/LastMainboardError.txt"));
    std::string strLine;
    std::getline(in, strLine);
    EXPECT_EQ(strLine, "Mainboard was Hard Fault");
}

TEST_F(RoboApplicationTest, EventsFromAnyoneButTheEventServiceAreRefused) {
    Start();
    Take("/Playback");
    const EventRobotState_t stKey = Key(eROBOINPUT_PHONE, 0);
    for (const char* pcSender : {"/DAS", "/SmartControl"}) {
        // Event and payload are the same for all senders, so the sender's name alone decides.
        Deliver(eROBOEVENT_COMMAND_TOGGLE_REPEAT, &stKey, 28, pcSender);
        EXPECT_TRUE(Prompts().empty()) << pcSender;
        EXPECT_EQ(AStateApp::m_poRobotDataManager->GetRepeat(), 0) << pcSender;
    }
    // The same event from "/Event" takes effect, which shows that the refusals above were not due
    // to the record.
    Deliver(eROBOEVENT_COMMAND_TOGGLE_REPEAT, &stKey, 28, "/Event");
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetRepeat(), 1);
}

TEST_F(RoboApplicationTest, RunLogTagOfTheLongestModeIsCutToTheBlackBoxName) {
    Start();
    AStateApp::BlackboxLoggingStart(eBLACKBOX_LOG_BEGIN, eMODE_PLANNING_MACRO_SECTOR);
    // The tag is cut to 15 characters, which with the closing zero make 16.
    EXPECT_STREQ(AStateApp::m_szBlackboxLoggingTag, "App_MACRO_SECTO");
    EXPECT_TRUE(AStateApp::m_bBlackboxLoggingState);
    // A second start on an open log returns 0, yet the tag still changes to the new mode.
    EXPECT_EQ(AStateApp::BlackboxLoggingStart(eBLACKBOX_LOG_RESUME, eMODE_PLANNING_SB), 0);  // already open
    EXPECT_STREQ(AStateApp::m_szBlackboxLoggingTag, "App_SB");
}

TEST_F(RoboApplicationTest, TheStartKeyTurnsResetsTheServicesAndStartsZigzagThenHomesAtTheEnd) {
    // Each step below answers the request of the step before, and each request is taken before the
    // next event, so every count covers one step only.
    Start();
    Take("/Playback");
    Take("/Event");
    Take("/DAS");
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_CLEANING_ZIGZAG.snd"});
    EXPECT_EQ(LastDisplay().at(10), 3);
    const std::vector<ReceivedFrame_t> toEvent = Of(Take("/Event"), 0x105);
    ASSERT_EQ(toEvent.size(), 1u);
    EXPECT_EQ(toEvent[0].nParam, 2);  // a full turn on the spot

    // Sub-code 6 reports that the robot has backed off; the turn is asked for next, and only
    // sub-code 0 leads on to the initialisation.
    const EventRobotState_t stBackedOff = SubCode(6);
    Deliver(eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE, &stBackedOff);
    const std::vector<ReceivedFrame_t> turn = Of(Take("/Event"), 0x105);
    ASSERT_EQ(turn.size(), 1u);
    EXPECT_EQ(turn[0].nParam, 3);
    const EventRobotState_t stDone = SubCode(0);
    Deliver(eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE, &stDone);
    const std::vector<ReceivedFrame_t> initialize = Of(Take("/Event"), 0x101);
    ASSERT_EQ(initialize.size(), 1u);
    EXPECT_EQ(initialize[0].nParam, 0);

    // Emptied just before the event that starts cleaning, because the whole list of requests to
    // "/Navi" is compared below.
    Take("/Navi");
    Take("/BlackBox");
    Deliver(eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE, &stDone);
    // The charger, the origin, the cells around the start, then zigzag cleaning (command 1).
    const std::vector<std::pair<int, int>> toNavi = Requests(Take("/Navi"));
    std::vector<int> ids;
    for (const auto& request : toNavi)
        ids.push_back(request.first);
    // Compared as a list, so the order counts as well: the start data has to reach "/Navi" before
    // the cleaning command, 0x609.
    EXPECT_EQ(ids, (std::vector<int>{0x619, 0x619, 0x60F, 0x609}));
    ASSERT_EQ(toNavi.size(), 4u);
    EXPECT_EQ(toNavi[3].second, 1);
    const std::vector<ReceivedFrame_t> log = Take("/BlackBox");
    ASSERT_FALSE(Of(log, 0xE03).empty());
    const std::vector<ReceivedFrame_t> lines = Of(log, 0xE02);
    ASSERT_FALSE(lines.empty());
    EXPECT_STREQ(reinterpret_cast<const char*>(lines[0].vecPayload.data()) + sizeof(BlackBoxLogHeader_t),
                 "Begin (Undocked)");
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModeCleaning(), eMODE_PLANNING_ZZ);

    // Sent without a payload, so the state sees a cleared record.
    Deliver(eROBOEVENT_RESPONSE_WORKING_COMPLETE);
    // A zigzag run ends in homing (command 3, kind 1), without a prompt.
    EXPECT_EQ(Requests(Of(Take("/Navi"), 0x609)), (std::vector<std::pair<int, int>>{{0x609, 3}}));
    // The silent sound is a playback request like any other, so the list holds its name and is not
    // empty.
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_SILENCE.snd"});
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModePlanning(), eMODE_PLANNING_HOMING);
}

// The phase of the start manoeuvre picks the initialisation: backing off asks for the turn.
TEST_F(RoboApplicationTest, TheManoeuvresPhaseChoosesTheKindOfInitialisation) {
    // Each entry reads as sub-code, then the expected request as id and parameter: sub-code 4 must
    // lead to request 0x101 with parameter 1.
    const std::vector<std::pair<int, std::pair<int, int>>> phases = {
        {6, {0x105, 3}}, {0, {0x101, 0}}, {4, {0x101, 1}}, {7, {0x101, 2}}};
    Start();
    for (const auto& phase : phases) {
        // The state is entered anew for each phase, because the answer to the one before may have
        // left it.
        AStateApp::EnterState(eAPPSTATE_BACKMOVING, 3);
        Take("/Event");
        const EventRobotState_t stPhase = SubCode(phase.first);
        Deliver(eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE, &stPhase);
        const std::vector<std::pair<int, int>> sent = Requests(Take("/Event"));
        // Searches for the request and does not compare the whole list, since entering and leaving
        // states may send others along with it.
        EXPECT_NE(std::find(sent.begin(), sent.end(), phase.second), sent.end()) << phase.first;
    }
    AStateApp::EnterState(eAPPSTATE_STANDBY, 0);
}

// One battery level with the prompts expected for it and whether the robot then drives home.
struct LowBatteryCase_t {
    int nLevel;
    std::vector<std::string> vecPrompts;
    bool bHoming;
};

TEST_F(RoboApplicationTest, AStartAtALowBatteryOnlyPromptsOrHomes) {
    // Level 3 is the only one of these that still sends the robot to its charger; at 2 and 1 the
    // start key gives a prompt and nothing moves.
    const LowBatteryCase_t cases[] = {{2, {"SND_BATTERY_LOW.snd"}, false},
                                      {1, {"SND_BATTERY_LOW.snd"}, false},
                                      {3, {"SND_BATTERY_LOW_SEARCH_CHARGER.snd"}, true}};
    Start();
    for (const LowBatteryCase_t& c : cases) {
        // Every round starts from standby with no cleaning mode set, as the round before may have
        // left the robot homing.
        AStateApp::EnterState(eAPPSTATE_STANDBY, 0);
        AStateApp::m_poRobotDataManager->SetBatteryLevel(static_cast<signed char>(c.nLevel));
        AStateApp::m_poRobotDataManager->SetModeCleaning(0);
        Take("/Playback");
        Take("/Event");
        Take("/Navi");
        DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
        EXPECT_EQ(Prompts(), c.vecPrompts) << c.nLevel;
        // Request 0x105 opens a normal start, so its absence shows that cleaning did not begin.
        EXPECT_TRUE(Of(Take("/Event"), 0x105).empty()) << c.nLevel;
        const std::vector<std::pair<int, int>> homing = Requests(Of(Take("/Navi"), 0x609));
        EXPECT_EQ(homing.size(), c.bHoming ? 1u : 0u) << c.nLevel;
        if (c.bHoming) {
            EXPECT_EQ(homing[0].second, 3);
        }
    }
    // Cleared before the state is left: closing an open run log would ask "/Navi" for its map and
    // wait for an answer that never comes here.
    AStateApp::m_bBlackboxLoggingState = false;
    AStateApp::EnterState(eAPPSTATE_STANDBY, 0);
}

TEST_F(RoboApplicationTest, AFaultOfTheMainBoardResumesSilentlyASecondLaterAndKeysWaitMeanwhile) {
    Start();
    Take("/Playback");
    Take("/Event");
    std::filesystem::create_directories(app_test::HostPath("/usr/data/blackbox"));
    BackupDataFromWatchdogService_t stRecord = {};
    stRecord.m_nFirst = 2;   // hard fault
    stRecord.m_nSecond = 2;  // zigzag was running
    // The length of 20 is the one at which a backup record is accepted.
    Deliver(eROBOEVENT_SET_BACKUPDATA, &stRecord, 20);
    EXPECT_TRUE(Prompts().empty());
    // The end of the second is timed at "/Event"; keys wait for it.
    const std::vector<std::pair<int, int>> timers = Requests(Of(Take("/Event"), 0x103));
    // Looks for the timer among the requests, as others may be set at the same time.
    EXPECT_NE(std::find(timers.begin(), timers.end(),
                        std::make_pair(0x103, static_cast<int>(eROBOTIMER_END_SETTING))),
              timers.end());
    // The key is pressed inside the waiting second and must start no manoeuvre of its own.
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    EXPECT_TRUE(Of(Take("/Event"), 0x105).empty());
    EXPECT_TRUE(Prompts().empty());
    Timer(eROBOTIMER_END_SETTING);
    const std::vector<ReceivedFrame_t> manoeuvre = Of(Take("/Event"), 0x105);
    // Exactly one manoeuvre: the resumed run asks for it when the timer ends, and the earlier key
    // press adds no second one.
    ASSERT_EQ(manoeuvre.size(), 1u);
    EXPECT_EQ(manoeuvre[0].nParam, 2);
    EXPECT_TRUE(Prompts().empty());
    // The mode comes from the record, whose second field of 2 stands for zigzag.
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModePlanning(), eMODE_PLANNING_ZZ);
    AStateApp::EnterState(eAPPSTATE_STANDBY, 0);
}

// The node ends while a run is logged: "/Navi" may be gone already, so the log ends without
// asking it for its map (a request nobody would answer would hold the service for ever).
TEST_F(RoboApplicationTest, TheEndOfTheNodeClosesAnOpenRunLogWithoutWaitingForTheMap) {
    Start();
    // Opens the log directly, without a cleaning run, so the state stays at standby and only the
    // open log matters.
    AStateApp::BlackboxLoggingStart(eBLACKBOX_LOG_BEGIN, eMODE_PLANNING_ZZ);
    Take("/BlackBox");
    Take("/Navi");
    m_oApp.Finalize();
    // Tells TearDown that the application has been finalized already.
    m_bStarted = false;
    const std::vector<ReceivedFrame_t> log = Take("/BlackBox");
    // One frame with id 0xE04 shows that the log was closed, and closed only once.
    EXPECT_EQ(Of(log, 0xE04).size(), 1u);
    const std::vector<ReceivedFrame_t> lines = Of(log, 0xE02);
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the start, so this checks how the line begins and
    // leaves its end open.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(lines[0].vecPayload.data()) + sizeof(BlackBoxLogHeader_t))
            .rfind("End Cleaning (Reset)", 0),
        0u);
    // 0x614 is the request for the map; it must not be sent at all.
    EXPECT_TRUE(Of(Take("/Navi"), 0x614).empty());
}

// A state that hands every event on to itself: the service drops it after a bounded number of
// passes instead of looping for ever.
class CStatePingPong : public TStateApp<CStatePingPong, eAPPSTATE_DIAGNOSIS> {
public:
    static constexpr const char* CLASS_NAME = "CStatePingPong";
    // Adds up over the passes, because handing on to itself leads back to the same object.
    int m_nRuns = 0;

protected:
    // Changes to itself and returns 1, which asks the service to run the current state again with
    // the same event. Without a limit in OnMessage this would never end.
    int Dispatch(int, EventRobotState_t*, AServiceMessage*) override {
        ++m_nRuns;
        ChangeState(CreateInstance(0));
        return 1;
    }
};

TEST_F(RoboApplicationTest, AnEventHandedOnForEverIsDroppedAfterABoundedNumberOfPasses) {
    Start();
    AStateApp::ChangeState(CStatePingPong::CreateInstance(0));
    // The kind of event does not matter, as Dispatch ignores its arguments.
    DeliverKey(eROBOEVENT_COMMAND_HOMING, Key(eROBOINPUT_CLICK, 3));
    // Equality also shows that the service does not give up early: Run is called exactly
    // MAX_HANDOVERS times.
    EXPECT_EQ(CStatePingPong::GetInstance()->m_nRuns, AStateApp::MAX_HANDOVERS);
    // The service must leave this state before it is destroyed, or its current state would point
    // to a deleted object.
    AStateApp::ChangeState(StateTable::Create(eAPPSTATE_STANDBY, 0));
    CStatePingPong::DestroyInstance();
}

}  // namespace
