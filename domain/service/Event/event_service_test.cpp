// The event service on its bench: notifications in, application events out (each record
// carries only the fields of its own message), and the requests of the application.
#include "Event/event_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "Event/event_service_test_support.h"
#include "catalog/application_events.h"
#include "catalog/das_records.h"
#include "catalog/input_manager_service_message.h"
#include "driver/rtc.h"
#include "message/framework_message.h"
#include "osal/file.h"
#include "osal/host.h"

using event_test::AppEvent_t;
using event_test::CEventServiceBench;

namespace {

// Payload bytes of a record, for comparing whole records.
std::vector<unsigned char> Bytes(const EventRobotState_t& record) {
    // The whole object is compared byte by byte, any padding included, so a stray value in a field
    // that the test did not name fails the comparison too.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(p, p + sizeof(record));
}

// Follows a key record through HandleUserInput to the published event. The first part compares a
// complete record; the table then checks one telling payload byte a row.
TEST(EventServiceTest, KeysBecomeCommandsWithOnlyTheirOwnFields) {
    CEventServiceBench bench;
    // Drops whatever the start of the service published, so that the counts below cover the test's
    // own deliveries only.
    bench.TakeEvents();
    // The start key's click: exactly one event, with the input type and code and zeros elsewhere.
    bench.Key(0, 0, 0, 3, eINPUTKIND_CLICK, 0);
    std::vector<AppEvent_t> events = bench.TakeEvents();
    // The count is asserted, not just expected, because the lines after it index events[0].
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME);
    EventRobotState_t expected = {};
    expected.m_nInputType = 1;
    expected.m_nInputCode = 3;
    EXPECT_EQ(events[0].vecPayload, Bytes(expected));

