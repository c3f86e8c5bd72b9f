/*
 * Builds the ground the service tests stand on: at program start it sets the time scale and the
 * port map, before a test forks its services. A test then calls StartServices, exchanges frames as
 * "/Probe" through Subscribe, Receive and the two waiting loops, and ends with StopServices. The
 * process id ties these steps together: TearDown acts on it only while it is positive. The
 * remaining functions resolve robot paths and read back the files a run left, giving empty results
 * rather than errors when a file cannot be read.
 */
#include "service/sim_service_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "osal/host.h"
#include "support/service_process.h"

namespace sim_service_test {

namespace {

// Set before anything reads the robot clock's scale, so every process of the test shares it.
const bool g_bScaled = [] {
    // The last argument makes this value replace one inherited from the shell, so the scale stays
    // equal to TIME_SCALE, which the tests count on.
    setenv("CLEANER_TIME_SCALE", std::to_string(TIME_SCALE).c_str(), 1);
    return true;
}();

// "/Probe" publishes "MotionState", "PlanState", "Keyword" and "SoundAck" in place of the
// motion, planning and voice services, for the recording tests; "/Navi" takes what the
// scenario driver sends the navigation.
const bool g_bPortMap = test_support::BuildPortMapForAllTests(R"(<QVRP>
  <nodeTable><node name="/S" id="1"/></nodeTable>
  <serviceTable>
    <service name="/DAS" class="CSimDasService" node="/S" id="30" mail_size="2048" mailbox_size="65536"/>
    <service name="/Tester" class="CSimTesterService" id="34" mail_size="4096" mailbox_size="65536"/>
    <service name="/Probe" class="CTestProbe" id="40" mail_size="2048" mailbox_size="524288"/>
    <service name="/Navi" class="CTestProbe" id="41" mail_size="2048" mailbox_size="16384"/>
  </serviceTable>
  <topicTable>
    <topic name="Sensor" id="2" publisher="/DAS"/>
    <topic name="DasEvent" id="3"/>
    <topic name="ExtSensor" id="4"/>
    <topic name="MotionState" id="11" publisher="/Probe"/>
    <topic name="PlanState" id="20" publisher="/Probe"/>
    <topic name="Keyword" id="25" publisher="/Probe"/>
    <topic name="SoundAck" id="26" publisher="/Probe"/>
  </topicTable>
</QVRP>)",
                                                              "/S");

}  // namespace

// Covers a test that ended before StopServices. After a normal stop, or when nothing was started,
// the id is -1 and there is no process to kill. The base class goes last, once the child can no
// longer be using the mailboxes.
void CServiceTest::TearDown() {
    std::vector<pid_t> left = {m_nPid};
    if (m_nPid > 0) {
        test_support::KillLeftOver(&left);
    }
    test_support::MailboxTest::TearDown();
}

void CServiceTest::StartServices(const std::vector<std::string>& names,
                                 const std::map<std::string, Parameters_t>& parameters) {
    // Reads both start-up flags, so a failed port map shows here and not as a time-out later. The
    // assertion leaves only this function; the test body goes on unless it checks for the failure
    // itself.
    ASSERT_TRUE(g_bScaled && g_bPortMap);
    m_vecNames = names;
    // A fork copies unwritten stdio buffers too; without this flush the same output could appear
    // twice, once from each process.
    fflush(nullptr);
    m_nPid = fork();
    // The parent goes back to the test with the child's id kept for StopServices and TearDown.
    // What follows runs in the child alone.
    if (m_nPid != 0) {
        return;
    }
    // Parameters have to be in the lists before the services start below. They are added in the
    // child, after the fork, so that they belong to the process running the services.
    for (const auto& service : parameters) {
        CParameterList* list = CPortMap::GetInstance()->GetServiceParameterList(service.first.c_str());
        for (const auto& parameter : service.second) {
            list->AddParameter(parameter.first.c_str(), parameter.second.c_str());
        }
    }
    test_support::RunServicesAndExit(names);
}

// Asks the services to finish in the order they were named, then waits for their process. A failed
// send is an EXPECT, so the remaining services are still asked and the wait still happens.
int CServiceTest::StopServices() {
    for (const std::string& name : m_vecNames) {
        EXPECT_EQ(0, AServiceMessage("/Probe", name.c_str(), 0).Finalize(0)) << name;
    }
    const int status = test_support::AwaitExit(m_nPid);
    // Forgets the process once it has been waited for, so TearDown does not go after an id that
    // the system may have given to another process.
    m_nPid = -1;
    return status;
}

