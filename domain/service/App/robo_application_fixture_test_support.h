/*
 * Plays the event service by calling the application's OnMessage directly, then decodes the frames
 * that gather in the mailboxes of the other services. A test calls Start, then Deliver or one of
 * its wrappers, then Take or a helper built on it. Reading consumes: a helper empties the whole
 * mailbox and drops the frames it was not asked for, so two helpers cannot share one batch. The
 * statics of AStateApp outlive a test, which is why TearDown sets several of them back.
 * AppStateTest adds a shortcut into a chosen state.
 */
#pragma once
// The application service on the test's thread, in a port map with real mailboxes: events are
// handed to it as "/Event" would publish them, and what it sent is read from the mailboxes of
// the services it talks to. The fixture of the application's unit tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/robo_application.h"
#include "App/sound_list_manager.h"
#include "App/sound_set_test_support.h"
#include "App/states/astate_app.h"
#include "App/states/state_table.h"
#include "App/states/tstate_app.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/framework_message.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace app_test {

using test_support::ReceivedFrame_t;

// The fixture itself creates only the "/App" object; the other entries give the application
// somewhere to send to. "/Far" sits on a second node and is therefore not among the mailboxes
// drained below.
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/><node name="/Other" id="2"/></nodeTable>
  <serviceTable>
    <service name="/time" class="CTestTime" node="/T" id="11" mail_size="512" mailbox_size="65536"/>
    <service name="/collector_T" class="CTest" node="/T" id="12" mail_size="512" mailbox_size="65536"/>
    <service name="/App" class="CRoboApplication" node="/T" id="13" mail_size="4096" mailbox_size="65536"/>
    <service name="/Event" class="CTest" node="/T" id="14" mail_size="512" mailbox_size="65536"/>
    <service name="/Navi" class="CTest" node="/T" id="17" mail_size="139776" mailbox_size="1048576"/>
    <service name="/SmartControl" class="CTest" node="/T" id="19" mail_size="4096" mailbox_size="65536"/>
    <service name="/BlackBox" class="CTest" node="/T" id="21" mail_size="4096" mailbox_size="65536"/>
    <service name="/SLAM" class="CTest" node="/T" id="23" mail_size="512" mailbox_size="65536"/>
    <service name="/Playback" class="CTest" node="/T" id="24" mail_size="512" mailbox_size="65536"/>
    <service name="/DAS" class="CTest" node="/T" id="30" mail_size="512" mailbox_size="65536"/>
    <service name="/Watchdog" class="CTest" node="/T" id="31" mail_size="512" mailbox_size="65536"/>
    <service name="/logger_pc" class="CTest" node="/T" id="33" mail_size="512" mailbox_size="65536"/>
    <service name="/Far" class="CTest" node="/Other" id="40" mail_size="512" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="Event" id="10" publisher="/Event"/>
  </topicTable>
</QVRP>)";

// Must name the services of node "/T" in the map above: one left out would carry its frames over
// into the next test.
const char* const kServices[] = {"/time",     "/collector_T",  "/App",      "/Event",
                                 "/Navi",     "/SmartControl", "/BlackBox", "/SLAM",
                                 "/Playback", "/DAS",          "/Watchdog", "/logger_pc"};

// Builds an input record whose other fields are zero. Key(eROBOINPUT_LONG_HELD, 3, 20) is key 3
// held for a count of 20. Type, code and sub-code are cut to 8 bits, the hold count to 16.
inline EventRobotState_t Key(int inputType, int inputCode, int holdCount = 0, int subCode = 0) {
    EventRobotState_t stRecord = {};
    stRecord.m_nInputType = static_cast<uint8_t>(inputType);
    stRecord.m_nInputCode = static_cast<uint8_t>(inputCode);
    stRecord.m_nHoldCount = static_cast<uint16_t>(holdCount);
    stRecord.m_nSubCode = static_cast<uint8_t>(subCode);
    return stRecord;
}

class RoboApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::BuildPortMap(kPortMap, "/T"); }

    void SetUp() override {
        // Removes the birth file and the records of an earlier test, which would otherwise decide
        // how the application starts.
        std::filesystem::remove_all(app_test::HostPath("/usr"));
        for (const char* pcName : kServices)
            test_support::DrainMailbox(pcName);
        // The list is filled before Start hands its address to the application, which reads
        // parameters while starting.
        for (const auto& p : app_test::WriteSoundSet(0))
            m_oParameters.AddParameter(p.first.c_str(), p.second.c_str());
        m_oParameters.AddParameter("NOINPUT_EVENT_DURATION", "0");
    }
    void TearDown() override {
        // Closing a run log asks "/Navi" synchronously for its map, which nobody answers here.
        AStateApp::m_bBlackboxLoggingState = false;
        if (m_bStarted) {
            // Skipped when the test never started the application, or finalized it itself and
            // cleared the flag.
            m_oApp.Finalize();
        }
        // Comes after Finalize, because ending the application can send frames too.
        for (const char* pcName : kServices)
            test_support::DrainMailbox(pcName);
        // A shutdown state left at 1 would make the application of the next test drop its
        // commands.
        AStateApp::m_nShutDownState = 0;
        AStateApp::m_bSmartUpdateFlag = false;
        AStateApp::m_nStartFlag = 0;
        AStateApp::m_nBlackboxWakeupBegin = 0;
    }
    // Starts the application; unless `firstStart`, the birth file is there already.
    void Start(bool firstStart = false) {
        // The file has to exist before the application starts; without it the test would go
        // through the greeting and its delays.
        if (!firstStart)
            WriteBirthFile();
        // Name and parameters come before Initialize, since OnInitialize and OnStart already use
        // them.
        m_oApp.SetName("/App");
        m_oApp.SetParameterList(&m_oParameters);
        m_oApp.Initialize();
        m_oApp.Start();
        m_bStarted = true;
    }
    static void WriteBirthFile() {
        std::filesystem::create_directories(app_test::HostPath("/usr"));
        // One byte is enough, as the presence of the file marks the first start as done.
        std::ofstream(app_test::HostPath("/usr/BIRTH.dat")) << "x";
    }
    // Runs the application on the calling thread, so its requests are in the mailboxes when this
    // returns. The payload must hold at least `length` bytes; without one the message still states
    // that length, over a cleared payload. The sender can be changed to test that strangers are
    // refused.
    void Deliver(int event, const void* payload = nullptr, int length = 28, const char* sender = "/Event") {
        AServiceMessage oMessage(sender, "/App", 256);
        ServiceMessageBody_t* pstBody = oMessage.GetBody();
        pstBody->m_nFrameMessageType = AStateApp::EVENT_MESSAGE_ID;
        pstBody->m_nParam = event;
        pstBody->m_nLength = static_cast<uint32_t>(length);
        oMessage.ClearPayload();
        if (payload != nullptr)
            oMessage.SetPayload(payload, length);
        m_oApp.OnMessage(&oMessage);
    }
    void DeliverKey(int event, const EventRobotState_t& record) { Deliver(event, &record); }
    // A timer event carries the number of the timer as a 4-byte integer.
    void Timer(int timer) {
        const int32_t nTimer = timer;
        Deliver(eROBOEVENT_TIMER, &nTimer, 4);
    }
    // Empties the mailbox and returns the frames in the order they were read, which the tests use
    // to check what was sent first. An empty frame marks the end.
    static std::vector<ReceivedFrame_t> Take(const char* service) {
        std::vector<ReceivedFrame_t> frames;
        for (ReceivedFrame_t f = test_support::ReceiveMessage(service, 0); !f.vecFrame.empty();
             f = test_support::ReceiveMessage(service, 0))
            frames.push_back(f);
        return frames;
    }
    // Keeps user frames only, so a framework frame such as finalize is not counted even if its id
    // happens to match.
    static std::vector<ReceivedFrame_t> Of(const std::vector<ReceivedFrame_t>& frames, int id) {
        std::vector<ReceivedFrame_t> found;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(found), [id](const ReceivedFrame_t& f) {
            return f.nType == eMSGTYPE_FRAME_USER && f.nId == id;
        });
        return found;
    }
    // Returns the file names of the sounds requested since the last read, in order. A path without
    // a slash stays whole, because rfind then gives npos and npos + 1 is 0.
    static std::vector<std::string> Prompts() {
        std::vector<std::string> names;
        for (const ReceivedFrame_t& f : Of(Take("/Playback"), 0xA06)) {
            std::string strPath = reinterpret_cast<const char*>(f.vecPayload.data());
            names.push_back(strPath.substr(strPath.rfind('/') + 1));
        }
        return names;
    }
    // Returns the 13 bytes of the newest display packet; earlier ones are lost with the read. The
    // result is empty when none was sent, so index it only where a packet is certain.
    static std::vector<unsigned char> LastDisplay() {
        const std::vector<ReceivedFrame_t> frames = Of(Take("/DAS"), 0x30E);
        if (frames.empty())
            return {};
        return std::vector<unsigned char>(frames.back().vecPayload.begin(),
                                          frames.back().vecPayload.begin() + 13);
    }

    // Declared before the application, so it is destroyed after it: the application was given a
    // pointer to this list.
    CParameterList m_oParameters;
    CRoboApplication m_oApp;
    bool m_bStarted = false;
};

