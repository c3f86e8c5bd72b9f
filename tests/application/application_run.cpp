/*
 * Writes a run's configuration, starts cleanerd_sim on it and joins the test process to the same
 * port map as the probe. The constructor fixes the environment and clock origin that both
 * processes share, Start launches the services and subscribes, and Finish asks them to end and
 * checks the exit code. Take drains the mailboxes, and Collect, AwaitEvent and Finish call it in
 * slices of 20 ms. What it records piles up for the life of the object, so a wait looks at the
 * whole history and not just at what is new.
 */
#include "application/application_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "osal/host.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace fs = std::filesystem;

namespace {

const std::string kCleanerdSim = CLEANERD_SIM;
const std::string kConfigFolder = CONFIG_SIM_DIR;
constexpr const char* kNode = "/Sim";
constexpr const char* kPortMap = "/usr/rcfg/sim/portmap.xml";
constexpr const char* kParameterFolder = "/usr/rcfg/sim/params";
constexpr const char* kRoom = "/usr/rcfg/sim/rooms/application.room";
constexpr const char* kProbe = "/Probe";
constexpr int kStartWaitMs = 30000;
constexpr int kEndWaitMs = 60000;
constexpr int kEventTopicId = 0x102;
constexpr int kUserInputId = 0x500;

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

}  // namespace

CApplicationRun::CApplicationRun(const ApplicationRunSetup_t& setup)
    : m_stSetup(setup), m_oCleanerd(setup.strCase) {
    // The scale is set and the clock's origin taken (and exported) before cleanerd starts, so
    // the probe and the run read the same robot clock. The run's IPC prefix comes first: the
    // process's first IPC name fixes it, and the clock's first reading names the run's lockstep
    // object.
    setenv("CLEANER_IPC_PREFIX", m_oCleanerd.IpcPrefix().c_str(), 1);
    setenv("CLEANER_TIME_SCALE", std::to_string(TIME_SCALE).c_str(), 1);
    struct timeval now;
    HOST_GetTimeOfDay(&now);
}

// The message object goes before the port map it was made under. A run that was refused in Start
// has m_bJoined false and so leaves the other run's map alone. g_bJoined stays set, so no later
// run in this process can join.
CApplicationRun::~CApplicationRun() {
    m_poEvent.reset();
    if (m_bJoined)
        DeletePortMap();
}

// Start calls this for the file cleanerd reads and again for the map built in this process. Both
// calls must give the same text, so it depends on nothing but the configuration folder and the
// setup.
std::string CApplicationRun::PortMapText() const {
    std::string text = ReadHostFile(fs::path(kConfigFolder) / "portmap.xml");
    const size_t end = text.find("</serviceTable>");
    if (end != std::string::npos)
        text.insert(text.rfind('\n', end) + 1,
                    "    <service name=\"/Probe\" class=\"CTestProbe\" id=\"40\" mail_size=\"512\" "
                    "mailbox_size=\"65536\"/>\n");
    const std::string watchdog = "<service name=\"/Watchdog\"";
    const size_t at = text.find(watchdog);
    // A map without the watchdog entry carries npos through and is left unchanged. Otherwise the
    // "/>" that closes the entry is swapped for a parameterFile child and a closing tag, so the
    // service reads the Watchdog.xml that WriteConfiguration writes under the same condition.
    const size_t close = at == std::string::npos ? at : text.find("/>", at);
    if (!m_stSetup.strWatchdogKept.empty() && close != std::string::npos)
        text.replace(close, 2, "><parameterFile file=\"Watchdog.xml\"/></service>");
    return text;
}

