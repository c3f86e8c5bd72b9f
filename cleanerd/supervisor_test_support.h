#pragma once
// What the supervisor's unit tests share: the port map of node "/A" (a direct link to "/B" and a
// relay "/C" through it, its broker instance, a few services, the loggers and "/App"), built
// once in the test process, and the fields of a frame received from one of its mailboxes.
#include <cstdint>
#include <string>
#include <vector>

namespace supervisor_test {

void BuildTestPortMap();
// Services of the map with a local mailbox, in name order.
std::vector<std::string> LocalServices();
void DrainAll();

struct Frame_t {
    int nSender;
    int nReceiver;
    int nType;
    int nParam;  // the header's
    int nTimeout;
    int nId;  // of the body
    std::string strPayload;
};
// The next frame of the service's mailbox; false when none came within `timeoutMs`.
bool Receive(const char* service, Frame_t* frame, int timeoutMs = 1000);

}  // namespace supervisor_test
