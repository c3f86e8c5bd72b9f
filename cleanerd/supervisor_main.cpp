#include "cleanerd/supervisor_main.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "cleanerd/port_map_loader.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "registry/class_entry.h"

namespace {

const char kUsage[] =
    "usage: cleanerd /node portmap.xml parameter_folder /services...\n"
    "           start form: forks one process per service of the node and supervises them\n"
    "       cleanerd /node portmap.xml -command /services...\n"
    "           control form: sends a command to running services; commands: start, stop,\n"
    "           reset, final, debg_info, debg_warn, debg_spot, debg_erro, debg_none; a service\n"
    "           may be \"broker\" (every broker instance of the node) or \"-all\" (every service)\n"
    "       cleanerd /node portmap.xml -initial /services...\n"
    "           opens the node's mailboxes and leaves them in place for services started later\n"
    "       cleanerd /node portmap.xml -poweroff delay_ms\n"
    "           asks the watchdog for a reset after 1000 to 15000 ms and powers off\n"
    "       cleanerd --list-classes\n"
    "           prints the classes this program can create by name (services, ports, links),\n"
    "           one a line\n"
    "       cleanerd --help | -h\n"
    "           prints this text\n";

bool IsOption(const char* argument, const char* option) {
    return argument != nullptr && std::strcmp(argument, option) == 0;
}

// "-initial" leaves the mailboxes it made for the services started later; every other form
// removes what it made of named objects when it ends.
bool KeepsItsObjects(int argc, char** argv) {
    return IsOption(argv[3], "-initial") || (argv[3][0] != '-' && argc > 4 && IsOption(argv[4], "-initial"));
}

int RunForm(int argc, char** argv) {
    int result = 0;
    char* text = ReadConfigText(argv[2], &result);
    if (text == nullptr) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : Don't open %s\n", argv[2]);
        return -1;
    }
    const bool powerOff = std::strcmp(argv[3], "-poweroff") == 0;
    if (argv[3][0] == '-' && !powerOff) {
        result = cleanerd(argc, argv, text);
        delete[] text;
        return result;
    }
    XMLNode root;
    if (!ParseConfigText(text, &root)) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd: XML Parser Error.\n");
        delete[] text;
        return -1;
    }
    if (powerOff) {
        result = PowerOffForm(argc, argv, root);
        delete[] text;
        return result;
    }
    return StartForm(argc, argv, text, root);
}

}  // namespace

int SupervisorMain(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    // One line at a time: the pid table and the reports reach a log or a pipe as they happen.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 2 && (IsOption(argv[1], "--help") || IsOption(argv[1], "-h"))) {
        fputs(kUsage, stdout);
        return 0;
    }
    // What the registry holds, not what the symbol table suggests: the one list a start script
    // can trust to name every class the port map may ask for.
    if (argc == 2 && IsOption(argv[1], "--list-classes")) {
        CClassEntry::ForEachClass([](const char* name, void*) { std::printf("%s\n", name); }, nullptr);
        return 0;
    }
    if (argc < 5) {
        DEBG_PrintError(eDEBG_ERROR,
                        "cleanerd usage #1 : cleanerd /node config_file sub_config_dir /services.\n");
        DEBG_PrintError(
            eDEBG_ERROR,
            "cleanerd usage #2 : cleanerd /node config_file -(start, stop, reset, final) /services.\n");
        DEBG_PrintError(eDEBG_ERROR, "%s", kUsage);
        return -1;
    }
    const bool keep = KeepsItsObjects(argc, argv);
    HOST_MakeImageFolders();
    if (!keep)
        HOST_BeginIpcRecord();
    const int result = RunForm(argc, argv);
    // Only the supervisor and the forms come back here; a service process ends in its own way.
    if (!keep)
        HOST_RemoveRecordedIpc();
    return result;
}