    struct Case {
        uint8_t anKey[6];  // remote code, kind, count; touch code, kind, count
        int nEvent;        // 0: none
        int nOffset;       // a payload byte to check
        uint8_t nValue;
    };
    // The offsets are bytes of the record: 10 the joystick, 12 the sub-code, 13 the input type, 14
    // the input code, 16 the low byte of the hold count. Remote key 0x13 with kind 4 is a release
    // and gives joystick 0x10; with the other kinds it gives direction 1. Key 0x22 gives sub-code
    // 0x22 - 0x21 = 1 and key 0x2B gives 0x2B - 0x24 = 7, while 0x28 lies in the gap between the
    // two ranges and gives no event. Touch key 1 with kind 2 is neither a click nor a long hold,
    // and touch code 14 is past the last hidden one.
    const Case cases[] = {
        {{0x0E, 1, 0, 0, 0, 0}, eROBOEVENT_COMMAND_BEGIN_OR_RESUME, 14, 0x0E},
        {{0x13, 2, 0, 0, 0, 0}, eROBOEVENT_COMMAND_JOY_PRESS, 10, 1},
        {{0x13, 3, 11, 0, 0, 0}, eROBOEVENT_COMMAND_JOY_PRESS, 16, 11},
        {{0x13, 4, 12, 0, 0, 0}, eROBOEVENT_COMMAND_JOY_RELEASE, 10, 0x10},
        {{0x10, 1, 0, 0, 0, 0}, eROBOEVENT_COMMAND_CHANGE_MODE, 12, 0},
        {{0x22, 3, 11, 0, 0, 0}, eROBOEVENT_COMMAND_HIDDEN, 12, 1},
        {{0x2B, 1, 0, 0, 0, 0}, eROBOEVENT_COMMAND_HIDDEN, 12, 7},
        {{0x28, 1, 0, 0, 0, 0}, 0, 0, 0},
        {{0, 0, 0, 4, 1, 0}, eROBOEVENT_COMMAND_HOMING_OR_DOWN, 13, 1},
        {{0, 0, 0, 1, 1, 0}, eROBOEVENT_COMMAND_TOGGLE_TURBOMODE, 14, 1},
        {{0, 0, 0, 1, 2, 0}, 0, 0, 0},
        {{0, 0, 0, 9, 1, 0}, eROBOEVENT_COMMAND_HIDDEN, 12, 0xFF},
        {{0, 0, 0, 14, 1, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        bench.Key(c.anKey[0], c.anKey[1], c.anKey[2], c.anKey[3], c.anKey[4], c.anKey[5]);
        events = bench.TakeEvents();
        if (c.nEvent == 0) {
            // The casts to int make the stream print numbers; a uint8_t would come out as a
            // character.
            EXPECT_TRUE(events.empty()) << int(c.anKey[0]) << "/" << int(c.anKey[3]);
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << int(c.anKey[0]) << "/" << int(c.anKey[3]);
        EXPECT_EQ(events[0].nId, c.nEvent);
        EXPECT_EQ(events[0].vecPayload[c.nOffset], c.nValue) << std::hex << c.nEvent;
    }
    // A touch and a remote key in one record: two events, the touch first.
    bench.Key(0x12, 1, 0, 3, 1, 0);
    events = bench.TakeEvents();
    // The order of the events is the order in which HandleUserInput calls TranslateTouch and
    // TranslateRemote.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME);
    EXPECT_EQ(events[1].nId, eROBOEVENT_COMMAND_PAUSE);
}

// Puts the host's root directory before a robot path, so that a file made here with plain host
// calls is the one that the service finds under its robot path.
std::string OnHost(const std::string& robotPath) {
    return std::string(HOST_GetRoot()) + robotPath;
}

// The script blocks until the test itself writes to the pipe further down. If the service waited
// for the script, the key's delivery would not return and the test would hang there.
TEST(EventServiceTest, AHeldHiddenKeyRunsItsScriptWithoutHoldingUpTheService) {
    // The stand-in waits for a line on the pipe "go" before it leaves its mark.
    mkdir(OnHost("/bin").c_str(), 0755);
    // The unnamed stream is closed at the end of the statement, so the script is completely
    // written before it is made executable and run.
    std::ofstream(OnHost("/bin/mark"))
        << "#!/bin/sh\nread line < \"$CLEANER_ROOT/go\"\necho \"$1\" > \"$CLEANER_ROOT/marks\"\n";
    chmod(OnHost("/bin/mark").c_str(), 0755);
    mkfifo(OnHost("/go").c_str(), 0600);
    // The number in the parameter name is the hidden key's, counted from remote code 0x22, so
    // these two lines belong to that key. The word after the script's name reaches it as its first
    // argument.
    CEventServiceBench bench({{"HIDDEN_1_SCRIPT", "mark hidden"}, {"HIDDEN_1_PRINT", "hidden key 1"}});
    bench.TakeEvents();
    // The long press runs the script and publishes nothing; the service goes on meanwhile.
    bench.Key(0x22, eINPUTKIND_LONG_BEGIN, 0, 0, 0, 0);
    // With a script configured, TranslateRemote returns before its Publish call.
    EXPECT_TRUE(bench.TakeEvents().empty());
    // Only the first event of a long press starts the script. A repeat of the same key takes the
    // normal way and is published, here while the script is still waiting.
    bench.Key(0x22, eINPUTKIND_LONG_REPEAT, 11, 0, 0, 0);
    std::vector<AppEvent_t> events = bench.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_COMMAND_HIDDEN);
    EXPECT_EQ(events[0].stRecord.m_nSubCode, 1);
    // Opening a pipe for writing waits until a reader has opened it, so this works however late
    // the worker starts the script.
    std::ofstream(OnHost("/go")) << "go\n";
    std::string marks;
    // Looks every 10 ms, 500 times at most, which allows about 5 seconds. The loop tests the text
    // and not the file, because the shell creates the file before the word is written to it.
    for (int i = 0; i < 500 && marks.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(OnHost("/marks"));
        std::getline(in, marks);
    }
    EXPECT_EQ(marks, "hidden");
}

TEST(EventServiceTest, SensorEventsBecomeNoticesAndEmergencies) {
    CEventServiceBench bench;
    bench.TakeEvents();
    struct Case {
        uint32_t nType;
        uint32_t nParam;
        int nEvent;  // 0: none
        int nOffset;
        uint8_t nValue;
    };
    // All rows run on one bench in this order, so what the service remembers goes from row to row.
    // The two wheel kinds differ: a dropped wheel reports both changes, 0x40 with byte 0 set to 1
    // and 0x4000000 with 0, while a stuck wheel reports only the stuck state.
    const Case cases[] = {
        {eDASEVENT_BATTERY, 0x105, eROBOEVENT_NOTICE_BATTERY_LEVEL, 11, 5},
        {eDASEVENT_CHARGER, 0x2000000, eROBOEVENT_NOTICE_CHARGER_CONTACT, 8, 1},
        {eDASEVENT_CHARGER, 0x80000000u, eROBOEVENT_NOTICE_CHARGER_CONTACT, 8, 3},
        {eDASEVENT_CHARGER, 0, eROBOEVENT_NOTICE_CHARGER_CONTACT, 8, 0},
        {eDASEVENT_DUSTBIN, 8, eROBOEVENT_EMERGENCY_DUSTBIN, 6, 2},
        {eDASEVENT_WHEEL_STUCK, 0x100, eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT, 1, 1},
        {eDASEVENT_WHEEL_STUCK, 0x200, eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT, 2, 1},
        // A wheel free again is no emergency.
        {eDASEVENT_WHEEL_STUCK, 0x100000, 0, 0, 0},
        {eDASEVENT_WHEEL_STUCK, 0x200000, 0, 0, 0},
        {eDASEVENT_WHEEL_ENCODER, 0x2000, eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR, 3, 2},
        {eDASEVENT_WHEEL_ENCODER, 0x4000, 0, 0, 0},
        {eDASEVENT_WHEEL_DROP, 0x40, eROBOEVENT_EMERGENCY_WHEEL_DROP, 0, 1},
        {eDASEVENT_WHEEL_DROP, 0x4000000, eROBOEVENT_EMERGENCY_WHEEL_DROP, 0, 0},
        {eDASEVENT_RESPONSE_STATE, 0x80000080u, eROBOEVENT_RESPONSE_CURRENT_STATE, 8, 3},
        {eDASEVENT_SENSORINIT, eDASEVENTPARAM_SENSORINIT_MAPREUSE, eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE,
         12, 4},
    };
    for (const Case& c : cases) {
        bench.DasEvent(c.nType, c.nParam);
        const std::vector<AppEvent_t> events = bench.TakeEvents();
        if (c.nEvent == 0) {
            EXPECT_TRUE(events.empty()) << std::hex << c.nType << " " << c.nParam;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << std::hex << c.nType << " " << c.nParam;
        EXPECT_EQ(events[0].nId, c.nEvent);
        EXPECT_EQ(events[0].vecPayload[c.nOffset], c.nValue) << std::hex << c.nType << " " << c.nParam;
    }
    // The current state 0x80000080: floor carpet, dust bin in place.
    bench.DasEvent(eDASEVENT_RESPONSE_STATE, 0x80000080u);
    std::vector<AppEvent_t> events = bench.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].stRecord.m_nFloor, 1);
    EXPECT_EQ(events[0].stRecord.m_nDustBin, 1);
    // A sensor initialisation right after the pause key ends the back moving without an event.
    bench.Key(0x12, 1, 0, 0, 0, 0);
    bench.TakeEvents();
    bench.DasEvent(eDASEVENT_SENSORINIT, eDASEVENTPARAM_SENSORINIT_POSE);
    EXPECT_TRUE(bench.TakeEvents().empty());
    // The same message again now gives its event: the pause key silences one initialisation
    // result, not the later ones.
    bench.DasEvent(eDASEVENT_SENSORINIT, eDASEVENTPARAM_SENSORINIT_POSE);
    events = bench.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE);
    EXPECT_EQ(events[0].stRecord.m_nSubCode, 6);
}

