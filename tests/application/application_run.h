#pragma once
// A run of the way into the application: cleanerd_sim runs "/time", "/Input", "/Event", the
// simulated robot "/DAS" (realtime, at a robot clock sped up by TIME_SCALE), the watchdog
// stand-in, the loggers and "/Tester" under the real supervisor with config/sim, in a fresh
// root, against a room file the test writes (its "keys" and "event" lines are what a person
// and the main board do). The test process joins the run's port map as "/Probe": a recording
// subscriber of "Event" (and "UserInput") that also sends the application's requests to
// "/Event". A process joins the port map of one run only, so each run is a test program.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/event_records.h"
#include "catalog/event_service_message.h"
#include "supervisor/cleanerd_run.h"
#include "support/received_frame.h"

struct ApplicationRunSetup_t {
    std::string strCase;
    std::string strRoomText;  // the room file, keys and events included
    bool bWatchdog = true;    // the watchdog stand-in runs
    // What the watchdog kept from before the start (hex, two digits a byte); empty: nothing.
    std::string strWatchdogKept;
    bool bServicesToInitialize = false;  // "/Navi" and "/Motion" run too
    bool bApplication = false;           // "/App" runs too
    bool bPlanner = false;               // "/Planner" runs too (with "/Navi" and "/Motion")
    // Services of the port map that do not run: the probe empties their mailboxes and records
    // what reached them, as a stand-in would.
    std::vector<std::string> vecRecorded;
    // Parameters written to "general.xml", which overrides every service's own files.
    std::vector<std::pair<std::string, std::string>> vecGeneralParameters;
};

struct RecordedEvent_t {
    int nId;  // the application event
    std::vector<unsigned char> vecPayload;
    EventRobotState_t stRecord;  // the payload as a state record (zeros beyond it)
};

class CApplicationRun {
public:
    // Robot clock speed of the run: one robot minute is 6 s.
    static constexpr int TIME_SCALE = 10;

    explicit CApplicationRun(const ApplicationRunSetup_t& setup);
    ~CApplicationRun();
    CApplicationRun(const CApplicationRun&) = delete;
    CApplicationRun& operator=(const CApplicationRun&) = delete;

    // Starts cleanerd and joins its port map; false with the reason.
    bool Start(std::string* error);
    // The application's requests to "/Event", sent as "/Probe".
    CEventServiceMessage& Event() { return *m_poEvent; }
    // Collects "Event" publications for `realMs`; returns everything recorded so far.
    const std::vector<RecordedEvent_t>& Collect(int realMs);
    // Collects until an event of `id` has come (at most `realMs`); true when it came.
    bool AwaitEvent(int id, int realMs);
    // The key events the probe got on "UserInput": the 8-byte records.
    const std::vector<std::vector<unsigned char>>& KeyEvents() const { return m_vecKeys; }
    // The frames recorded for a service of vecRecorded, oldest first.
    const std::vector<test_support::ReceivedFrame_t>& Recorded(const std::string& service) {
        return m_mapRecorded[service];
    }
    const CCleanerdRun& Cleanerd() const { return m_oCleanerd; }
    bool IsRunning() const { return CCleanerdRun::IsRunning(m_nCleanerd); }
    // What cleanerd and its services printed so far.
    std::string Output() const { return m_oCleanerd.Output(m_nCleanerd); }
    // Where the run's root lies on this machine.
    std::string HostRoot() const;
    // Sends cleanerd a control form (as "-debg_info", "/App"); its exit code.
    int Control(const std::vector<std::string>& form);
    // Ends every service; false when cleanerd did not end cleanly.
    bool Finish(std::string* error);

private:
    std::string PortMapText() const;
    void WriteConfiguration();
    void Take(int waitMs);

    ApplicationRunSetup_t m_stSetup;
    CCleanerdRun m_oCleanerd;
    pid_t m_nCleanerd = -1;
    bool m_bJoined = false;
    std::unique_ptr<CEventServiceMessage> m_poEvent;
    std::vector<RecordedEvent_t> m_vecEvents;
    std::vector<std::vector<unsigned char>> m_vecKeys;
    std::map<std::string, std::vector<test_support::ReceivedFrame_t>> m_mapRecorded;
};

// Events of one id among those recorded.
std::vector<RecordedEvent_t> APPRUN_EventsOf(const std::vector<RecordedEvent_t>& events, int id);
