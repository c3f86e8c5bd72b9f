// vrtool: the recogniser's developer tool. Each sub-command runs one stage of the recogniser
// from the command line; later stages add theirs to the table of vrtool_commands.cpp.
#include <cstdio>

#include "base/nstring.h"
#include "tools/vrtool_commands.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return VrtoolUsage(nullptr);
    VrtoolCommand const* pCommand = VrtoolFind(argv[1]);
    if (pCommand == nullptr)
        return VrtoolUsage(argv[1]);
    try {
        return pCommand->run(argc - 2, argv + 2);
    } catch (NString const& message) {
        std::fprintf(stderr, "vrtool %s: %s\n", pCommand->name, message.pointer());
        return 1;
    }
}
