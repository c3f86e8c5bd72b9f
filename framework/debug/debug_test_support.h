#pragma once
// What the debug tests share: debug-control frames taken from a mailbox, and user frames built
// by hand.
#include <string>
#include <vector>

#include "debug/debug_message.h"

// A debug-control frame taken from a mailbox.
struct ControlFrame_t {
    bool bValid;  // its checksum and size hold
    int nType;    // the framework type
    int nSender;
    int nReceiver;
    int nTimeout;
    DebugControl_t stControl;
    int nDataLength;  // the data length the frame's size gives
    std::vector<signed char> vecData;
};

// The next frame of the service's mailbox, read as a debug-control frame: false when none came
// within `timeoutMs` or it is shorter than a debug-control head.
bool ReceiveControlFrame(const char* service, ControlFrame_t* frame, int timeoutMs);
// The same for sound debug-control frames only: false as well for any other frame.
bool ReceiveControl(const char* service, ControlFrame_t* frame, int timeoutMs = 30000);
// A sound user frame from id 13 to id 12 of `size` bytes (at least 44) with a patterned payload.
std::vector<signed char> MakeUserFrame(int size);
