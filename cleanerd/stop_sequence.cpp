// The stop of the robot after a service process died: what the supervisor tells, saves and
// finalizes, in an order that never leaves the wheels turning behind a call that may block.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/navigation_service_message.h"
#include "cleanerd/crash_record.h"
#include "cleanerd/logger_text.h"
#include "cleanerd/pid_table.h"
#include "cleanerd/rpcontrol.h"
#include "cleanerd/supervisor.h"
#include "config/port_map.h"
#include "osal/debug.h"

namespace {

constexpr int kReportSize = 256;

// The name without one leading "/".
const char* BareName(const char* name) {
    return name[0] == '/' ? name + 1 : name;
}

bool IsMotion(const char* name) {
    return std::strcmp(BareName(name), "Motion") == 0;
}

// Brokers, the collector and the loggers carry the reports of the stop: they are left running.
bool IsLeftRunning(const char* name) {
    const char* bare = BareName(name);
    return std::strncmp(bare, "broker", 6) == 0 || std::strncmp(bare, "collector", 9) == 0 ||
           std::strncmp(bare, "logger", 6) == 0;
}

// Voice services may hang on their devices: after one of them died nobody is waited for.
bool IsVoiceService(const char* name) {
    for (const char* voice : {"/Sound", "/SSL", "/VR", "/Keyword", "/Record", "/LS"}) {
        if (std::strcmp(name, voice) == 0)
            return true;
    }
    return false;
}

bool HasPort(const char* service) {
    return CPortMap::GetInstance()->GetServicePort(service) != nullptr;
}

}  // namespace

void CSupervisor::StopAfterSignal(int dead, int status) {
    const ChildProcess_t* child = dead >= 0 ? &m_poTable->Get(dead) : nullptr;
    const char* name = child != nullptr ? child->pcName : "";
    WriteLastUnexpectedInfo(child != nullptr ? child->nProcessId : 0, status, name);
    char acText[kReportSize];
    snprintf(acText, sizeof(acText), "(%s) %d\n", name, status);
    DEBG_Print(eDEBG_ERROR, "%s", acText);
    // The loggers and "/Navi" are waited for without limit: the wheels stop before.
    StopWheels(dead);
    TellLoggers(acText);
    SaveRunData(name);
    FinalizeOthers(dead, status);
    WaitForFinalized(name);
}

void CSupervisor::StopAfterExit(int dead, int status) {
    const char* name = dead >= 0 ? m_poTable->Get(dead).pcName : "";
    StopWheels(dead);
    FinalizeOthers(dead, status);
    WaitForFinalized(name);
}

void CSupervisor::StopWheels(int dead) {
    bool motion = dead >= 0 && IsMotion(m_poTable->Get(dead).pcName);
    for (int i = 0; i < m_poTable->GetCount(); ++i) {
        ChildProcess_t& child = m_poTable->Get(i);
        if (i == dead || !IsMotion(child.pcName))
            continue;
        motion = true;
        if (!child.nEnded && !child.nFinalized) {
            rpcontrol_sendmessage("final", child.pcName);
            child.nFinalized = 1;
        }
    }
    if (motion && HasPort("/DAS"))
        CDataAccessServiceMessage("/App", "/DAS").DasSendWheelVelocity(0, 0);
}

void CSupervisor::SaveRunData(const char* deadName) {
    if (!HasPort("/BlackBox") || std::strcmp(deadName, "/BlackBox") == 0)
        return;
    // A synchronous call is answered only by a running process: a "/Navi" of this node that was
    // never started or has ended would leave the supervisor waiting for ever.
    if (HasPort("/Navi") && std::strcmp(deadName, "/Navi") != 0 && CanAnswer("/Navi"))
        CNavigationServiceMessage("/App", "/Navi").SendMapLogging();
    CBlackBoxServiceMessage("/App", "/BlackBox").WriteStatisticCummulateTime("TOTAL_RUNTIME");
}

bool CSupervisor::CanAnswer(const char* name) {
    const CPortMap* portMap = CPortMap::GetInstance();
    const char* node = portMap->GetServiceNode(name);
    const char* local = portMap->GetLocalNodeName();
    // A service of another node is run by that node's supervisor.
    if (node != nullptr && local != nullptr && std::strcmp(node, local) != 0)
        return true;
    for (int i = 0; i < m_poTable->GetCount(); ++i) {
        if (std::strcmp(m_poTable->Get(i).pcName, name) == 0 && !m_poTable->Get(i).nEnded)
            return true;
    }
    return false;
}

void CSupervisor::FinalizeOthers(int dead, int status) {
    for (int i = 0; i < m_poTable->GetCount(); ++i) {
        ChildProcess_t& child = m_poTable->Get(i);
        if (i == dead) {
            Report("cleanerd : (%s) Unexpected closed (%d)\n", child.pcName, status);
        } else if (IsLeftRunning(child.pcName)) {
            Report("cleanerd : (%s) ignored killing\n", child.pcName);
        } else if (!child.nEnded && !child.nFinalized) {
            rpcontrol_sendmessage("final", child.pcName);
            child.nFinalized = 1;
        }
    }
}

void CSupervisor::WaitForFinalized(const char* deadName) {
    if (IsVoiceService(deadName))
        return;
    CPIDTable* table = m_poTable;
    WaitForChildren([table] {
        for (int i = 0; i < table->GetCount(); ++i) {
            if (table->Get(i).nFinalized && !table->Get(i).nEnded)
                return false;
        }
        return true;
    });
}

void CSupervisor::Report(const char* format, ...) {
    char acText[kReportSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(acText, sizeof(acText), format, arguments);
    va_end(arguments);
    DEBG_Print(eDEBG_ERROR, "%s", acText);
    TellLoggers(acText);
}

void CSupervisor::TellLoggers(const char* text) {
    SendTextToLogger(&m_oLoggerVision, "%s", text);
    SendTextToLogger(&m_oLoggerPc, "%s", text);
}
