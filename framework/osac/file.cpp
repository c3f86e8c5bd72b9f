/*
 * Keeps one FILE_ handle per object and forwards reads, writes and seeks to it;
 * FILE_INVALID_HANDLE marks the closed state.
 */
#include "osac/file.h"

namespace OSAC {

int CFile::Open(const char* path, int mode) {
    m_hFile = FILE_Open(path, mode);
    if (m_hFile < 0) {
        // Every negative result becomes the one value that Close() tests for.
        m_hFile = FILE_INVALID_HANDLE;
        return -1;
    }
    return 0;
}

int CFile::Read(void* buffer, int length) {
    return FILE_Read(m_hFile, buffer, length);
}

int CFile::Write(const void* data, int length) {
    return FILE_Write(m_hFile, data, length);
}

int CFile::Seek(int offset, int origin) {
    return FILE_Seek(m_hFile, offset, origin);
}

int CFile::Tell() {
    return FILE_Tell(m_hFile);
}

int CFile::Flush() {
    return FILE_Flush(m_hFile);
}

int CFile::Close() {
    if (m_hFile == FILE_INVALID_HANDLE) {
        return -1;
    }
    int result = FILE_Close(m_hFile);
    // A failed close keeps the handle, so the object still counts as open.
    if (result == 0) {
        m_hFile = FILE_INVALID_HANDLE;
    }
    return result;
}

}  // namespace OSAC
