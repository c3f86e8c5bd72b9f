#include "cleanerd/supervisor_main.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "osal/debug.h"
#include "cleanerd/port_map_loader.h"

int SupervisorMain(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    // One line at a time: the pid table and the reports reach a log or a pipe as they happen.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 5) {
        DEBG_Print(eDEBG_ERROR, "cleanerd usage #1 : cleanerd /node config_file sub_config_dir /services.\n");
        DEBG_Print(
            eDEBG_ERROR,
            "cleanerd usage #2 : cleanerd /node config_file -(start, stop, reset, final) /services.\n");
        return -1;
    }
    int result = 0;
    char* text = ReadConfigText(argv[2], &result);
    if (text == nullptr) {
        DEBG_Print(eDEBG_ERROR, "cleanerd : Don't open %s\n", argv[2]);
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
        DEBG_Print(eDEBG_ERROR, "cleanerd: XML Parser Error.\n");
        delete[] text;
        return -1;
    }
    if (powerOff) {
        result = PowerOffForm(argv, root);
        delete[] text;
        return result;
    }
    return StartForm(argc, argv, text, root);
}