TEST(EventServiceTest, PlannerAndBehaviourResults) {
    CEventServiceBench bench;
    bench.TakeEvents();
    struct Case {
        int nParam;
        int nEvent;
    };
    // Each planner result is sent as the message parameter. Result 11 stands for those that the
    // service takes without publishing.
    const Case plan[] = {{0, eROBOEVENT_RESPONSE_WORKING_COMPLETE},
                         {4, eROBOEVENT_RESPONSE_WORKING_TRAP_TIMEOUT},
                         {7, eROBOEVENT_RESPONSE_WORKING_EXCEPTION},
                         {9, eROBOEVENT_RESPONSE_HOMING_COMPLETE},
                         {11, 0}};
    for (const Case& c : plan) {
        bench.Deliver("/Planner", 0x708, c.nParam);
        const std::vector<AppEvent_t> events = bench.TakeEvents();
        ASSERT_EQ(events.size(), c.nEvent != 0 ? 1u : 0u) << c.nParam;
        if (c.nEvent != 0) {
            EXPECT_EQ(events[0].nId, c.nEvent);
        }
    }
    // Without a watchdog period, a logical stuck is only printed.
    const int32_t anStuck[2] = {1, 7};
    // The behaviour's result travels in the payload as two 32-bit values, and the message
    // parameter stays 0.
    bench.Deliver("/Navi", 0x605, 0, anStuck, sizeof(anStuck));
    EXPECT_TRUE(bench.TakeEvents().empty());
    // The same message with 4 as its first value does give an event, which shows that the silence
    // above came from the values and not from a message that went unread.
    const int32_t anDocked[2] = {4, 3};
    bench.Deliver("/Navi", 0x605, 0, anDocked, sizeof(anDocked));
    const std::vector<AppEvent_t> events = bench.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_RESPONSE_DOCKING_COMPLETE);
}

