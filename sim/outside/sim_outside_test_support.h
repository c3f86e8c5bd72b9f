#pragma once
// What the stand-in tests share: one node "/T" with the stand-ins and the test's own endpoint
// "/Probe" (a mailbox that no service reads: the test receives there), a stand-in run on a
// thread of the test process, and the stand-in's log.
#include <cstdint>
#include <string>
#include <vector>

class CServiceActivity;

namespace sim_outside_test {

// Builds the test process's port map (once).
void BuildTestPortMap();
// Activates the stand-in as the supervisor's child would; null when it cannot be.
CServiceActivity* StartStandIn(const char* name);
// Finalizes the stand-in after everything sent to it so far and waits for its thread; frees it.
void StopStandIn(CServiceActivity* activity);
// The stand-in's log file, read whole, as lines.
std::vector<std::string> ReadLog(const char* serviceName);

// Fields of a received frame.
int FrameType(const std::vector<unsigned char>& frame);
int MessageId(const std::vector<unsigned char>& frame);
std::vector<unsigned char> Payload(const std::vector<unsigned char>& frame);

}  // namespace sim_outside_test
