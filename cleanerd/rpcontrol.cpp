/*
 * Turns command words into frames and sends them to service mailboxes. rpcontrol checks the
 * command, expands -all and broker into service names and passes each to SendReported, which calls
 * rpcontrol_sendmessage and prints a failure. rpcontrol_sendmessage looks the word up in kCommands
 * and picks the matching AServiceMessage call. Failures are counted, so one bad name does not stop
 * the rest.
 */
#include "cleanerd/rpcontrol.h"

#include <cstring>
#include <string>

#include "cleanerd/port_map_loader.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "osal/debug.h"

namespace {

constexpr size_t kCommandCompare = 256;

enum eCommandFrame { eCOMMAND_START, eCOMMAND_STOP, eCOMMAND_RESET, eCOMMAND_FINAL, eCOMMAND_DEBUG_LEVEL };

struct Command_t {
    const char* pcName;
    eCommandFrame eFrame;
    int nLevel;  // of eCOMMAND_DEBUG_LEVEL
};

// Each word needs a row here; a new eCommandFrame value also needs a case in
// rpcontrol_sendmessage, or the command ends in its final -1.
const Command_t kCommands[] = {
    {"start", eCOMMAND_START, 0},
    {"stop", eCOMMAND_STOP, 0},
    {"reset", eCOMMAND_RESET, 0},
    {"final", eCOMMAND_FINAL, 0},
    {"debg_info", eCOMMAND_DEBUG_LEVEL, eDEBG_INFO},
    {"debg_warn", eCOMMAND_DEBUG_LEVEL, eDEBG_WARN},
    {"debg_spot", eCOMMAND_DEBUG_LEVEL, eDEBG_SPOT},
    {"debg_erro", eCOMMAND_DEBUG_LEVEL, eDEBG_ERROR},
    {"debg_none", eCOMMAND_DEBUG_LEVEL, eDEBG_NONE},
};

// A lifecycle frame gives up after 5 ms in a full mailbox; a lost finalize frame leaves its
// service running for ever, so that one waits this long for room (its own field still says 5 ms).
constexpr int kFinalizeWaitMs = 5000;

int Finalize(AServiceMessage* message, const char* service) {
    const int result = message->Finalize(0, kFinalizeWaitMs);
    // Without a port there is no mailbox to wait for.
    if (result < 0 && message->GetDestinationPort() != nullptr) {
        DEBG_PrintError(eDEBG_ERROR, "rpcontrol : (%s) mailbox stayed full for %d ms: final not delivered.\n",
                        service, kFinalizeWaitMs);
    }
    return result;
}

const Command_t* FindCommand(const char* command) {
    for (const Command_t& stCommand : kCommands) {
        // Compares up to the ending zero, so finalize does not match final.
        if (std::strncmp(command, stCommand.pcName, kCommandCompare) == 0)
            return &stCommand;
    }
    return nullptr;
}

// Sends and reports a failure; 1 when it failed.
int SendReported(const char* command, const char* service, CPortMap* portMap) {
    const int result = rpcontrol_sendmessage(command, service);
    if (result >= 0)
        return 0;
    // The port map is asked only after a failure, to tell an unknown name (id 0) from a send that
    // failed.
    if (portMap->GetServiceId(service) == 0)
        DEBG_PrintError(eDEBG_ERROR, "rpcontrol : Service(%s) is not in the port map.\n", service);
    else
        DEBG_PrintError(eDEBG_ERROR, "rpcontrol : %s Command to %s failed (%d).\n", command, service, result);
    return 1;
}

// Every broker instance of the local node: one per direct link.
int SendToBrokers(const char* command, CPortMap* portMap) {
    const char* localNode = portMap->GetLocalNodeName();
    CConnectMap* connects = portMap->GetConnectMap();
    // Without a local node name or links there is no broker to send to, which counts as success.
    if (localNode == nullptr || connects == nullptr)
        return 0;
    int failed = 0;
    for (const auto& entry : *connects) {
        // A relay entry has no broker instance of its own. The name is made from both ends of the
        // link, such as /broker_A_B.
        if (!entry.second->IsRelay())
            failed +=
                SendReported(command, MakeBrokerServiceName(localNode, entry.first.c_str()).c_str(), portMap);
    }
    return failed;
}

}  // namespace

int rpcontrol_sendmessage(const char* command, const char* service) {
    if (command == nullptr || service == nullptr)
        return -1;
    const Command_t* pstCommand = FindCommand(command);
    if (pstCommand == nullptr)
        return -1;
    // The debug level travels as the frame's parameter, so a payload capacity of 0 is enough.
    AServiceMessage oMessage(service, service, 0);
    switch (pstCommand->eFrame) {
        case eCOMMAND_START:
            return oMessage.Start(0);
        case eCOMMAND_STOP:
            return oMessage.Stop(0);
        case eCOMMAND_RESET:
            return oMessage.Reset(0);
        case eCOMMAND_FINAL:
            return Finalize(&oMessage, service);
        case eCOMMAND_DEBUG_LEVEL:
            return oMessage.SendDebugLevel(static_cast<unsigned int>(pstCommand->nLevel));
    }
    return -1;
}

int rpcontrol(const char* command, int count, char** names, CPortMap* portMap) {
    if (count < 1 || command == nullptr || names == nullptr || portMap == nullptr)
        return -1;
    DEBG_Print(eDEBG_INFO, "rpcontrol : [%s][%d][%s] \n", command, count, names[0]);
    // An unknown command is refused once here, before a name is tried; otherwise each name would
    // report its own failure.
    if (FindCommand(command) == nullptr) {
        DEBG_PrintError(eDEBG_ERROR, "rpcontrol : Unknown command (%s).\n", command);
        return -1;
    }
    int failed = 0;
    // Looked for only in the first place; names after it are not read.
    if (std::strncmp(names[0], "-all", kCommandCompare) == 0) {
        DEBG_Print(eDEBG_INFO, "rpcontrol : [*] To All Service \n");
        for (const auto& entry : portMap->GetServiceMap()) {
            failed += SendReported(command, entry.first.c_str(), portMap);
            DEBG_Print(eDEBG_INFO, "rpcontrol : Send to %s for %s Command \n", entry.first.c_str(), command);
        }
        return failed == 0 ? 0 : -1;
    }
    for (int i = 0; i < count; ++i) {
        if (names[i] == nullptr)
            continue;
        // A broker name can add more than 1 to the count, one for each link whose send failed; the
        // result only asks whether the sum is zero.
        failed += IsBrokerName(names[i]) ? SendToBrokers(command, portMap)
                                         : SendReported(command, names[i], portMap);
    }
    return failed == 0 ? 0 : -1;
}