// Reply frames of the lifecycle frames that reached `service`: (frame type, reply id).
std::vector<std::pair<int, int>> Lifecycle(CEventServiceBench& bench, const char* service) {
    // Taking the frames empties the mailbox, so each call reports only what came since the one
    // before, and frames of other types are lost to later checks.
    std::vector<std::pair<int, int>> frames;
    for (const test_support::ReceivedFrame_t& f : bench.TakeFrames(service)) {
        // The range test relies on the lifecycle frame types lying side by side from START to
        // FINALIZE.
        if (f.nType >= eMSGTYPE_FRAME_START && f.nType <= eMSGTYPE_FRAME_FINALIZE)
            frames.emplace_back(f.nType, f.nFrameParam);
    }
    return frames;
}

// Walks through the handshake: stop and reset to each service, start once the last reset reply is
// in, and one completion event once the last start reply is in.
TEST(EventServiceTest, InitialisationStopsResetsAndStartsTheServicesOnce) {
    CEventServiceBench bench({{"SLAM_Disable", "1"}, {"INIT_TIMEOUT_SECOND", "10"}});
    bench.TakeEvents();
    // Frames from the service's own start would otherwise stand before the stop and reset frames
    // in the exact comparisons below.
    for (const char* pcService : {"/DAS", "/Navi", "/Motion"})
        bench.TakeFrames(pcService);
    bench.Deliver("/App", 0x101, 0);
    using Frames = std::vector<std::pair<int, int>>;
    // A reply id of 0 goes with a frame whose answer is not awaited. The others tell the service
    // which message to send back: 0x111 after the reset and, 0x10 higher, 0x121 after the start,
    // with the last digit telling the services apart.
    EXPECT_EQ(Lifecycle(bench, "/DAS"), (Frames{{eMSGTYPE_FRAME_STOP, 0}, {eMSGTYPE_FRAME_RESET, 0x111}}));
    EXPECT_EQ(Lifecycle(bench, "/Navi"), (Frames{{eMSGTYPE_FRAME_STOP, 0}, {eMSGTYPE_FRAME_RESET, 0x114}}));
    EXPECT_EQ(Lifecycle(bench, "/Motion"), (Frames{{eMSGTYPE_FRAME_STOP, 0}, {eMSGTYPE_FRAME_RESET, 0x118}}));

    // "/Motion" does not answer: after the time-out only it is asked again.
    bench.Deliver("/DAS", 0x111, 0);
    bench.Deliver("/Navi", 0x114, 0);
    bench.Tick();
    // The first tick is still within the time-out of 10 seconds and the second is beyond it. The
    // ticks are only messages, so the test does not wait for real time.
    EXPECT_TRUE(Lifecycle(bench, "/Motion").empty());
    bench.Tick();
    EXPECT_EQ(Lifecycle(bench, "/Motion"), (Frames{{eMSGTYPE_FRAME_RESET, 0x118}}));
    EXPECT_TRUE(Lifecycle(bench, "/DAS").empty());
    // The last missing reply releases the start frames at once, without another tick.
    bench.Deliver("/Motion", 0x118, 0);
    EXPECT_EQ(Lifecycle(bench, "/DAS"), (Frames{{eMSGTYPE_FRAME_START, 0x121}}));
    EXPECT_EQ(Lifecycle(bench, "/Motion"), (Frames{{eMSGTYPE_FRAME_START, 0x128}}));
    // A late reset reply sends nothing again.
    bench.Deliver("/Motion", 0x118, 0);
    EXPECT_TRUE(Lifecycle(bench, "/Motion").empty());

    // The replies all come in the name of "/DAS", so the test counts on the service going by the
    // message id and not by the sender.
    for (int reply : {0x121, 0x124, 0x128})
        bench.Deliver("/DAS", reply, 0);
    std::vector<AppEvent_t> events;
    for (const AppEvent_t& e : bench.TakeEvents()) {
        // The ticks above may also have raised the exceptional condition, which is not what this
        // test counts.
        if (e.nId != eROBOEVENT_EXCEPTIONAL_CONDITION)
            events.push_back(e);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE);
    EXPECT_EQ(events[0].stRecord.m_nSubCode, 0);
    // A start reply that comes once more must not announce the completion a second time.
    bench.Deliver("/Motion", 0x128, 0);
    EXPECT_TRUE(bench.TakeEvents().empty());
}

