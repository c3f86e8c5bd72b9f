#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cleanerd/pid_table.h"
#include "cleanerd/port_map_loader.h"
#include "cleanerd/supervisor.h"
#include "cleanerd/supervisor_main.h"
#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "osal/debug.h"
#include "osal/file.h"
#include "osal/host.h"
#include "osal/task.h"
#include "registry/class_entry.h"
#include "service/service_activation.h"

namespace {

const char kDebugSwitchFile[] = "/usr/tmp/debug";
constexpr int kBrokerPauseMs = 1000;

// The service process: named after its service, it runs the service until it is finalized;
// status 1 when it could not initialise, which the supervisor answers with the stop sequence.
// _exit: the supervisor's static objects are not the child's to destroy.
[[noreturn]] void RunServiceProcess(char* name, char* programName, size_t programLength, char* text,
                                    CPIDTable* table) {
    // An interrupt ends a service as it always did; only the supervisor stops the node on one.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // Process lists show the service: the command line and the process name.
    strncpy(programName, name, programLength);
    prctl(PR_SET_NAME, name, 0, 0, 0);
    const int result = rprun(1, &name, CPortMap::GetInstance());
    DeletePortMap();
    delete[] text;
    delete table;
    fflush(nullptr);
    _exit(result == 0 ? 0 : 1);
}

// A name this node can run: a service of the port map, of this node, whose class this program
// holds (or the brokers). Says what is wrong otherwise.
bool CanRun(const char* name, const char* file) {
    if (IsBrokerName(name))
        return true;
    CPortMap* portMap = CPortMap::GetInstance();
    if (portMap->GetServiceId(name) == 0) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : Service(%s) is not in %s.\n", name, file);
        return false;
    }
    const char* node = portMap->GetServiceNode(name);
    const char* local = portMap->GetLocalNodeName();
    if (node == nullptr || local == nullptr || std::strcmp(node, local) != 0) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : Service(%s) runs on node %s, not on %s.\n", name,
                        node != nullptr ? node : "(none)", local != nullptr ? local : "(none)");
        return false;
    }
    const char* className = portMap->GetServiceClassName(name);
    if (className == nullptr || !CClassEntry::HasClass(className)) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : Service(%s): this program has no class %s.\n", name,
                        className != nullptr ? className : "(none)");
        return false;
    }
    // Its built-in values would stand in for the file's without a word: a robot that seems to
    // work but does not (no wheel speeds, an initialisation that waits for services not there).
    const CParameterList* parameters = portMap->GetServiceParameterList(name);
    if (parameters != nullptr && parameters->GetUnreadableFile() != nullptr) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : Service(%s): its parameter file %s does not parse.\n", name,
                        parameters->GetUnreadableFile());
        return false;
    }
    return true;
}

// A folder, or a link to one, at that robot path.
bool IsFolder(const char* robotPath) {
    char acPath[PATH_MAX];
    struct stat info;
    return HOST_ResolvePath(robotPath, acPath, sizeof(acPath)) != nullptr && stat(acPath, &info) == 0 &&
           S_ISDIR(info.st_mode);
}

void OnInterrupt(int signal) {
    CSupervisor::Interrupt(signal);
}

// SIGINT and SIGTERM stop the node instead of leaving its services behind; installed before the
// first fork, each service process puts back the default.
void CatchInterrupts() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the supervisor's wait must come back
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int StartForm(int argc, char** argv, char* text, XMLNode root) {
    if (FILE_Control_GetAttributes(kDebugSwitchFile) == eFILE_ATTR_REGULAR)
        DEBG_SetLevel(eDEBG_INFO);
    if (!IsFolder(argv[3])) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : parameter folder %s does not exist.\n", argv[3]);
        delete[] text;
        return 1;
    }
    CPIDTable* table = new (std::nothrow) CPIDTable(argc - 4);
    if (table == nullptr) {
        perror("cleanerd : memory allocation fail\n");
        exit(1);
    }
    SetServiceIncludePath(argv[3]);
    if (BuildPortMap(root, argv[1], argv[2]) != 0) {
        delete table;
        delete[] text;
        return 1;
    }
    // Every name is checked before anything starts: a node runs all its services or none.
    bool runnable = true;
    for (int i = 4; i < argc; ++i)
        runnable = CanRun(argv[i], argv[2]) && runnable;
    if (!runnable) {
        DeletePortMap();
        delete table;
        delete[] text;
        return 1;
    }
    CatchInterrupts();
    CPortMap* portMap = CPortMap::GetInstance();
    const size_t programLength = strlen(argv[0]);
    int collector = -1;
    for (int i = 4; i < argc; ++i) {
        const bool broker = IsBrokerName(argv[i]);
        if (broker)
            PrintPortMapLists(portMap);
        // Nothing buffered may be printed a second time by the child.
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            DEBG_PrintError(eDEBG_ERROR, "cleanerd (%s): fork failed\n\n", argv[i]);
            exit(1);
        }
        if (pid == 0)
            RunServiceProcess(argv[i], argv[0], programLength, text, table);
        const int index = table->Add(pid, argv[i]);
        if (strncmp(argv[i], "/collector", 10) == 0)
            collector = index;
        if (broker)
            TASK_Delay(kBrokerPauseMs, 0);
    }

    int status = 0;
    int interrupt = 0;
    {
        CSupervisor supervisor(table, collector);
        table->Print();
        status = supervisor.Supervise();
        if (CSupervisor::InterruptSignal() == 0)
            supervisor.FinalizeCollector();
        interrupt = CSupervisor::InterruptSignal();
        if (interrupt != 0)
            supervisor.EndAfterInterrupt();
    }
    DeletePortMap();
    delete[] text;
    HOST_RunCommand("log_end.sh");
    int result = 0;
    if (interrupt != 0) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : stopped by signal %d\n", interrupt);
        result = 128 + interrupt;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : exit to open %s\n", argv[2]);
        result = -1;
    } else {
        DEBG_Print(eDEBG_ERROR, "cleanerd : exit\n");
        HOST_RunCommand("poweroff");
    }
    delete table;
    return result;
}
