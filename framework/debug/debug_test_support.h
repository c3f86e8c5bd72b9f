#pragma once
// What the debug tests share: a port map of the node /a/b with its collector "/collector_a_b",
// a service "/Svc" and a tool "/Tool" that sends debug-control frames.
#include <string>
#include <vector>

#include "debug/debug_message.h"

// A debug-control frame taken from a mailbox.
struct ControlFrame_t {
    int nSender;
    int nReceiver;
    int nTimeout;
    DebugControl_t stControl;
    std::vector<signed char> vecData;
};

// The next frame of the service's mailbox: false when none arrived or it is no sound debug-control frame.
bool ReceiveControl(const char* service, ControlFrame_t* frame, int timeoutMs = 30000);
void DrainDebugMailboxes();
// A sound user frame of `size` bytes (at least 44) with a patterned payload.
std::vector<signed char> MakeUserFrame(int size);
