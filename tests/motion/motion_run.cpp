#include "motion/motion_run.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "catalog/das_service_message.h"
#include "catalog/planning_service_message.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "message/lockstep_report.h"
#include "osal/host_lockstep.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace fs = std::filesystem;

namespace {

const std::string kCleanerdSim = CLEANERD_SIM;
const std::string kConfigFolder = CONFIG_SIM_DIR;
constexpr const char* kNode = "/Sim";
constexpr const char* kConfigRobotFolder = "/usr/rcfg/sim";
constexpr const char* kParameterRobotFolder = "/usr/rcfg/sim/params";
constexpr const char* kProbe = "/Probe";
constexpr const char* kProbeSensor = "/ProbeSensor";
constexpr const char* kDas = "/DAS";

// "/Motion" and "/Navi" before "/DAS", so that they have most likely subscribed before the
// first packet.
const std::vector<std::string> kServicesBeforeDas = {"/time", "/collector_Sim", "/Motion"};
const std::vector<std::string> kServicesFromDas = {"/DAS", "/Watchdog", "/logger_vision", "/logger_pc",
                                                   "/Tester"};

// The probe's services; the mailbox of "/ProbeSensor" holds 16 packets of 128 bytes (in lockstep
// it holds one at a time). With the navigation "/Probe" takes three grid-map copies.
std::string ProbeServices(bool navigation) {
    const std::string probe = navigation ? "mail_size=\"140000\" mailbox_size=\"420000\""
                                         : "mail_size=\"512\" mailbox_size=\"16384\"";
    return "    <service name=\"/Probe\" class=\"CTestProbe\" id=\"40\" " + probe +
           "/>\n"
           "    <service name=\"/ProbeSensor\" class=\"CTestProbe\" id=\"41\" mail_size=\"512\" "
           "mailbox_size=\"2048\"/>\n";
}

// A wait in lockstep is for the program's answer: a second is a stalled program, not a slow one.
constexpr int kLockstepWaitMs = 1000;
constexpr int kPacketWaitMs = 10000;
#ifdef CLEANER_INSTRUMENTED
// Starting every service of a run under ThreadSanitizer, beside other instrumented suites, has
// taken over 90 s.
constexpr int kStartWaitMs = 300000;
// A whole run of the instrumented program in lockstep goes slower than the robot's own time
// beside other runs: a minute of it has taken more than a minute.
constexpr int kEndWaitMs = 300000;
#else
// The plain program starts in seconds; the wait leaves room for a loaded machine.
constexpr int kStartWaitMs = 90000;
constexpr int kEndWaitMs = 60000;
#endif
constexpr int kPollMs = 10;
// The program has settled when nothing but the probe's packet (and a "/time" tick due) has been
// pending, and no frame handled, over this many real microseconds.
constexpr int kSettledQuietUs = 100;
constexpr int kSettledYields = 100;
constexpr int kSettledNapUs = 20;

// A frame a probe's service took is handled (no id: the probe does not serve).
void Handled(int id) {
    if (id >= 0)
        HOST_LockstepHandled(id);
}

// A process builds its port map once, with the IPC prefix of the first run it joins.
bool g_bJoined = false;

std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ParameterFile(const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string text = "<QVRP>\n  <parameterTable>\n";
    for (const auto& parameter : parameters)
        text += "    <parameter name=\"" + parameter.first + "\" value=\"" + parameter.second + "\"/>\n";
    return text + "  </parameterTable>\n</QVRP>\n";
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// The run's lockstep object, named as the OS layer names it for the run's prefix (the test
// process must not take a prefix before it joins the port map).
std::string LockstepObjectName(const std::string& prefix) {
    return "/" + prefix.substr(prefix.find_first_not_of('/')) + "lockstep";
}

}  // namespace

CMotionRun::CMotionRun(const MotionRunSetup_t& setup) : m_stSetup(setup), m_oCleanerd(setup.strCase) {
    // The lockstep wait and the latency figures are in real milliseconds.
    unsetenv("CLEANER_TIME_SCALE");
}

CMotionRun::~CMotionRun() {
    ServeLockstep(false);
    m_poMotion.reset();
    m_poNavigation.reset();
    if (m_bJoined)
        DeletePortMap();
    if (!m_strLockstep.empty())
        shm_unlink(m_strLockstep.c_str());
}

std::vector<std::string> CMotionRun::Services() const {
    std::vector<std::string> services = kServicesBeforeDas;
    if (m_stSetup.bNavigation)
        services.push_back("/Navi");
    if (m_stSetup.bNavigation && m_stSetup.bPlanning)
        services.push_back("/Planner");
    services.insert(services.end(), kServicesFromDas.begin(), kServicesFromDas.end());
    return services;
}

std::string CMotionRun::PortMapText() const {
    std::string text = ReadHostFile(fs::path(kConfigFolder) / "portmap.xml");
    const size_t end = text.find("</serviceTable>");
    if (m_stSetup.bProbe && end != std::string::npos)
        text.insert(text.rfind('\n', end) + 1, ProbeServices(m_stSetup.bNavigation));
    return text;
}

void CMotionRun::WriteConfiguration() {
    m_oCleanerd.WriteFile(PORT_MAP, PortMapText());
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(kConfigFolder) / "params"))
        m_oCleanerd.WriteFile(std::string(kParameterRobotFolder) + "/" + entry.path().filename().string(),
                              ReadHostFile(entry.path()));
    const std::string room =
        std::string(kConfigRobotFolder) + "/rooms/" + fs::path(m_stSetup.strRoom).filename().string();
    m_oCleanerd.WriteFile(room, ReadHostFile(m_stSetup.strRoom));
    // The first packet waits for every service, the probe's two included: it goes out at the
    // same point of the run, however late the test joined.
    const size_t services = Services().size() + (m_stSetup.bProbe ? 2 : 0);
    m_oCleanerd.WriteFile(std::string(kParameterRobotFolder) + "/DAS.xml",
                          ParameterFile({{"ROOM", room},
                                         {"SEED", "1"},
                                         {"MODE", "lockstep"},
                                         {"LOCKSTEP_WAIT_MS", std::to_string(kLockstepWaitMs)},
                                         {"LOCKSTEP_SERVICES", std::to_string(services)},
                                         {"TIME_LIMIT", Number(m_stSetup.dTimeLimitSeconds)},
                                         {"OUTPUT_FOLDER", OUTPUT_FOLDER}}));
    std::vector<std::pair<std::string, std::string>> tester = {
        {"DRIVE", m_stSetup.strDrive}, {"SEED", "1"}, {"RECORD_TOPICS", "MotionState,WheeldropMotionFail"}};
    tester.insert(tester.end(), m_stSetup.vecTester.begin(), m_stSetup.vecTester.end());
    m_oCleanerd.WriteFile(std::string(kParameterRobotFolder) + "/Tester.xml", ParameterFile(tester));
}

