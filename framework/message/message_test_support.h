#pragma once
// A port map of one node with real mailboxes, shared by the message tests of one binary.
#include <string>
#include <vector>

class IPort;

namespace message_test {

// Service ids of the fixture's port map.
constexpr int kIdA = 11;
constexpr int kIdB = 12;
constexpr int kIdSmall = 13;  // a mailbox with room for one 52-byte frame
constexpr int kIdTime = 14;
constexpr int kIdWatchdog = 15;
constexpr int kIdPortless = 16;  // known by name and id, but no class and so no port

constexpr int kTopicAck = 100;
constexpr int kTopicLossy = 101;
constexpr int kTopicTimer = 102;
constexpr int kTopicBackup = 103;
constexpr int kTopicUnused = 104;

// Builds the process's port map once; later calls do nothing.
void EnsurePortMap();
IPort* PortOf(const char* service);
// The next frame in the service's mailbox within `timeoutMs`; empty when none came.
std::vector<unsigned char> ReceiveFrame(const char* service, int timeoutMs = 1000);
// Empties the mailbox.
void Drain(const char* service);
// The test binary's services, for draining.
const std::vector<std::string>& AllServices();

}  // namespace message_test