TEST(EventServiceTest, WithSLAMItsReplyIsAwaitedToo) {
    CEventServiceBench bench;
    bench.TakeEvents();
    // "/SLAM" is not among the mailboxes that the bench empties, so the test does it before it
    // compares frames.
    bench.TakeFrames("/SLAM");
    bench.Deliver("/App", 0x101, 2);
    using Frames = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Lifecycle(bench, "/SLAM"), (Frames{{eMSGTYPE_FRAME_STOP, 0}, {eMSGTYPE_FRAME_RESET, 0x112}}));
    EXPECT_EQ(Lifecycle(bench, "/DAS"), (Frames{{eMSGTYPE_FRAME_STOP, 0}, {eMSGTYPE_FRAME_RESET, 0x111}}));
    for (int reply : {0x111, 0x114, 0x118})
        bench.Deliver("/DAS", reply, 0);
    // Three of the four reset replies are in, and no service is started until the fourth.
    EXPECT_TRUE(Lifecycle(bench, "/DAS").empty());
    bench.Deliver("/SLAM", 0x112, 0);
    EXPECT_EQ(Lifecycle(bench, "/SLAM"), (Frames{{eMSGTYPE_FRAME_START, 0x122}}));
    for (int reply : {0x121, 0x124, 0x128})
        bench.Deliver("/DAS", reply, 0);
    // The same rule holds for the start replies: the completion waits for 0x122.
    EXPECT_TRUE(bench.TakeEvents().empty());
    bench.Deliver("/SLAM", 0x122, 0);
    const std::vector<AppEvent_t> events = bench.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE);
    // Mode 2 (after the full turn on the spot) carries sub-code 7.
    EXPECT_EQ(events[0].stRecord.m_nSubCode, 7);
}

TEST(EventServiceTest, WatchdogKeepAliveBackupDataAndSilence) {
    CEventServiceBench bench({{"DURATION_KEEPALIVE_SECOND", "3"}, {"ZZClean_Disable", "1"}});
    std::vector<test_support::ReceivedFrame_t> frames = bench.TakeFrames("/Watchdog");
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1].nId, 0xD00);
    EXPECT_EQ(frames[1].nParam, 13);
    EXPECT_EQ(frames[2].nId, 0xD02);
    EXPECT_EQ(frames[2].nParam, 20);
    // The keep-alive timer runs at "/time": every 3 ticks without end, as timer 0xFF.
    bool bTimer = false;
    for (const test_support::ReceivedFrame_t& f : bench.TakeFrames("/time")) {
        SubscribeMessageBody_t stBody = {};
        // Passes over frames that are no subscriptions and those too short to hold a body, which
        // the copy below would read past.
        if (f.nType != eMSGTYPE_FRAME_SUBSCRIBE || f.vecFrame.size() < FRAME_HEADER_SIZE + sizeof(stBody))
            continue;
        // The body follows the header directly in the raw frame. It is copied out because its
        // place in the byte vector need not be aligned for the structure.
        memcpy(&stBody, f.vecFrame.data() + FRAME_HEADER_SIZE, sizeof(stBody));
        bTimer = bTimer || (stBody.m_nFirst == 3 && stBody.m_nSecond == -1 && stBody.m_nThird == 0xFF);
    }
    EXPECT_TRUE(bTimer);
    bench.TakeEvents();

    // The application asks before the data came: SET_BACKUPDATA once they arrive, with the
    // zigzag-off flag set as the clean-disable code asks.
    bench.Deliver("/App", 0x10A, 0);
    EXPECT_TRUE(bench.TakeEvents().empty());
    // Byte 3 is 0 here and must be 0x10 in the event, which is the flag that the service adds.
    // Byte 8, 0xAA, must come through unchanged.
    const uint8_t anData[20] = {1, 0, 2, 0, 3, 0, 0, 0, 0xAA};
    bench.Deliver("/Watchdog", 0xD05, 0x17, anData, sizeof(anData));
    std::vector<AppEvent_t> events = bench.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nId, eROBOEVENT_SET_BACKUPDATA);
    ASSERT_EQ(events[0].vecPayload.size(), 20u);
    EXPECT_EQ(events[0].vecPayload[3], 0x10);
    EXPECT_EQ(events[0].vecPayload[8], 0xAA);
    // The one request has been answered, so the same data again stay without an event.
    bench.Deliver("/Watchdog", 0xD05, 0x17, anData, sizeof(anData));
    EXPECT_TRUE(bench.TakeEvents().empty());

    // Each tick sends a keep-alive; silence for more than two periods raises the condition on
    // every further tick.
    bench.TakeFrames("/Watchdog");
    int nConditions = 0;
    // No message from "/Watchdog" is delivered during the loop, so the silence grows with each
    // tick. Once raised, the condition comes on every tick, so two of them in five ticks are those
    // of the fourth and the fifth.
    for (int tick = 1; tick <= 5; ++tick) {
        bench.Tick();
        for (const AppEvent_t& e : bench.TakeEvents())
            nConditions += e.nId == eROBOEVENT_EXCEPTIONAL_CONDITION ? 1 : 0;
    }
    EXPECT_EQ(nConditions, 2);
    frames = bench.TakeFrames("/Watchdog");
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].nId, 0xD01);
}