void CApplicationRun::WriteConfiguration() {
    m_oCleanerd.WriteFile(kPortMap, PortMapText());
    // The stock parameter files are copied first. DAS.xml and the others generated below follow,
    // so that the run's values replace a stock file of the same name; with the loop at the end the
    // stock values would come back.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(kConfigFolder) / "params"))
        m_oCleanerd.WriteFile(std::string(kParameterFolder) + "/" + entry.path().filename().string(),
                              ReadHostFile(entry.path()));
    m_oCleanerd.WriteFile(kRoom, m_stSetup.strRoomText);
    m_oCleanerd.WriteFile(std::string(kParameterFolder) + "/DAS.xml",
                          ParameterFile({{"ROOM", kRoom},
                                         {"SEED", "1"},
                                         {"MODE", "realtime"},
                                         {"TIME_LIMIT", "0"},
                                         {"DOCKED_END", "never"}}));
    m_oCleanerd.WriteFile(
        std::string(kParameterFolder) + "/Tester.xml",
        ParameterFile({{"DRIVE", "none"}, {"RECORD_TOPICS", "Event,UserInput,BackupData"}}));
    if (!m_stSetup.vecGeneralParameters.empty())
        m_oCleanerd.WriteFile(std::string(kParameterFolder) + "/general.xml",
                              ParameterFile(m_stSetup.vecGeneralParameters));
    if (!m_stSetup.strWatchdogKept.empty())
        m_oCleanerd.WriteFile(std::string(kParameterFolder) + "/Watchdog.xml",
                              ParameterFile({{"BACKUP_DATA", m_stSetup.strWatchdogKept}}));
}

bool CApplicationRun::Start(std::string* error) {
    if (g_bJoined) {
        *error = "this process has joined the port map of another run";
        return false;
    }
    WriteConfiguration();
    // "/Input" and "/Event" before "/DAS", so that they have subscribed before the first packet.
    std::vector<std::string> arguments = {kNode, kPortMap, kParameterFolder, "/time", "/collector_Sim"};
    // bPlanner counts only together with bServicesToInitialize; on its own it starts nothing.
    if (m_stSetup.bServicesToInitialize) {
        arguments.push_back("/Motion");
        arguments.push_back("/Navi");
        if (m_stSetup.bPlanner)
            arguments.push_back("/Planner");
    }
    if (m_stSetup.bApplication)
        arguments.push_back("/App");
    for (const char* pcName : {"/Input", "/Event", "/DAS"})
        arguments.push_back(pcName);
    if (m_stSetup.bWatchdog)
        arguments.push_back("/Watchdog");
    for (const char* pcName : {"/logger_vision", "/logger_pc", "/Tester"})
        arguments.push_back(pcName);
    m_nCleanerd = m_oCleanerd.Start(kCleanerdSim, arguments);
    // The dashed line in the output is taken as the sign that the services are up. A start that
    // gave no process id fails at once, without the 30 s wait.
    if (m_nCleanerd <= 0 ||
        !m_oCleanerd.WaitForOutput(m_nCleanerd, "---------------------\n", kStartWaitMs)) {
        *error = "cleanerd did not start its services:\n" + m_oCleanerd.Output(m_nCleanerd);
        return false;
    }
    test_support::BuildPortMap(PortMapText().c_str(), kNode);
    if (!CPortMap::GetInstance()->IsInitialized()) {
        *error = "the test process could not build the run's port map";
        return false;
    }
    // The probe's mailboxes must be the run's, or it records nothing and every check fails far
    // from the cause.
    char acName[256] = "";
    // Leading slashes are cut from the prefix and from the probe's name, then one is put in front.
    // With a prefix of "/t1_" the expected name is "/t1_Probe".
    const std::string wanted = m_oCleanerd.IpcPrefix().substr(m_oCleanerd.IpcPrefix().find_first_not_of('/'));
    if (HOST_IpcName(kProbe, acName, sizeof(acName)) == nullptr ||
        std::string(acName) != "/" + wanted + (kProbe + 1)) {
        *error = std::string("the test process names its IPC objects as ") + acName + ", not with the run's prefix " +
                 m_oCleanerd.IpcPrefix() + " (it took another prefix before joining)";
        return false;
    }
    // Set before the subscriptions, so that if one of them fails the destructor still deletes the
    // port map built above.
    g_bJoined = m_bJoined = true;
    AServiceMessage toEvent(kProbe, "/Event", 0);
    AServiceMessage toInput(kProbe, "/Input", 0);
    if (toEvent.Subscribe(kProbe, "Event", 0, 0, 0) < 0 ||
        toInput.Subscribe(kProbe, "UserInput", 0, 0, 0) < 0) {
        *error = "the probe could not subscribe";
        return false;
    }
    // Made as the last step, so Event() may be called only after Start has returned true; before
    // that it would dereference a null pointer.
    m_poEvent = std::make_unique<CEventServiceMessage>(kProbe, "/Event");
    return true;
}

