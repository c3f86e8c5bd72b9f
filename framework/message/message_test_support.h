#pragma once
// A port map of one node with real mailboxes, shared by the message tests of one binary.
#include <string>
#include <vector>

#include "support/port_map_fixture.h"

class IPort;

namespace message_test {

using test_support::DrainMailbox;
using test_support::ReceiveFrame;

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
// The test binary's services with a mailbox.
const std::vector<std::string>& AllServices();

// The fixture of the message tests: the port map, and every mailbox empty around each test.
class MessageTest : public test_support::MailboxTest {
protected:
    static void SetUpTestSuite() { EnsurePortMap(); }
};

}  // namespace message_test
