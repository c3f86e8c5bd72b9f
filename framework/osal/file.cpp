/*
 * Opens, reads, writes, copies, removes and lists files named by robot paths, which HostPath turns
 * into host paths before any system call. Handles are plain file descriptors, checked against
 * FILE_INVALID_HANDLE before use. A listing keeps its state in the caller's FILE_FIND_T: a
 * successful FILE_Find_Start opens the directory and gives the first entry, FILE_Find_Next gives
 * the following ones, and FILE_Find_End must close it.
 */
#include "osal/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "osal/host.h"

namespace {

// Room for a robot path resolved under the root.
struct HostPath {
    // A null robot path is never passed on to HOST_ResolvePath. Users of this type test pc for
    // null first and report failure.
    explicit HostPath(const char* robotPath)
        : pc(robotPath != nullptr ? HOST_ResolvePath(robotPath, ac, sizeof(ac)) : nullptr) {}
    char ac[PATH_MAX];
    const char* pc;
};

// The low four bits of mode hold the access; a value other than the two named here opens for
// reading only.
int AccessFlags(int mode) {
    switch (mode & 0xF) {
        case eFILE_WRITE:
            return O_WRONLY;
        case eFILE_READWRITE:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

// The listing's next directory or regular file; links, devices and the like are passed over.
int NextEntry(FILE_FIND_T* find, FILE_ENTRY_T* entry) {
    for (;;) {
        struct dirent* pEntry = readdir(find->pDirectory);
        if (pEntry == nullptr)
            return -1;
        char acRobotPath[PATH_MAX];
        // Plain joining works because FILE_Find_Start made acPath end in a slash. A length of at
        // least the buffer size means the name was cut, and a cut path could name another file.
        if (snprintf(acRobotPath, sizeof(acRobotPath), "%s%s", find->acPath, pEntry->d_name) >=
            static_cast<int>(sizeof(acRobotPath))) {
            return -1;
        }
        const HostPath path(acRobotPath);
        struct stat status;
        // lstat looks at the entry itself, so a link to a file is classed as a link and skipped.
        if (path.pc == nullptr || lstat(path.pc, &status) != 0)
            return -1;
        uint32_t nAttributes;
        if (S_ISDIR(status.st_mode)) {
            nAttributes = eFILE_ATTR_DIRECTORY;
        } else if (S_ISREG(status.st_mode)) {
            nAttributes = eFILE_ATTR_REGULAR;
        } else {
            continue;
        }
        entry->pEntry = pEntry;
        // The name lives in storage owned by the directory stream: copy it before the next call on
        // this listing or before closing it.
        entry->pcName = pEntry->d_name;
        entry->nAttributes = nAttributes;
        entry->nSize = static_cast<uint32_t>(status.st_size);
        return 0;
    }
}

}  // namespace

// Permission bits are given only to a file this call created: an existing file keeps its own,
// and bits are never set through a symbolic link (O_EXCL refuses one, fchmod acts on what we made).
FILE_HANDLE FILE_Open(const char* path, int mode) {
    const HostPath host(path);
    if (host.pc == nullptr)
        return FILE_INVALID_HANDLE;
    const int access = AccessFlags(mode);
    const int creation = mode & 0xF0;
    // Without a creation mode the file must already exist.
    if (creation != eFILE_CREATE && creation != eFILE_CREATE_NEW && creation != eFILE_CREATE_TRUNCATE) {
        return open(host.pc, access);
    }
    const mode_t permissions = (mode & eFILE_EXECUTABLE) ? 0776 : 0666;
    // A few rounds in case another process removes or creates the file between the two opens.
    for (int round = 0; round < 3; ++round) {
        // O_EXCL tells a file made here from one already there. It starts with 0600, and fchmod
        // then sets the final bits, which the process umask does not reduce.
        int fd = open(host.pc, access | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            if (fchmod(fd, permissions) != 0) {
                close(fd);
                return FILE_INVALID_HANDLE;
            }
            return fd;
        }
        // Only an existing file leads to the plain open below, and eFILE_CREATE_NEW treats even
        // that as failure.
        if (errno != EEXIST || creation == eFILE_CREATE_NEW)
            return FILE_INVALID_HANDLE;
        fd = open(host.pc, access | (creation == eFILE_CREATE_TRUNCATE ? O_TRUNC : 0));
        // ENOENT means the file vanished after the exclusive open saw it, so another round tries
        // to create it. Any other error is final.
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    return FILE_INVALID_HANDLE;
}

int FILE_Read(FILE_HANDLE handle, void* buffer, int length) {
    // A negative length would become a huge unsigned count in read.
    if (handle == FILE_INVALID_HANDLE || buffer == nullptr || length < 0)
        return -1;
    return static_cast<int>(read(handle, buffer, length));
}

// Repeats short reads until length bytes have arrived, the file ends or a read fails. The caller
// sees only the count, so a failure on the first read gives 0 just as an empty file does.
int FILE_ReadUpTo(FILE_HANDLE handle, void* buffer, int length) {
    char* pcBuffer = static_cast<char*>(buffer);
    int nDone = 0;
    while (nDone < length) {
        const int nGot = FILE_Read(handle, pcBuffer + nDone, length - nDone);
        if (nGot <= 0)
            break;
        nDone += nGot;
    }
    return nDone;
}

int FILE_Write(FILE_HANDLE handle, const void* buffer, int length) {
    if (handle == FILE_INVALID_HANDLE || buffer == nullptr || length < 0)
        return -1;
    return static_cast<int>(write(handle, buffer, length));
}

// Goes on after a short write; a result below length means that a write failed or made no
// progress.
int FILE_WriteAll(FILE_HANDLE handle, const void* buffer, int length) {
    const char* pcBuffer = static_cast<const char*>(buffer);
    int nDone = 0;
    while (nDone < length) {
        const int nPut = FILE_Write(handle, pcBuffer + nDone, length - nDone);
        if (nPut <= 0)
            break;
        nDone += nPut;
    }
    return nDone;
}

int FILE_Seek(FILE_HANDLE handle, int offset, int origin) {
    if (handle == FILE_INVALID_HANDLE)
        return -1;
    // An origin other than the current position or the end counts from the start.
    const int whence = origin == eFILE_SEEK_CUR ? SEEK_CUR : origin == eFILE_SEEK_END ? SEEK_END : SEEK_SET;
    return static_cast<int>(lseek(handle, offset, whence));
}

// The file's length, not the position: callers take it as the size to read.
int FILE_Tell(FILE_HANDLE handle) {
    if (handle == FILE_INVALID_HANDLE)
        return -1;
    // The position is saved first because the length is found by seeking to the end. The handle
    // must not be used by another thread until it is restored.
    const off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0)
        return -1;
    const off_t end = lseek(handle, 0, SEEK_END);
    if (end < 0 || lseek(handle, position, SEEK_SET) < 0)
        return -1;
    return static_cast<int>(end);
}

// Empties the file: the position returns to the start and the length becomes 0. Seeking first
// keeps the next write from leaving a gap of zero bytes at the front.
int FILE_Flush(FILE_HANDLE handle) {
    if (handle == FILE_INVALID_HANDLE)
        return -1;
    if (lseek(handle, 0, SEEK_SET) < 0)
        return -1;
    return ftruncate(handle, 0);
}

int FILE_Close(FILE_HANDLE handle) {
    if (handle == FILE_INVALID_HANDLE)
        return -1;
    return close(handle);
}

// Tries a hard link first, so on one file system both names share the same data and a later write
// in place through one shows through the other. An existing target makes the link fail and is not
// replaced.
int FILE_Control_Copy(const char* source, const char* target) {
    const HostPath from(source);
    const HostPath to(target);
    if (from.pc == nullptr || to.pc == nullptr)
        return -1;
    if (link(from.pc, to.pc) == 0)
        return 0;
    // Only a target on another file system calls for copying bytes.
    if (errno != EXDEV)
        return -1;

    const int in = open(from.pc, O_RDONLY);
    if (in < 0)
        return -1;
    const int out = open(to.pc, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) {
        close(in);
        return -1;
    }
    int result = 0;
    char acBlock[8192];
    for (;;) {
        const ssize_t got = read(in, acBlock, sizeof(acBlock));
        if (got <= 0) {
            if (got < 0)
                result = -1;
            break;
        }
        // write may take only part of a block, so the rest is offered again. After a failure the
        // condition on result ends the loop before done is used again.
        for (ssize_t done = 0; done < got && result == 0;) {
            const ssize_t put = write(out, acBlock + done, got - done);
            if (put <= 0)
                result = -1;
            done += put;
        }
        if (result != 0)
            break;
    }
    close(in);
    // close can report a delayed write error, so its result counts towards the copy's.
    if (close(out) != 0)
        result = -1;
    return result;
}

int FILE_Control_Remove(const char* path) {
    const HostPath host(path);
    if (host.pc == nullptr)
        return -1;
    return unlink(host.pc);
}

uint32_t FILE_Control_GetAttributes(const char* path) {
    const HostPath host(path);
    struct stat status;
    // A symbolic link is not followed and gives 0, the same as a missing path.
    if (host.pc == nullptr || lstat(host.pc, &status) != 0)
        return 0;
    if (S_ISDIR(status.st_mode))
        return eFILE_ATTR_DIRECTORY;
    if (S_ISREG(status.st_mode))
        return eFILE_ATTR_REGULAR;
    return 0;
}

// 1 only when a directory is already there; a file of that name is a failure.
int FILE_Control_MakeDirectory(const char* path) {
    const HostPath host(path);
    if (host.pc == nullptr)
        return -1;
    if (mkdir(host.pc, 0775) == 0)
        return 0;
    struct stat status;
    // errno is tested before stat can overwrite it. stat follows links, so a link to a directory
    // also counts as already there.
    if (errno == EEXIST && stat(host.pc, &status) == 0 && S_ISDIR(status.st_mode))
        return 1;
    return -1;
}

int FILE_Control_RemoveDirectory(const char* path) {
    const HostPath host(path);
    if (host.pc == nullptr)
        return -1;
    return rmdir(host.pc);
}

int FILE_Find_Start(FILE_FIND_T* find, const char* path, FILE_ENTRY_T* entry) {
    if (find == nullptr || path == nullptr || entry == nullptr)
        return -1;
    // Cleared before the remaining checks so that FILE_Find_End after a later failure returns -1
    // and does not close a stale stream.
    find->pDirectory = nullptr;
    const size_t length = strlen(path);
    if (length >= static_cast<size_t>(FILE_MAX_FIND_PATH))
        return -1;
    memcpy(find->acPath, path, length + 1);
    // "/data" becomes "/data/", ready for a name to be appended. The length test comes first so
    // that an empty path does not read before its start.
    if (length == 0 || path[length - 1] != '/')
        strcat(find->acPath, "/");

    const HostPath host(find->acPath);
    if (host.pc == nullptr)
        return -1;
    find->pDirectory = opendir(host.pc);
    if (find->pDirectory == nullptr)
        return -1;
    if (NextEntry(find, entry) == 0)
        return 0;
    // A start without a first entry closes the directory itself, so the caller has nothing to end.
    closedir(find->pDirectory);
    find->pDirectory = nullptr;
    return -1;
}

int FILE_Find_Next(FILE_FIND_T* find, FILE_ENTRY_T* entry) {
    if (find == nullptr || entry == nullptr || find->pDirectory == nullptr)
        return -1;
    return NextEntry(find, entry);
}

int FILE_Find_End(FILE_FIND_T* find) {
    if (find == nullptr || find->pDirectory == nullptr)
        return -1;
    const int result = closedir(find->pDirectory);
    // Clearing the pointer makes a second FILE_Find_End, or a late FILE_Find_Next, return -1
    // instead of using a closed stream.
    find->pDirectory = nullptr;
    return result;
}
