#pragma once
// A file over the FILE_ layer. Paths are robot paths. The object does not close the file when
// it goes away: users call Close().
#include "osal/file.h"

namespace OSAC {

class CFile {
public:
    CFile() : m_hFile(FILE_INVALID_HANDLE) {}

    // Mode bits of the FILE_ layer; 0, or -1.
    int Open(const char* path, int mode);
    int Read(void* buffer, int length);
    int Write(const void* data, int length);
    int Seek(int offset, int origin);
    // The file's length, whatever the position.
    int Tell();
    // Empties the file.
    int Flush();
    // The handle becomes invalid once the close succeeded.
    int Close();

    FILE_HANDLE m_hFile;
};

}  // namespace OSAC
