/*
 * Appends single lines to a log file whose folders it creates on opening, holding one file handle
 * that Open replaces and Close or the destructor gives up.
 */
#include "outside/sim_log_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kLineSize = 1024;

// Creates every folder on the way to the file; the ones that exist are left alone.
void MakeFolders(const std::string& robotPath) {
    // The search starts at 1 to skip the root slash: "/usr/data/log/a.log" makes "/usr",
    // "/usr/data" and "/usr/data/log", parents first.
    for (std::size_t slash = robotPath.find('/', 1); slash != std::string::npos;
         slash = robotPath.find('/', slash + 1)) {
        FILE_Control_MakeDirectory(robotPath.substr(0, slash).c_str());
    }
}

}  // namespace

CSimLogFile::~CSimLogFile() {
    Close();
}

// "/logger_pc" gives "logger_pc.log" and "//a/b" gives "a_b.log"; a null name or one of slashes
// alone gives "unnamed.log".
std::string CSimLogFile::PathForService(const char* serviceName) {
    std::string name = serviceName != nullptr ? serviceName : "";
    const std::size_t first = name.find_first_not_of('/');
    name = first == std::string::npos ? std::string() : name.substr(first);
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return "/usr/data/log/" + (name.empty() ? std::string("unnamed") : name) + ".log";
}

int CSimLogFile::Open(const std::string& robotPath) {
    Close();
    MakeFolders(robotPath);
    m_hFile = FILE_Open(robotPath.c_str(), eFILE_WRITE | eFILE_CREATE);
    if (m_hFile == FILE_INVALID_HANDLE)
        return -1;
    // Moves behind the lines already there, so that opening an existing log adds to it.
    FILE_Seek(m_hFile, 0, eFILE_SEEK_END);
    return 0;
}

void CSimLogFile::Close() {
    if (m_hFile != FILE_INVALID_HANDLE) {
        FILE_Close(m_hFile);
        m_hFile = FILE_INVALID_HANDLE;
    }
}

int CSimLogFile::WriteLine(const char* format, ...) {
    if (m_hFile == FILE_INVALID_HANDLE)
        return -1;
    char acLine[kLineSize];
    va_list arguments;
    va_start(arguments, format);
    const int formatted = vsnprintf(acLine, sizeof(acLine) - 1, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text would have had, so it is cut here: 2000
    // characters become 1022, and the newline then takes the place of the closing zero, 1023 bytes
    // in all. A format error leaves an empty line.
    int length = formatted < 0 ? 0 : (formatted < kLineSize - 2 ? formatted : kLineSize - 2);
    for (int i = 0; i < length; ++i) {
        if (acLine[i] == '\n' || acLine[i] == '\r')
            acLine[i] = ' ';
    }
    acLine[length++] = '\n';
    // One write per line: a reader never sees half a line of a finished call.
    return FILE_Write(m_hFile, acLine, length);
}