// The application started and put straight into a state, for the tests of one state.
class AppStateTest : public RoboApplicationTest {
protected:
    // Enters `state` with `reason`, the robot ready to move (battery 6, bin in place), the
    // mailboxes emptied.
    void Enter(int state, int reason) {
        Start();
        // Battery and bin are set before the state is entered, so that it finds them on entry.
        AStateApp::m_poRobotDataManager->SetBatteryLevel(6);
        AStateApp::m_poRobotDataManager->SetDustBin(1);
        AStateApp::EnterState(state, reason);
        // "/SmartControl" is not emptied here; a test that counts reports has to take the earlier
        // ones first.
        for (const char* pcName : {"/Playback", "/Navi", "/BlackBox", "/Event", "/DAS"})
            Take(pcName);
    }
    // Needs a started application, as there is no current state before that.
    std::string State() const { return m_oApp.GetCurrentState()->GetNameState(); }
    std::string Reason() const { return m_oApp.GetCurrentState()->GetNameEvent(); }
    // The texts of the run log's lines sent so far.
    static std::vector<std::string> LogTexts() {
        // Each payload is a header followed by the text, so the text is read from behind the
        // header.
        std::vector<std::string> texts;
        for (const ReceivedFrame_t& f : Of(Take("/BlackBox"), eBLACKBOX_LOG))
            texts.emplace_back(reinterpret_cast<const char*>(f.vecPayload.data()) +
                               sizeof(BlackBoxLogHeader_t));
        return texts;
    }
    // An event whose payload carries the charger contact (byte 8) and the battery level.
    void DeliverNotice(int event, int contact, int battery = 6) {
        EventRobotState_t stRecord = {};
        stRecord.m_nChargerContact = static_cast<uint8_t>(contact);
        stRecord.m_nBatteryLevel = static_cast<uint8_t>(battery);
        Deliver(event, &stRecord);
    }
};

// The payload of a response whose sub-code tells its kind.
inline EventRobotState_t SubCode(int subCode) {
    // The sub-code is the only field set; SubCode(6) is a record of zeros but for that 6.
    return Key(0, 0, 0, subCode);
}

// The user frames of `frames` as (id, parameter) pairs.
inline std::vector<std::pair<int, int>> Requests(const std::vector<ReceivedFrame_t>& frames) {
    // Keeps the order of sending and drops framework frames, so a whole exchange can be compared
    // with one list.
    std::vector<std::pair<int, int>> requests;
    for (const ReceivedFrame_t& f : frames)
        if (f.nType == eMSGTYPE_FRAME_USER)
            requests.emplace_back(f.nId, f.nParam);
    return requests;
}
}  // namespace app_test
