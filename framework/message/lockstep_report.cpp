/*
 * Formats the caller's reason, cut at 255 characters, lets HOST_LockstepDescribe write out the
 * state of the turns with service names from the port map, and prints both as one error line.
 */
#include "message/lockstep_report.h"

#include <cstdarg>
#include <cstdio>

#include "config/port_map.h"
#include "osal/debug.h"
#include "osal/host_lockstep.h"

namespace {

const char* ServiceName(int service) {
    return CPortMap::GetInstance()->GetServiceName(service);
}

}  // namespace

void LOCKSTEP_Report(const char* format, ...) {
    char acReason[256];
    va_list values;
    va_start(values, format);
    vsnprintf(acReason, sizeof(acReason), format, values);
    va_end(values);
    char acTurns[2048];
    HOST_LockstepDescribe(acTurns, sizeof(acTurns), ServiceName);
    DEBG_Print(eDEBG_ERROR, "lockstep: %s; %s\n", acReason, acTurns);
}