int Subscribe(const char* topic) {
    const char* publisher = CPortMap::GetInstance()->GetTopicPublisherName(topic);
    return AServiceMessage("/Probe", publisher, 0).Subscribe("/Probe", topic, 0, 0, 0);
}

int TopicId(const char* topic) {
    return CPortMap::GetInstance()->GetTopicId(topic);
}

int ServiceId(const char* service) {
    return CPortMap::GetInstance()->GetServiceId(service);
}

bool Receive(Frame_t* frame, int timeoutMs) {
    *frame = test_support::ReceiveMessage("/Probe", timeoutMs);
    // A frame type of 0 stands for "nothing received"; the frame is overwritten in that case as
    // well.
    return frame->nType != 0;
}

// The time-out applies to each frame, not to the whole call, so steady other traffic can stretch
// the wait beyond it. With a null `events`, DasEvents are dropped like other frames. Events
// gathered before a time-out stay in the list although the result is false.
bool NextSensor(SensorData_t* sensor, std::vector<DasEvent_t>* events, int timeoutMs) {
    Frame_t frame;
    while (Receive(&frame, timeoutMs)) {
        DasEvent_t event;
        if (Publication(frame, "DasEvent", &event) && events != nullptr) {
            events->push_back(event);
        } else if (Publication(frame, "Sensor", sensor)) {
            return true;
        }
    }
    return false;
}

bool AwaitUserFrame(int id, const char* sender, int* sensors, int timeoutMs) {
    Frame_t frame;
    SensorData_t sensor;
    while (Receive(&frame, timeoutMs)) {
        // Type, id and sender must all match, since two services may use the same id for different
        // frames.
        if (frame.nType == eMSGTYPE_FRAME_USER && frame.nId == id && frame.nSender == ServiceId(sender)) {
            return true;
        }
        if (sensors != nullptr && Publication(frame, "Sensor", &sensor)) {
            // Adds to the caller's count without clearing it first, so one counter can run over
            // several waits.
            ++*sensors;
        }
    }
    return false;
}

std::string OnHost(const std::string& robotPath) {
    char path[PATH_MAX];
    // An unresolvable path gives an empty string, which the file readers below then treat like a
    // missing file.
    return HOST_ResolvePath(robotPath.c_str(), path, sizeof(path)) != nullptr ? path : "";
}

std::string WriteRoom(const std::string& name, const std::string& text) {
    const std::string robotPath = "/usr/rcfg/sim/rooms/" + name;
    // Parents come before children because mkdir makes one level at a time. Its result is ignored,
    // as the folders usually exist from an earlier call.
    for (const char* folder : {"/usr", "/usr/rcfg", "/usr/rcfg/sim", "/usr/rcfg/sim/rooms"}) {
        mkdir(OnHost(folder).c_str(), 0775);
    }
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before the path is handed to a service.
    std::ofstream(OnHost(robotPath)) << text;
    return robotPath;
}

bool WaitForFile(const std::string& path, int timeoutMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(HOST_ScaleDelayUs(timeoutMs * 1000LL));
    struct stat info;
    // Looks before checking the deadline, so a file already there is found even with a time-out of
    // 0. Existence is all that is tested; a file still being written counts as well.
    while (stat(path.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& path) {
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) {
            cells.push_back(cell);
        }
        // getline yields no cell after a final comma. "5,0.1," would give two cells; this adds the
        // empty third, so a blank last column is present in the row and not missing.
        if (!line.empty() && line.back() == ',') {
            cells.push_back("");
        }
        return cells;
    };
    const std::vector<std::string> lines = ReadLines(path);
    std::vector<std::map<std::string, std::string>> rows;
    const std::vector<std::string> header = lines.empty() ? std::vector<std::string>() : split(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split(lines[i]);
        std::map<std::string, std::string> row;
        // Stops at the shorter of header and row: a short row lacks its last columns, and surplus
        // cells are ignored.
        for (size_t c = 0; c < header.size() && c < cells.size(); ++c) {
            row[header[c]] = cells[c];
        }
        rows.push_back(row);
    }
    return rows;
}

std::string JsonValue(const std::string& json, const std::string& key) {
    // The quotes, the colon and the single space are all part of the search, so a key is not found
    // inside a longer one, and JSON spaced differently is not matched. The first occurrence wins.
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = json.find(quoted);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + quoted.size();
    if (json[start] == '"') {
        return json.substr(start + 1, json.find('"', start + 1) - start - 1);
    }
    // Takes a bare value up to a comma, line end or brace: `"ticks": 12,` gives 12. With none of
    // them, the rest of the text is returned.
    const size_t end = json.find_first_of(",\n}", start);
    return json.substr(start, end - start);
}

}  // namespace sim_service_test
