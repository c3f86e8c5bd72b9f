#include "outside/sim_outside_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>

#include "config/port_map.h"
#include "message/framework_message.h"
#include "message/service_message.h"
#include "osal/host.h"
#include "outside/sim_log_file.h"
#include "service/iservice.h"
#include "service/service_activation.h"
#include "service/service_activity.h"
#include "support/port_map_fixture.h"

namespace sim_outside_test {

namespace {

const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/Watchdog" class="CSimWatchdogService" node="/T" id="31" mail_size="512" mailbox_size="4096"/>
    <service name="/logger_pc" class="CSimLoggerService" id="33" mail_size="4096" mailbox_size="32768"/>
    <service name="/Probe" class="CTestProbe" id="40" mail_size="512" mailbox_size="8192"/>
  </serviceTable>
  <topicTable><topic name="BackupData" id="8" publisher="/Watchdog"/></topicTable>
</QVRP>)";

// Copies instead of casting, since the bytes need not be aligned for a uint32_t. A frame that is
// too short gives 0.
uint32_t ReadU32(const std::vector<unsigned char>& frame, size_t offset) {
    uint32_t value = 0;
    if (frame.size() >= offset + sizeof(value))
        std::memcpy(&value, frame.data() + offset, sizeof(value));
    return value;
}

}  // namespace

void BuildTestPortMap() {
    test_support::BuildPortMap(kPortMap, "/T");
}

CServiceActivity* StartStandIn(const char* name) {
    return ActivateService(name);
}

void StopStandIn(CServiceActivity* activity) {
    if (activity == nullptr)
        return;
    // A finalize frame behind what was sent before, so the stand-in handles all of it first.
    AServiceMessage("/Probe", activity->GetService()->GetName(), 0).Finalize(0);
    // The thread must have ended before its service and activity are freed. The service goes
    // first, as it is reached through the activity.
    activity->Join();
    CPortMap::GetInstance()->GetServiceActivities().remove(activity);
    delete activity->GetService();
    delete activity;
}

std::vector<std::string> ReadLog(const char* serviceName) {
    char acPath[PATH_MAX];
    std::vector<std::string> lines;
    if (HOST_ResolvePath(CSimLogFile::PathForService(serviceName).c_str(), acPath, sizeof(acPath)) == nullptr)
        return lines;
    // A log that does not exist also gives an empty list: the stream fails to open and the loop
    // does not run.
    std::ifstream in(acPath);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Low byte first: 0x34 0x12 gives 0x1234. Two bytes reach from 0 to 65535, so -1 cannot be
// mistaken for a type.
int FrameType(const std::vector<unsigned char>& frame) {
    return frame.size() >= FRAME_HEADER_SIZE ? frame[16] | frame[17] << 8 : -1;
}

int MessageId(const std::vector<unsigned char>& frame) {
    return frame.size() >= FRAME_PAYLOAD_OFFSET ? frame[32] | frame[33] << 8 : -1;
}

std::vector<unsigned char> Payload(const std::vector<unsigned char>& frame) {
    const uint32_t length = ReadU32(frame, 40);
    // A length beyond the frame's end gives an empty result, just as an empty payload does. The
    // sum is made in size_t, so a huge length does not wrap around on a 64-bit host.
    if (frame.size() < FRAME_PAYLOAD_OFFSET + static_cast<size_t>(length))
        return {};
    return std::vector<unsigned char>(frame.begin() + FRAME_PAYLOAD_OFFSET,
                                      frame.begin() + FRAME_PAYLOAD_OFFSET + length);
}

}  // namespace sim_outside_test
