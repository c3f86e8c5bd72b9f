#pragma once
// Shared by the named-object layers (SHRM_, SEMA_, MUTX_, MSGQ_, MAIL_, EVTF_): object names,
// exclusive creation over left-overs of an earlier run, and the shared-memory mappings.
#include <cerrno>
#include <cstddef>

#include "osal/host.h"
#include "osal/osal_types.h"

// Room for an object name with its suffix ("_smmu") and the host's IPC prefix.
constexpr int IPC_NAME_SIZE = 128;

// Failure results of the layers, under the names their assertion texts use.
constexpr OSAL_HANDLE SEMA_FAILURE = OSAL_INVALID_HANDLE;
constexpr OSAL_HANDLE SHRM_FAILURE = OSAL_INVALID_HANDLE;

// The record behind a handle; null for the invalid handles 0 and -1.
template <typename T>
T* IPC_Record(OSAL_HANDLE handle) {
    return (handle == 0 || handle == OSAL_INVALID_HANDLE) ? nullptr : reinterpret_cast<T*>(handle);
}

// name + suffix, the name of one part of a compound object; false when it does not fit or
// name is null. The result is a robot name: the layer that creates the part prefixes it.
bool IPC_ComposeName(const char* name, const char* suffix, char (&buffer)[IPC_NAME_SIZE]);

// The name the system knows the object by (host prefix applied); false when it does not fit
// or name is null.
bool IPC_SystemName(const char* name, char (&buffer)[IPC_NAME_SIZE]);

// "<function>, <line>:<call>\n" to standard error: a system call of a creation failed.
void IPC_ReportCall(const char* function, int line, const char* call);

// How one kind of object is named in the failure reports of its creation.
struct IpcKind_t {
    const char* m_pcCreateCall;  // "shm_open"
    const char* m_pcRemoveCall;  // "shm_unlink"
    // Optional info-level notes (message queues): first failure ("%s - %s": name, error text),
    // before removing a left-over, after a failed removal, after a failed second creation.
    const char* m_pcFailFormat;
    const char* m_pcStaleNote;
    const char* m_pcRemoveFailNote;
    const char* m_pcRecreateFailNote;
    eHostIpcKind m_eKind;  // how the object is noted for its removal at the program's end
};

void IPC_ReportNote(const char* note);
void IPC_ReportFailure(const IpcKind_t& kind, const char* systemName, int error);

// Creates an object exclusively. An object of the same name left over from an earlier run is
// removed by name and the creation tried once more, so a creator always gets a fresh object.
// `create()` returns true on success and leaves errno set on failure; `remove()` returns true
// when the left-over is gone.
template <typename Create, typename Remove>
bool IPC_CreateFresh(const IpcKind_t& kind, const char* systemName, const char* function, int line,
                     Create create, Remove remove) {
    if (create()) {
        HOST_RecordIpcObject(kind.m_eKind, systemName);
        return true;
    }
    IPC_ReportFailure(kind, systemName, errno);
    if (errno != EEXIST) {
        IPC_ReportCall(function, line, kind.m_pcCreateCall);
        return false;
    }
    IPC_ReportNote(kind.m_pcStaleNote);
    if (!remove()) {
        IPC_ReportCall(function, line, kind.m_pcRemoveCall);
        IPC_ReportNote(kind.m_pcRemoveFailNote);
        return false;
    }
    if (create()) {
        HOST_RecordIpcObject(kind.m_eKind, systemName);
        return true;
    }
    IPC_ReportCall(function, line, kind.m_pcCreateCall);
    IPC_ReportNote(kind.m_pcRecreateFailNote);
    return false;
}

// A shared-memory object mapped read-write into this process.
struct IpcMapping_t {
    int m_nDescriptor;
    void* m_pvAddress;
    std::size_t m_nSize;
};

// Creates the object `systemName` fresh (IPC_CreateFresh), sizes it to `size` zero bytes and
// maps it. On a failure after the creation the object is removed again. `reportSize` prints
// "ftruncate <descriptor> <size>" at level info first (mutex segments).
bool IPC_CreateMapping(const char* systemName, std::size_t size, bool reportSize, const char* function,
                       int line, IpcMapping_t* mapping);
// Opens an existing object and maps all of it; fails when it is smaller than `minimumSize`.
bool IPC_OpenMapping(const char* systemName, std::size_t minimumSize, IpcMapping_t* mapping);
void IPC_CloseMapping(IpcMapping_t* mapping);
