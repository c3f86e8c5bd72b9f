#pragma once
// The robot of the time-service tests: node "/N" with "/time" (id 11, class "CTimeService")
// and a timer owner "/owner" (id 20), each with a real mailbox, and the topic "Timer" that
// "/time" publishes. Built once per process, before any fork, as the supervisor does.
#include <vector>

class AServiceMessage;

constexpr int kTestOwnerId = 20;

void BuildTimePortMap();
// A base of fixtures whose members send through the port map: bases are built before members.
struct TimePortMap {
    TimePortMap() { BuildTimePortMap(); }
};
// Adds the value of "frequence" to the parameters of "/time" (the newest value counts).
void SetTimeFrequence(const char* value);

// The timer id of the next expiry in the owner's mailbox within `timeoutMs` (other frames are
// passed over); -1 when none came.
int NextExpiry(int timeoutMs);
// The timer ids of the expiries waiting in the owner's mailbox, in arrival order.
std::vector<int> TakeExpiries();
