/*
 * Copies and frees object names through the _MMRY_ allocator.
 */
#include "osac/name_copy.h"

#include <cstring>

#include "osal/debug.h"
#include "osal/memory.h"

namespace OSAC {

char* CopyName(const char* name, const char* what, const char* function, int line) {
    // Counts the terminating zero: "/S" needs 3 bytes.
    std::size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(_MMRY_Alloc(length, 0, function, line));
    if (copy == nullptr) {
        DEBG_AssertFailed(what, function, line);
        return nullptr;
    }
    std::memcpy(copy, name, length);
    return copy;
}

// Taking the pointer by reference clears the caller's own variable, so a repeated call does
// nothing.
void FreeName(char*& name) {
    if (name != nullptr) {
        _MMRY_Free(name, __func__, __LINE__);
        name = nullptr;
    }
}

}  // namespace OSAC
