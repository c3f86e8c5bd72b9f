#pragma once
// What the tests of "/DAS" and "/Tester" share: one node "/S" with the two services and the
// test's own endpoint "/Probe" (the test process receives there and sends from there), the
// services run with rprun in a forked process as the supervisor's children run them, given
// their parameters, and readers of the run's files. The whole program runs with the robot
// clock sped up (CLEANER_TIME_SCALE = TIME_SCALE), so every time-out below is robot time.
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "catalog/das_records.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace sim_service_test {

constexpr double TIME_SCALE = 4.0;

using Parameters_t = std::map<std::string, std::string>;
using Frame_t = test_support::ReceivedFrame_t;

// Tests whose mailboxes start and end empty, and whose service process is killed when a
// failed test left it running.
class CServiceTest : public test_support::MailboxTest {
protected:
    void TearDown() override;

    // Forks a process that runs the named services with rprun; each gets `parameters[name]`
    // after its own (later values count).
    void StartServices(const std::vector<std::string>& names,
                       const std::map<std::string, Parameters_t>& parameters);
    // Finalizes the services and waits for the process: its exit status, or -1 (it was killed
    // after not ending in time).
    int StopServices();

private:
    pid_t m_nPid = -1;
    std::vector<std::string> m_vecNames;
};

// "/Probe" subscribes to the topic at its publisher.
int Subscribe(const char* topic);
int TopicId(const char* topic);
int ServiceId(const char* service);

// The next frame at "/Probe"; false when none came in time.
bool Receive(Frame_t* frame, int timeoutMs = 60000);
// The payload of a publication of `topic` as a T; false for another frame or a wrong size.
template <typename T>
bool Publication(const Frame_t& frame, const char* topic, T* record) {
    if (frame.nType != eMSGTYPE_FRAME_PUBLISH || frame.nFrameParam != TopicId(topic) ||
        frame.nLength != static_cast<int>(sizeof(T)) || frame.vecPayload.size() < sizeof(T)) {
        return false;
    }
    std::memcpy(record, frame.vecPayload.data(), sizeof(T));
    return true;
}
// Receives until a "Sensor" packet; the DasEvents published before it are appended to `events`.
bool NextSensor(SensorData_t* sensor, std::vector<DasEvent_t>* events, int timeoutMs = 60000);
// Receives until a user frame of that id from `sender` arrives; other frames are skipped and
// the "Sensor" packets among them counted into `sensors`.
bool AwaitUserFrame(int id, const char* sender, int* sensors = nullptr, int timeoutMs = 60000);

// A room file under the root; its robot path.
std::string WriteRoom(const std::string& name, const std::string& text);
// The machine path of a robot path.
std::string OnHost(const std::string& robotPath);
bool WaitForFile(const std::string& path, int timeoutMs = 60000);
std::string ReadText(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
// Rows of a CSV file with a header line, as column -> text.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& path);
// The value text of a top-level key of a JSON object written one key per line
// (numbers, true/false, null, or a string without its quotes); empty when missing.
std::string JsonValue(const std::string& json, const std::string& key);

}  // namespace sim_service_test
