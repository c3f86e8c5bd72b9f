#pragma once
// Test fixtures shared across folders: the process's port map built from an XML text, with
// real mailboxes for the local services, and a way to read what arrived in them.
#include <string>
#include <vector>

namespace test_support {

// Builds this process's port map from `xmlText` (root "QVRP") for `node`, once per process;
// later calls do nothing. Fails the calling test when the text or the map is wrong.
void BuildPortMap(const char* xmlText, const char* node);

// The next frame in the service's mailbox within `timeoutMs`; empty when none came.
std::vector<unsigned char> ReceiveFrame(const char* service, int timeoutMs = 1000);

// Empties the service's mailbox.
void DrainMailbox(const char* service);

}  // namespace test_support
