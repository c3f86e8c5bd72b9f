/*
 * Turns the command line into one of two actions on the services of an XML configuration: running
 * them inside this process, or passing a command to rpcontrol. verdosmain reads the configuration
 * text, owns it and frees it after cleanerd returns. cleanerd parses it, and the port map is built
 * before any service or command uses it; except after "initial", it is deleted again once they are
 * done.
 */
#include <cstdio>
#include <cstring>

#include "cleanerd/port_map_loader.h"
#include "cleanerd/rpcontrol.h"
#include "cleanerd/supervisor_main.h"
#include "config/parameter_files.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "osal/debug.h"
#include "service/service_activation.h"

namespace {

constexpr size_t kCommandCompare = 256;

// Every named service as a thread of this process, without fork and without supervision.
int RunSingleProcess(int argc, char** argv, XMLNode root) {
    SetServiceIncludePath(argv[3]);
    DEBG_Print(eDEBG_INFO, "cleanerd:MakePortMap opened.\n");
    if (BuildPortMap(root, argv[1], argv[2]) != 0)
        return -1;
    CPortMap* portMap = CPortMap::GetInstance();
    if (IsBrokerName(argv[4]))
        PrintPortMapLists(portMap);
    // Argument 4 becomes the first entry of the list handed over. The map is deleted only after
    // this returns, since the call works on it.
    rprun(argc - 4, argv + 4, portMap);
    DeletePortMap();
    return 0;
}

}  // namespace

int cleanerd(int argc, char** argv, const char* text) {
    if (argc < 5 || text == nullptr)
        return -1;
    XMLNode root;
    if (!ParseConfigText(text, &root)) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd: XML Parser Error.\n");
        return -1;
    }
    const bool optionFirst = argv[3][0] == '-';
    if (!optionFirst && argv[4][0] != '-')
        return RunSingleProcess(argc, argv, root);
    // The command is argument 3, or argument 4 when only that one is an option.
    const char* command = optionFirst ? argv[3] + 1 : argv[4] + 1;
    // With "-x" as argument 3, the names start at argument 4; with a folder as argument 3 and "-x"
    // as argument 4, they start at argument 5. Six arguments in all thus give two names or one,
    // and the count may be 0.
    char** names = optionFirst ? argv + 4 : argv + 5;
    const int count = optionFirst ? argc - 4 : argc - 5;
    // The limit is longer than the word, so the ending zero is compared too and "initials" does
    // not match.
    if (std::strncmp(command, "initial", kCommandCompare) == 0) {
        // The local mailboxes stay in place for the services started later.
        DEBG_Print(eDEBG_INFO, "cleanerd:InitialPortMap initialized.\n");
        return BuildPortMap(root, argv[1], argv[2]);
    }
    if (BuildPortMap(root, argv[1], argv[2]) != 0)
        return -1;
    const int result = rpcontrol(command, count, names, CPortMap::GetInstance());
    DeletePortMap();
    return result;
}

int verdosmain(int argc, char** argv) {
    if (argc < 5) {
        printf("cleanerd usage: cleanerd /node config_file service_config_folder /services.\n");
        return -1;
    }
    int read = 0;
    char* text = ReadConfigText(argv[2], &read);
    if (read != eCONFIG_TEXT_READ) {
        printf(read == eCONFIG_TEXT_NOT_OPENED ? "cleanerd error: config open file.\n"
               : read == eCONFIG_TEXT_EMPTY    ? "cleanerd error: config file is wrong.\n"
                                               : "cleanerd error: memory allocation fail.\n");
        // Deleting a null pointer does nothing, so this holds for a read that returned no text as
        // well.
        delete[] text;
        return -1;
    }
    const int result = cleanerd(argc, argv, text);
    delete[] text;
    return result;
}