bool CMotionRun::Start(std::string* error) {
    if (m_stSetup.bProbe && g_bJoined) {
        *error = "this process has joined the port map of another run";
        return false;
    }
    WriteConfiguration();
    std::vector<std::string> arguments = {kNode, PORT_MAP, kParameterRobotFolder};
    const std::vector<std::string> services = Services();
    arguments.insert(arguments.end(), services.begin(), services.end());
    // Each packet then waits until the program has settled after the one before, however long
    // the loaded machine takes: every packet is answered (osal/host_lockstep.h).
    m_strLockstep = LockstepObjectName(m_oCleanerd.IpcPrefix());
    const int fd = shm_open(m_strLockstep.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
    if (fd < 0 || ftruncate(fd, HOST_LOCKSTEP_BYTES) != 0) {
        *error = "cannot make the run's lockstep object " + m_strLockstep;
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    m_nCleanerd = m_oCleanerd.Start(kCleanerdSim, arguments);
    if (m_nCleanerd <= 0 ||
        !m_oCleanerd.WaitForOutput(m_nCleanerd, "---------------------\n", kStartWaitMs)) {
        *error = "cleanerd did not start its services:\n" + m_oCleanerd.Output(m_nCleanerd);
        return false;
    }
    if (!m_stSetup.bProbe)
        return true;
    if (!JoinPortMap(error))
        return false;
    // The first packet waits until every service has started, which takes long on a loaded machine.
    if (!Packets(1, kStartWaitMs)) {
        *error = "no packet reached the probe";
        return false;
    }
    return true;
}

bool CMotionRun::JoinPortMap(std::string* error) {
    setenv("CLEANER_IPC_PREFIX", m_oCleanerd.IpcPrefix().c_str(), 1);
    test_support::BuildPortMap(PortMapText().c_str(), kNode);
    if (!CPortMap::GetInstance()->IsInitialized()) {
        *error = "the test process could not build the run's port map";
        return false;
    }
    g_bJoined = m_bJoined = true;
    // Serving before it subscribes, the probe counts every frame sent to it; it has started
    // once its subscriptions are on their way.
    ServeLockstep(true);
    if (HOST_LockstepRobotTime() < 0) {
        *error = "the test process cannot take part in the run's lockstep";
        return false;
    }
    if (!Subscribe(error))
        return false;
    for (int id : {m_nProbeId, m_nProbeSensorId})
        HOST_LockstepStarted(id);
    return true;
}

bool CMotionRun::Subscribe(std::string* error) {
    AServiceMessage toMotion(kProbe, "/Motion", 0);
    AServiceMessage toDas(kProbeSensor, "/DAS", 0);
    if (toMotion.Subscribe(kProbe, "MotionState", 0, 0, 0) < 0 ||
        toDas.Subscribe(kProbeSensor, "Sensor", 0, 0, 0) < 0) {
        *error = "the probe could not subscribe";
        return false;
    }
    m_poMotion = std::make_unique<CMotionServiceMessage>(kProbe, "/Motion");
    if (!m_stSetup.bNavigation)
        return true;
    AServiceMessage toNavigation(kProbe, "/Navi", 0);
    if (toNavigation.Subscribe(kProbe, "ResponseBehavior", 0, 0, 0) < 0 ||
        toNavigation.Subscribe(kProbe, "CommandTransfer", 0, 0, 0) < 0) {
        *error = "the probe could not subscribe to \"/Navi\"";
        return false;
    }
    m_poNavigation = std::make_unique<CNavigationServiceMessage>(kProbe, "/Navi");
    if (!m_stSetup.bPlanning)
        return true;
    AServiceMessage toPlanning(kProbe, "/Planner", 0);
    if (toPlanning.Subscribe(kProbe, "PlanState", 0, 0, 0) < 0) {
        *error = "the probe could not subscribe to \"/Planner\"";
        return false;
    }
    return true;
}

void CMotionRun::TakeReports() {
    for (;;) {
        test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(kProbe, 0);
        if (frame.vecFrame.empty())
            return;
        if (frame.nId == eMOTIONSERVICE_PUBLISH_MOTIONSTATE) {
            AServiceMessage received = frame.Wrap();
            CMotionServiceMessage report(&received);
            m_vecStates.emplace_back(report.GetMotionID(), report.GetMotionState());
        } else if (frame.nId == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR ||
                   frame.nId == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER ||
                   frame.nId == eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT ||
                   frame.nId == ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE ||
                   frame.nId == ePLANNINGSERVICE_PUBLISH_PLAN_STATUS) {
            m_vecNavigationFrames.push_back(std::move(frame));
        }
        Handled(m_nProbeId);
    }
}

void CMotionRun::ServeLockstep(bool serving) {
    if (serving) {
        m_nProbeId = CPortMap::GetInstance()->GetServiceId(kProbe);
        m_nProbeSensorId = CPortMap::GetInstance()->GetServiceId(kProbeSensor);
    }
    for (int id : {m_nProbeId, m_nProbeSensorId}) {
        if (id < 0)
            continue;
        HOST_LockstepServing(id, serving);
    }
    if (!serving) {
        m_bPacketInHand = false;
        m_nProbeId = m_nProbeSensorId = -1;
    }
}

void CMotionRun::ReleasePacket() {
    if (m_bPacketInHand)
        Handled(m_nProbeSensorId);
    m_bPacketInHand = false;
}

void CMotionRun::AwaitSettled(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (int polls = 0; std::chrono::steady_clock::now() < deadline;) {
        TakeReports();
        const long long handled = HOST_LockstepHandledFrames();
        // A "/time" tick due counts as pending; it goes only once the packet is released.
        const long long due = HOST_LockstepTimerDueTime();
        const long long settled = 1 + (due >= 0 && due <= HOST_LockstepRobotTime() ? 1 : 0);
        if (HOST_LockstepPending() != settled) {
            // Yields first (the program is mostly a moment from settling), then short naps, so that a
            // test on a machine of few cores leaves them to the program.
            if (++polls < kSettledYields)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(kSettledNapUs));
            continue;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(kSettledQuietUs));
        if (HOST_LockstepPending() == settled && HOST_LockstepHandledFrames() == handled)
            return;
    }
}

void CMotionRun::DropSensorFrame(int timeoutMs) {
    if (!test_support::ReceiveFrame(kProbeSensor, timeoutMs).empty())
        Handled(m_nProbeSensorId);
}

bool CMotionRun::Packets(int count) {
    return Packets(count, kPacketWaitMs);
}

bool CMotionRun::Packets(int count, int waitMs) {
    for (int read = 0; read < count;) {
        // The reports are taken while waiting too: a service that publishes more map copies in
        // one packet than "/Probe" holds waits for room, and the next packet with it.
        ReleasePacket();
        test_support::ReceivedFrame_t frame;
        for (int waited = 0; frame.vecFrame.empty() && waited < waitMs; waited += kPollMs) {
            frame = test_support::ReceiveMessage(kProbeSensor, kPollMs);
            TakeReports();
        }
        if (frame.vecFrame.empty()) {
            LOCKSTEP_Report("the probe had no packet for %d ms", waitMs);
            return false;
        }
        if (frame.nId == eDASSERVICE_PUBLISH_SENSORDATA && frame.vecPayload.size() >= sizeof(SensorData_t)) {
            std::memcpy(&m_stLastPacket, frame.vecPayload.data(), sizeof(SensorData_t));
            m_bPacketInHand = true;
            ++read;
        } else {
            Handled(m_nProbeSensorId);
        }
        TakeReports();
    }
    AwaitSettled(waitMs);
    return true;
}

bool CMotionRun::AwaitMotionState(int motion, int state, int limit, size_t from) {
    const std::pair<int, int> wanted(motion, state);
    for (int read = 0; read <= limit; ++read) {
        for (size_t i = from; i < m_vecStates.size(); ++i) {
            if (m_vecStates[i] == wanted)
                return true;
        }
        if (read < limit && !Packets(1))
            return false;
    }
    return false;
}

test_support::ReceivedFrame_t* CMotionRun::AwaitNavigation(int id, int limit, size_t from) {
    for (int read = 0; read <= limit; ++read) {
        for (size_t i = from; i < m_vecNavigationFrames.size(); ++i) {
            if (m_vecNavigationFrames[i].nId == id)
                return &m_vecNavigationFrames[i];
        }
        if (read < limit && !Packets(1))
            return nullptr;
    }
    return nullptr;
}

bool CMotionRun::Finish(CSimRunRecord* record, std::string* error) {
    const std::string done = std::string(OUTPUT_FOLDER) + "/done";
    const std::vector<std::string> control = {kNode, PORT_MAP, "-final"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
    if (m_stSetup.dTimeLimitSeconds <= 0.0 && m_bJoined) {
        // Sent with the packet in hand, the finalize frame ends the run after the same packet
        // every time; the simulator's mailbox may be full of its ticks meanwhile.
        AServiceMessage toDas(kDas, kDas, 0);
        while (toDas.Finalize(0) < 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                *error = "the simulator's mailbox stayed full";
                return false;
            }
            TakeReports();
        }
        ReleasePacket();
    } else if (m_stSetup.dTimeLimitSeconds <= 0.0) {
        std::vector<std::string> arguments = control;
        arguments.push_back(kDas);
        m_oCleanerd.Run(kCleanerdSim, arguments);
    }
    // Until the simulator has taken its finalize frame it may be waiting for room in the
    // probe's mailbox.
    while (!m_oCleanerd.Exists(done)) {
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "the simulator did not end the run";
            return false;
        }
        if (m_stSetup.bProbe) {
            ReleasePacket();
            TakeReports();
            DropSensorFrame(kPollMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
    // Nothing more of the run waits for the probe.
    ServeLockstep(false);
    if (!record->Read(m_oCleanerd, OUTPUT_FOLDER, error))
        return false;
    std::vector<std::string> arguments = control;
    arguments.push_back("-all");
    m_oCleanerd.Run(kCleanerdSim, arguments);
    const int code = m_oCleanerd.WaitForExit(m_nCleanerd, kEndWaitMs);
    if (code != 0) {
        *error = "cleanerd ended with " + std::to_string(code) + ":\n" + m_oCleanerd.Output(m_nCleanerd);
        return false;
    }
    return true;
}