// Sets the clock that the alarm is compared with, so that the test can move to a chosen minute
// without waiting.
void SetRobotClock(int hour, int minute, int second) {
    RTC_DATETIME_T stDate = {};
    stDate.nMonth = 12;
    stDate.nDay = 14;  // a Monday in 2026
    stDate.nYear = 26;
    stDate.nHour = static_cast<uint8_t>(hour);
    stDate.nMinute = static_cast<uint8_t>(minute);
    stDate.nSecond = static_cast<uint8_t>(second);
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(RTC_Write(0, reinterpret_cast<const char*>(&stDate), RTC_RECORD_LENGTH, 0), 0);
}

TEST(EventServiceTest, AlarmRequestWritesTheFileAndFiresOnceInItsMinute) {
    FILE_Control_MakeDirectory("/usr");
    FILE_Control_MakeDirectory("/usr/data");
    // A short file from an older program: read as empty, so the request is not refused.
    std::ofstream(std::string(HOST_GetRoot()) + "/usr/data/alarm.dat") << "abc";
    CEventServiceBench bench({{"ALARM_INFO_PATH", "/usr/data/alarm.dat"}});
    // Hour 24 is out of range and must be refused. The check of the file below proves it, as the
    // entry leaves no trace there.
    const int16_t anTooLate[2] = {24, 0};
    bench.Deliver("/App", 0x108, 1, anTooLate, sizeof(anTooLate));
    const int16_t anTime[2] = {7, 30};
    bench.Deliver("/App", 0x108, 2, anTime, sizeof(anTime));
    std::ifstream in(std::string(HOST_GetRoot()) + "/usr/data/alarm.dat", std::ios::binary);
    // The extra brackets around the first iterator keep the compiler from reading this line as the
    // declaration of a function.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 40u);
    // The accepted entry starts with its kind, 2, and ends with the time: 0x07 is 7 and 0x1e is
    // 30.
    EXPECT_EQ(file.substr(0, 4), std::string("\x02\xff\x07\x1e", 4));
    EXPECT_EQ(file.substr(4), std::string(36, '\0'));

    bench.TakeEvents();
    // Ten seconds before the alarm's minute a tick must not fire it yet.
    SetRobotClock(7, 29, 50);
    bench.Tick();
    EXPECT_TRUE(bench.TakeEvents().empty());
    // The minute is compared, not the second: 7:30:01 still fires. The three ticks that follow
    // fall into the same minute and may give one start between them.
    SetRobotClock(7, 30, 1);
    int nBegins = 0;
    for (int tick = 0; tick < 3; ++tick) {
        bench.Tick();
        for (const AppEvent_t& e : bench.TakeEvents()) {
            if (e.nId == eROBOEVENT_COMMAND_BEGIN) {
                ++nBegins;
                EXPECT_EQ(e.stRecord.m_nSubCode, 5);
            }
        }
    }
    EXPECT_EQ(nBegins, 1);
    // Kind 0 empties the list.
    bench.Deliver("/App", 0x108, 0);
    // A tick in another minute comes first, so that the alarm already given at 7:30 cannot be the
    // reason for the silence when the clock goes back to 7:30.
    SetRobotClock(7, 31, 0);
    bench.Tick();
    SetRobotClock(7, 30, 0);
    bench.Tick();
    for (const AppEvent_t& e : bench.TakeEvents())
        EXPECT_NE(e.nId, eROBOEVENT_COMMAND_BEGIN);
}

}  // namespace
