#pragma once
// The log file of a stand-in for an outside service, under the root: one line per call, written
// at once, so that an engineer or a test sees every line as soon as the stand-in has handled it.
#include <string>

#include "osal/file.h"

class CSimLogFile {
public:
    CSimLogFile() = default;
    ~CSimLogFile();
    CSimLogFile(const CSimLogFile&) = delete;
    CSimLogFile& operator=(const CSimLogFile&) = delete;

    // "/usr/data/log/" + the service name without its leading "/" (further "/" become "_") + ".log".
    static std::string PathForService(const char* serviceName);

    // Opens the robot path for appending, creating the file and its folders; 0, or -1.
    int Open(const std::string& robotPath);
    void Close();
    // Appends the formatted text as one line; a newline inside the text becomes a space. The
    // number of bytes written, or -1 when the file is not open.
    int WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    FILE_HANDLE m_hFile = FILE_INVALID_HANDLE;
};
