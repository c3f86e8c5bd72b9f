#pragma once
// For the tests: files in the test's own temporary root (the sandbox's CLEANER_ROOT), written and
// read as raw bytes, and outside programs run on them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/nstring.h"
#include "testing/temp_folder.h"

// A string of any bytes, zero bytes included.
inline NString N(std::string const& s) {
    return NString(s.data(), static_cast<unsigned int>(s.size()));
}

// The sandbox's root for the test, or else a folder of the process's own that goes at its end.
inline std::string ScratchDir() {
    static const test_support::CTempFolder s_oFolder("recognizer_test");
    const char* pcRoot = std::getenv("CLEANER_ROOT");
    return pcRoot != nullptr && *pcRoot != '\0' ? std::string(pcRoot) : s_oFolder.Path();
}

inline std::string ScratchPath(std::string const& sName) {
    return ScratchDir() + "/" + sName;
}

// A file in the scratch folder that goes when the test ends.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(std::string const& sName) : path(ScratchPath(sName)) {}
    ~ScratchFile() { std::remove(path.c_str()); }
    ScratchFile(ScratchFile const&) = delete;
    ScratchFile& operator=(ScratchFile const&) = delete;
    NString name() const { return NString(path.c_str()); }
};

inline void WriteBytes(std::string const& sPath, std::string const& sBytes) {
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << sPath;
    ASSERT_EQ(std::fwrite(sBytes.data(), 1, sBytes.size(), pFile), sBytes.size());
    ASSERT_EQ(std::fclose(pFile), 0);
}

inline std::string ReadBytes(std::string const& sPath) {
    std::string sBytes;
    FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (pFile == nullptr)
        return "<missing>";
    char acBuffer[65536];
    size_t n;
    while ((n = std::fread(acBuffer, 1, sizeof(acBuffer), pFile)) > 0)
        sBytes.append(acBuffer, n);
    std::fclose(pFile);
    return sBytes;
}

// Runs a program without a shell; returns its exit status (-1 when it did not end normally).
inline int RunProgram(std::vector<std::string> const& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string const& s : arguments)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Runs a program without a shell and gathers what it prints on standard output.
inline std::string ProgramOutput(std::vector<std::string> const& arguments, int& nStatus) {
    int anPipe[2];
    if (pipe(anPipe) != 0)
        return "<no pipe>";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(anPipe[1], 1);
        close(anPipe[0]);
        close(anPipe[1]);
        std::vector<char*> argv;
        for (std::string const& s : arguments)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(anPipe[1]);
    std::string sOutput;
    char acBuffer[4096];
    ssize_t n;
    while ((n = read(anPipe[0], acBuffer, sizeof(acBuffer))) > 0)
        sOutput.append(acBuffer, static_cast<size_t>(n));
    close(anPipe[0]);
    int nWait = 0;
    waitpid(pid, &nWait, 0);
    nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    return sOutput;
}

// Bytes 0 to 255 over and over, so every value (the zero byte included) appears.
inline std::string AllByteValues(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}
