#pragma once
// A run of cleanerd with the simulated robot, set up as scripts/run-sim.sh sets one up: the
// port map and parameters of config/sim in a fresh root, a room, and the simulator in lockstep
// (the next packet goes out once the program has settled after the last one, osal/host_lockstep.h),
// so a run takes as long as the program needs and no longer, and every packet is answered. Services: the time
// service, the collector, "/Motion",
// "/DAS" (the simulated robot), the watchdog, the loggers and "/Tester", which records what
// "/Motion" publishes.
//
// The test process may take part as the probe: it joins the run's port map as two services of
// its own, "/Probe", which sends requests to "/Motion" and gets its "MotionState" reports, and
// "/ProbeSensor", which gets the "Sensor" packets. The probe takes part in the lockstep like
// any service: the packet it read last stays in hand, and the next goes out only once the test
// asks for it, while the test's script acts only once the program has settled after that
// packet. So whatever the script sends lands between the same two packets in every run,
// however slow the machine or the test.
//
// A run with the navigation adds "/Navi"; the probe's "/Probe" then takes map-sized frames,
// sends requests to "/Navi" too and keeps what "/Navi" publishes on "ResponseBehavior" and
// "CommandTransfer". A run with the planning adds "/Planner" as well, whose "PlanState" the
// probe keeps with them.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/das_records.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "motion/sim_run_record.h"
#include "supervisor/cleanerd_run.h"
#include "support/received_frame.h"

struct MotionRunSetup_t {
    std::string strCase;             // names the root and the IPC prefix
    std::string strRoom;             // the room file on this machine
    std::string strDrive = "none";   // "/Tester"'s drive: "none", or "motion" (its bounce drive)
    double dTimeLimitSeconds = 0.0;  // simulated; 0: the test ends the run
    bool bProbe = true;
    bool bNavigation = false;  // "/Navi" runs too
    bool bPlanning = false;    // and "/Planner" (with the navigation)
    // More parameters of "/Tester" (its joystick way points, the planner it starts).
    std::vector<std::pair<std::string, std::string>> vecTester = {};
};

class CMotionRun {
public:
    // Robot paths of the run.
    static constexpr const char* PORT_MAP = "/usr/rcfg/sim/portmap.xml";
    static constexpr const char* OUTPUT_FOLDER = "/usr/data/sim";

    explicit CMotionRun(const MotionRunSetup_t& setup);
    ~CMotionRun();
    CMotionRun(const CMotionRun&) = delete;
    CMotionRun& operator=(const CMotionRun&) = delete;

    // Starts cleanerd; with the probe, joins the port map and waits for the first packet.
    // A process joins the port map of one run only. False with the reason.
    bool Start(std::string* error);

    // Requests to "/Motion", sent by "/Probe" as the navigation sends them (runs with the probe).
    CMotionServiceMessage& Motion() { return *m_poMotion; }
    // Requests to "/Navi", sent by "/Probe" (runs with the probe and the navigation).
    CNavigationServiceMessage& Navigation() { return *m_poNavigation; }

    // Reads the next `count` packets, taking the reports that came meanwhile, and waits until the
    // program has settled after the last, which stays in hand until the next read (or Finish);
    // false when the run stalled.
    bool Packets(int count);
    // Reads packets until "/Motion" has reported (motion, state) in a report from the `from`th
    // on, at most `limit` of them.
    bool AwaitMotionState(int motion, int state, int limit, size_t from = 0);
    // The "MotionState" reports (motion number, state) so far, in order.
    const std::vector<std::pair<int, int>>& MotionStates() const { return m_vecStates; }
    const SensorData_t& LastPacket() const { return m_stLastPacket; }
    // Reads packets until "/Navi" (or "/Planner") has published a frame of message `id` from
    // its `from`th frame on, at most `limit` of them; the first such frame, or null.
    test_support::ReceivedFrame_t* AwaitNavigation(int id, int limit, size_t from = 0);
    // How many frames "/Navi" has published to the probe so far.
    size_t NavigationFrameCount() const { return m_vecNavigationFrames.size(); }
    // The run's root: files the services wrote, by robot path.
    const CCleanerdRun& Cleanerd() const { return m_oCleanerd; }

    // Ends the run: "/DAS" is finalized (its end writes the run's files; without a time limit
    // the test ends it), then every service; reads the record. False with the reason, also
    // when cleanerd did not end cleanly.
    bool Finish(CSimRunRecord* record, std::string* error);

private:
    // The same with its own wait for each packet.
    bool Packets(int count, int waitMs);
    void WriteConfiguration();
    std::string PortMapText() const;
    // The services the run starts, in their order.
    std::vector<std::string> Services() const;
    bool JoinPortMap(std::string* error);
    // The probe's subscriptions, as far as the run has the services.
    bool Subscribe(std::string* error);
    // Takes the reports that reached "/Probe"; returns at once.
    void TakeReports();
    // The probe's two services take part in the run's lockstep (true) or no longer (false).
    void ServeLockstep(bool serving);
    // The packet in hand is handled: the simulator may send the next.
    void ReleasePacket();
    // Takes reports until the program has settled with only the packet in hand pending, at most
    // `waitMs` (a program that does not settle is found out by the next packet's wait).
    void AwaitSettled(int waitMs);
    // Takes the next frame of "/ProbeSensor" within `timeoutMs` and handles it at once.
    void DropSensorFrame(int timeoutMs);

    MotionRunSetup_t m_stSetup;
    CCleanerdRun m_oCleanerd;
    pid_t m_nCleanerd = -1;
    std::string m_strLockstep;  // the shared object of the run's lockstep pace
    std::unique_ptr<CMotionServiceMessage> m_poMotion;
    std::unique_ptr<CNavigationServiceMessage> m_poNavigation;
    std::vector<test_support::ReceivedFrame_t> m_vecNavigationFrames;
    std::vector<std::pair<int, int>> m_vecStates;
    SensorData_t m_stLastPacket = {};
    bool m_bJoined = false;
    int m_nProbeId = -1;  // port-map ids of the probe's services while they serve
    int m_nProbeSensorId = -1;
    bool m_bPacketInHand = false;
};

// A scripted run with the probe: Start, the script, Finish. The script returns false with the
// reason when something it waits for does not come.
struct MotionRunResult_t {
    bool bOk = false;
    std::string strError;
    CSimRunRecord oRecord;
    std::vector<std::pair<int, int>> vecStates;  // "MotionState" reports seen by the probe
};

template <typename Script>
MotionRunResult_t MOTIONRUN_Script(const MotionRunSetup_t& setup, Script script) {
    MotionRunResult_t result;
    CMotionRun run(setup);
    result.bOk = run.Start(&result.strError) && script(run, &result.strError) &&
                 run.Finish(&result.oRecord, &result.strError);
    result.vecStates = run.MotionStates();
    return result;
}
