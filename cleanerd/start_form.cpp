#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "config/parameter_files.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "osal/debug.h"
#include "osal/file.h"
#include "osal/host.h"
#include "osal/task.h"
#include "service/service_activation.h"
#include "cleanerd/pid_table.h"
#include "cleanerd/port_map_loader.h"
#include "cleanerd/supervisor.h"
#include "cleanerd/supervisor_main.h"

namespace {

const char kDebugSwitchFile[] = "/usr/tmp/debug";
constexpr int kBrokerPauseMs = 1000;

// The service process: named after its service, it runs the service until it is finalized.
// _exit: the supervisor's static objects are not the child's to destroy.
[[noreturn]] void RunServiceProcess(char* name, char* programName, size_t programLength, char* text,
                                    CPIDTable* table) {
    // Process lists show the service: the command line and the process name.
    strncpy(programName, name, programLength);
    prctl(PR_SET_NAME, name, 0, 0, 0);
    rprun(1, &name, CPortMap::GetInstance());
    DeletePortMap();
    delete[] text;
    delete table;
    fflush(nullptr);
    _exit(0);
}

// A name the port map does not know starts a process that ends at once: say so.
void ReportUnknownService(const char* name, const char* file) {
    if (!IsBrokerName(name) && CPortMap::GetInstance()->GetServiceId(name) == 0)
        DEBG_Print(eDEBG_ERROR, "cleanerd : Service(%s) is not in %s: its process ends at once.\n", name,
                   file);
}

}  // namespace

int StartForm(int argc, char** argv, char* text, XMLNode root) {
    if (FILE_Control_GetAttributes(kDebugSwitchFile) == eFILE_ATTR_REGULAR)
        DEBG_SetLevel(eDEBG_INFO);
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
    CPortMap* portMap = CPortMap::GetInstance();
    const size_t programLength = strlen(argv[0]);
    int collector = -1;
    for (int i = 4; i < argc; ++i) {
        const bool broker = IsBrokerName(argv[i]);
        if (broker)
            PrintPortMapLists(portMap);
        ReportUnknownService(argv[i], argv[2]);
        // Nothing buffered may be printed a second time by the child.
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            DEBG_Print(eDEBG_ERROR, "cleanerd (%s): fork failed\n\n", argv[i]);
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
    {
        CSupervisor supervisor(table, collector);
        table->Print();
        status = supervisor.Supervise();
        supervisor.FinalizeCollector();
    }
    DeletePortMap();
    delete[] text;
    HOST_RunCommand("log_end.sh");
    int result = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        DEBG_Print(eDEBG_ERROR, "cleanerd : exit to open %s\n", argv[2]);
        result = -1;
    } else {
        DEBG_Print(eDEBG_ERROR, "cleanerd : exit\n");
        HOST_RunCommand("poweroff");
    }
    delete table;
    return result;
}
