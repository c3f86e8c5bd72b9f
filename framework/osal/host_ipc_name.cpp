#include <cstdlib>
#include <cstring>
#include <string>

#include "osal/host.h"

namespace {

#if !CLEANER_TARGET_BUILD
// CLEANER_IPC_PREFIX without its leading slashes; empty when unset. Read at the process's first
// name, which on this machine the clock's first reading makes (it looks for the run's lockstep
// object): a process that joins a run later takes the run's prefix before it reads the clock.
const std::string& IpcPrefix() {
    static const std::string prefix = [] {
        const char* pc = std::getenv("CLEANER_IPC_PREFIX");
        if (pc == nullptr)
            return std::string();
        while (*pc == '/')
            ++pc;
        return std::string(pc);
    }();
    return prefix;
}
#endif

}  // namespace

const char* HOST_IpcName(const char* name, char* buffer, int size) {
    if (name == nullptr || buffer == nullptr || size <= 0)
        return nullptr;
    std::string result(name);
#if !CLEANER_TARGET_BUILD
    if (!IpcPrefix().empty()) {
        const char* pcName = name;
        while (*pcName == '/')
            ++pcName;
        result = "/" + IpcPrefix() + pcName;
    }
#endif
    if (result.size() + 1 > static_cast<std::size_t>(size))
        return nullptr;
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return buffer;
}
