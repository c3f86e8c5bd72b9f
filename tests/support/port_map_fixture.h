#pragma once
// Test fixtures shared across folders: the process's port map built from an XML text, with
// real mailboxes for the local services, and a way to read what arrived in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {

// Builds this process's port map from `xmlText` (root "QVRP") for `node`, once per process;
// later calls do nothing. Fails the calling test when the text or the map is wrong.
void BuildPortMap(const char* xmlText, const char* node);

// Builds the port map before the program's first test and deletes it after its last. Call
// once, at namespace scope: `const bool g_bPortMap = BuildPortMapForAllTests(kText, "/N");`.
bool BuildPortMapForAllTests(const char* xmlText, const char* node);

// Records `subscriber` as a subscriber of `publisher`'s topic, as a subscription request
// would; a subscriber already recorded is not added again.
void Subscribe(const char* publisher, const char* topic, const char* subscriber);

// The next frame in the service's mailbox within `timeoutMs`; empty when none came.
std::vector<unsigned char> ReceiveFrame(const char* service, int timeoutMs = 1000);

// Empties the service's mailbox.
void DrainMailbox(const char* service);

// Empties the mailbox of every service of the port map that has one.
void DrainAllMailboxes();

// A fixture whose tests start and end with every mailbox empty, so that nothing one test sent
// is taken for the next one's; the suite or the program builds the port map.
class MailboxTest : public ::testing::Test {
protected:
    void SetUp() override { DrainAllMailboxes(); }
    void TearDown() override { DrainAllMailboxes(); }
};

}  // namespace test_support