std::string CApplicationRun::HostRoot() const {
    const char* pcRoot = getenv("CLEANER_ROOT");
    return std::string(pcRoot != nullptr ? pcRoot : "/tmp") + "/" + m_stSetup.strCase;
}

void CApplicationRun::Take(int waitMs) {
    for (const std::string& service : m_stSetup.vecRecorded) {
        for (test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(service.c_str(), 0);
             !frame.vecFrame.empty(); frame = test_support::ReceiveMessage(service.c_str(), 0))
            m_mapRecorded[service].push_back(frame);
    }
    test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(kProbe, waitMs);
    for (; !frame.vecFrame.empty(); frame = test_support::ReceiveMessage(kProbe, 0)) {
        // The reported length is held between 0 and the bytes really received: -1 gives 0, and 8
        // with 64 bytes received gives 8.
        const size_t length =
            std::min<size_t>(static_cast<size_t>(std::max(frame.nLength, 0)), frame.vecPayload.size());
        std::vector<unsigned char> payload(frame.vecPayload.begin(), frame.vecPayload.begin() + length);
        if (frame.nId == kUserInputId) {
            m_vecKeys.push_back(payload);
        } else if (frame.nId == kEventTopicId) {
            // The record starts zeroed and the copy stops at its size, so a short payload leaves
            // the remaining fields zero and a long one cannot write past the end. vecPayload keeps
            // all the bytes.
            RecordedEvent_t event = {frame.nParam, payload, {}};
            memcpy(&event.stRecord, payload.data(), std::min(length, sizeof(EventRobotState_t)));
            m_vecEvents.push_back(event);
        }
    }
}

const std::vector<RecordedEvent_t>& CApplicationRun::Collect(int realMs) {
    // Measured in real time on the steady clock, not in robot time: 500 ms here are 5 s on the
    // robot's clock at a TIME_SCALE of 10. The last slice may overrun the deadline a little.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < deadline)
        Take(20);
    return m_vecEvents;
}

bool CApplicationRun::AwaitEvent(int id, int realMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    for (;;) {
        // Events recorded earlier count too, so an id that has already come returns true at once
        // and a second occurrence can't be awaited this way. The search comes before the deadline
        // check, so what the last Take brought is still seen.
        for (const RecordedEvent_t& event : m_vecEvents) {
            if (event.nId == id)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Take(20);
    }
}

int CApplicationRun::Control(const std::vector<std::string>& form) {
    // The form is handed to another cleanerd_sim process, given the same node and port map as the
    // running one.
    std::vector<std::string> arguments = {kNode, kPortMap};
    arguments.insert(arguments.end(), form.begin(), form.end());
    return m_oCleanerd.Run(kCleanerdSim, arguments);
}

bool CApplicationRun::Finish(std::string* error) {
    // This command's own exit code is ignored; the result is judged by how the main cleanerd
    // process ends.
    m_oCleanerd.Run(kCleanerdSim, {kNode, kPortMap, "-final", "-all"});
    // The probe's mailbox is emptied meanwhile, so no publisher waits for room in it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
    while (CCleanerdRun::IsRunning(m_nCleanerd) && std::chrono::steady_clock::now() < deadline)
        Take(20);
    // If the loop above ran out of time, this waits up to another 60 s. Any code but 0 is reported
    // together with cleanerd's output.
    const int code = m_oCleanerd.WaitForExit(m_nCleanerd, kEndWaitMs);
    if (code != 0) {
        *error = "cleanerd ended with " + std::to_string(code) + ":\n" + m_oCleanerd.Output(m_nCleanerd);
        return false;
    }
    return true;
}

std::vector<RecordedEvent_t> APPRUN_EventsOf(const std::vector<RecordedEvent_t>& events, int id) {
    std::vector<RecordedEvent_t> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [id](const RecordedEvent_t& event) { return event.nId == id; });
    return found;
}
