/*
 * Turns object names into the names the system uses and manages shared-memory objects from
 * creation to unmapping. Creation goes through IPC_CreateFresh, which calls back into the shm_open
 * and shm_unlink lambdas given here; the new object is then sized and mapped. Opening skips that
 * path and accepts only an object that already has a usable size. Both fill an IpcMapping_t only
 * on success, and the caller hands it back to IPC_CloseMapping.
 */
#include "ipc/named_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "osal/debug.h"
#include "osal/host.h"

namespace {

const IpcKind_t kSegment = {"shm_open", "shm_unlink", nullptr, nullptr, nullptr, nullptr, eHOST_IPC_SEGMENT};

}  // namespace

bool IPC_ComposeName(const char* name, const char* suffix, char (&buffer)[IPC_NAME_SIZE]) {
    if (name == nullptr)
        return false;
    // snprintf returns the length the full text needs, without the terminator, so 127 characters
    // still fit and 128 are refused instead of being used cut short.
    const int written = snprintf(buffer, sizeof(buffer), "%s%s", name, suffix);
    return written >= 0 && written < IPC_NAME_SIZE;
}

bool IPC_SystemName(const char* name, char (&buffer)[IPC_NAME_SIZE]) {
    return name != nullptr && HOST_IpcName(name, buffer, IPC_NAME_SIZE) != nullptr;
}

void IPC_ReportCall(const char* function, int line, const char* call) {
    fprintf(stderr, "%s, %d:%s\n", function, line, call);
}

void IPC_ReportNote(const char* note) {
    if (note != nullptr)
        DEBG_Print(eDEBG_INFO, "%s", note);
}

void IPC_ReportFailure(const IpcKind_t& kind, const char* systemName, int error) {
    if (kind.m_pcFailFormat != nullptr)
        DEBG_Print(eDEBG_INFO, kind.m_pcFailFormat, systemName, strerror(error));
}

bool IPC_CreateMapping(const char* systemName, std::size_t size, bool reportSize, const char* function,
                       int line, IpcMapping_t* mapping) {
    int descriptor = -1;
    if (!IPC_CreateFresh(
            kSegment, systemName, function, line,
            [&] {
                // This may run twice, and descriptor then holds the result of the second call.
                // O_EXCL makes an existing object fail with EEXIST, the one error after which
                // IPC_CreateFresh removes and retries.
                descriptor = shm_open(systemName, O_RDWR | O_CREAT | O_EXCL, 0644);
                return descriptor >= 0;
            },
            [&] { return shm_unlink(systemName) == 0; })) {
        return false;
    }
    if (reportSize)
        DEBG_Print(eDEBG_INFO, "ftruncate %d %d\n", descriptor, static_cast<int>(size));
    const char* failedCall = nullptr;
    void* address = MAP_FAILED;
    if (ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
        failedCall = "ftruncate";
    } else {
        address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
        if (address == MAP_FAILED)
            failedCall = "mmap";
    }
    if (failedCall != nullptr) {
        IPC_ReportCall(function, line, failedCall);
        close(descriptor);
        // The name goes too, so that a failed creation leaves no half-made object for others to
        // open.
        shm_unlink(systemName);
        return false;
    }
    *mapping = {descriptor, address, size};
    return true;
}

bool IPC_OpenMapping(const char* systemName, std::size_t minimumSize, IpcMapping_t* mapping) {
    const int descriptor = shm_open(systemName, O_RDWR, 0);
    if (descriptor < 0)
        return false;
    struct stat status;
    // An object still being sized by its creator (or a foreign one) would fault on access.
    if (fstat(descriptor, &status) != 0 || status.st_size <= 0 ||
        static_cast<std::size_t>(status.st_size) < minimumSize) {
        close(descriptor);
        return false;
    }
    // The mapping covers the object's real size, not minimumSize, so SHRM_Open can tell its caller
    // what the creator asked for.
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (address == MAP_FAILED) {
        close(descriptor);
        return false;
    }
    *mapping = {descriptor, address, size};
    return true;
}

void IPC_CloseMapping(IpcMapping_t* mapping) {
    // Only this process's view ends here; the name and the contents stay until the object is
    // unlinked.
    munmap(mapping->m_pvAddress, mapping->m_nSize);
    close(mapping->m_nDescriptor);
    *mapping = {-1, nullptr, 0};
}
