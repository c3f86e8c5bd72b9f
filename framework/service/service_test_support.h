#pragma once
// What the service tests share: a port map of one node (/A) with test services, the test
// service class, and the probe: the test process's own endpoint "/Probe", from which frames
// are sent and at which replies arrive. Services run in forked processes, each started with
// rprun as the supervisor starts them.
#include <sys/types.h>

#include <string>
#include <vector>

#include "service/aservice.h"
#include "support/received_frame.h"
#include "support/service_process.h"

// Message ids understood by CTestEchoService.
enum eTestMessage {
    eTEST_ECHO = 0x100,        // replies eTEST_ECHO_REPLY with the same parameter to the sender
    eTEST_ECHO_REPLY = 0x101,  // arriving at a service: passed on to the probe as eTEST_RELAYED
    eTEST_FORWARD = 0x102,     // sends eTEST_ECHO with the parameter to the service named in the payload
    eTEST_RELAYED = 0x103,
    eTEST_CALL = 0x200,          // returns twice the parameter
    eTEST_COUNT_STARTS = 0x201,  // returns how often OnStart ran
    eTEST_PUBLISH = 0x300,  // publishes `param` copies of eTEST_PUBLICATION on the topic id in the payload
    eTEST_DONE = 0x301,     // told to the probe after publishing, parameter = copies
    eTEST_PUBLICATION = 0x310,  // parameter = sequence number
    eTEST_FORWARDED = 0x311,    // a received publication passed on to the probe
    eTEST_FLUSH = 0x320,        // answered with eTEST_FLUSHED, parameter = publications received
    eTEST_FLUSHED = 0x321,
    eTEST_HELLO = 0x3F0,  // told to the probe by OnInitialize, parameter = the service's id
    eTEST_GONE = 0x3FF,   // told to the probe by the destructor, parameter = the service's id
    eTEST_PRINT = 0x500,  // prints `param` characters 'x'; returns Print's result
    eTEST_PRINT_FROM_WORKER = 0x501,
    eTEST_HAS_BUFFER = 0x502,
    eTEST_LOG_OBJECT = 0x503,  // logs a CTestLoggable; returns Log's result
};

extern const char kTestLoggableTag[];
extern const char kTestLoggableData[11];  // "serialised" and its zero

// One frame received by the probe; its payload is cut to the length the body gives.
using ProbeFrame_t = test_support::ReceivedFrame_t;

// Receives the probe's next frame; false when none came within a generous bound.
bool ProbeReceive(ProbeFrame_t* frame, int timeoutMs = 30000);
// True when no frame waits at the probe.
bool ProbeIsEmpty();
int ProbeSend(const char* service, int id, int param, const void* payload = nullptr, int length = 0);
int ProbeCall(const char* service, int id, int param);
// Sends a lifecycle frame of `type` asking for `replyId`.
int ProbeLifecycle(const char* service, int type, int replyId);

using test_support::StartServiceProcess;
// Waits for each service's eTEST_HELLO (in any order); false when one is missing.
bool AwaitHello(const std::vector<std::string>& names);
// Finalizes the named services of the process, waits for their eTEST_GONE and for the process;
// its exit status, or -1.
int StopServiceProcess(pid_t pid, const std::vector<std::string>& names);
// Kills a process that a failed test left behind and drains every mailbox of the node.
void CleanUpAfterTest(std::vector<pid_t>* processes);
