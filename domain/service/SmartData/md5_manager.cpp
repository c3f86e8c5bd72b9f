/*
 * Computes MD5 digests through OpenSSL's EVP interface and uses them both to judge an uploaded
 * file and to guard its installation. A check takes the expected digest out of the companion text,
 * hashes the file in blocks and compares the two strings. The digest it hands out on success is
 * what the installer takes, so the copy is held to the content that passed and not to whatever the
 * source holds later. Nothing is kept in memory between calls; the report file is rewritten by
 * each check that gets as far as comparing.
 */
#include "SmartData/md5_manager.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>

#include "osal/file.h"
#include "osal/host.h"

namespace {

constexpr const char* kReportFile = "/usr/data/md5check.txt";
constexpr int kDigestLength = 32;
// A companion lists digests of a few files: anything larger is not one.
constexpr int kMaxCompanion = 65536;

struct DigestContext {
    DigestContext() : p(EVP_MD_CTX_new()) { EVP_DigestInit_ex(p, EVP_md5(), nullptr); }
    ~DigestContext() { EVP_MD_CTX_free(p); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    void Update(const void* data, int length) { EVP_DigestUpdate(p, data, static_cast<size_t>(length)); }
    // Finalizes the context, so it may be called once and only after the last Update. Each byte
    // gives two digits, 0x0a becoming "0a", so the 16 bytes of an MD5 make the 32 characters of
    // kDigestLength.
    std::string Hex() {
        unsigned char acDigest[EVP_MAX_MD_SIZE];
        unsigned int nLength = 0;
        EVP_DigestFinal_ex(p, acDigest, &nLength);
        std::string hex;
        char acByte[3];
        for (unsigned int i = 0; i < nLength; ++i) {
            snprintf(acByte, sizeof(acByte), "%02x", acDigest[i]);
            hex += acByte;
        }
        return hex;
    }
    EVP_MD_CTX* p;
};

// Stops at the first block that takes the text past the limit, so the result may exceed it by up
// to one block; the caller recognises an oversized file by that excess. The opened flag tells an
// empty file from one that could not be opened.
std::string ReadText(const std::string& path, int limit, bool* opened) {
    std::string text;
    const FILE_HANDLE hFile = FILE_Open(path.c_str(), eFILE_READ);
    *opened = hFile != FILE_INVALID_HANDLE;
    if (!*opened)
        return text;
    char acBlock[4096];
    int nGot = 0;
    while (static_cast<int>(text.size()) <= limit && (nGot = FILE_Read(hFile, acBlock, sizeof(acBlock))) > 0)
        text.append(acBlock, static_cast<size_t>(nGot));
    FILE_Close(hFile);
    return text;
}

bool IsHexDigest(const std::string& text) {
    if (text.size() != kDigestLength)
        return false;
    for (char c : text)
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Lines that are too short or malformed are skipped, and the first line that fits wins when a name
// occurs twice. A last line without a newline counts too.
std::string CMD5Manager::DigestFor(const std::string& companion, const std::string& fileName) {
    size_t nStart = 0;
    while (nStart < companion.size()) {
        size_t nEnd = companion.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = companion.size();
        std::string line = companion.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "<digest>  <path>" (or " *<path>" for a binary-mode line).
        if (line.size() < kDigestLength + 3 || line[kDigestLength] != ' ')
            continue;
        const std::string digest = line.substr(0, kDigestLength);
        // The path starts at offset 34, after the separating space and the mode character. The
        // length test above guarantees at least one character there.
        std::string path = line.substr(kDigestLength + 2);
        const size_t nSlash = path.rfind('/');
        if (nSlash != std::string::npos)
            path = path.substr(nSlash + 1);
        if (IsHexDigest(digest) && path == fileName)
            return Lower(digest);
    }
    return std::string();
}

std::string CMD5Manager::FileDigest(const std::string& path) {
    const FILE_HANDLE hFile = FILE_Open(path.c_str(), eFILE_READ);
    if (hFile == FILE_INVALID_HANDLE)
        return std::string();
    DigestContext oContext;
    char acBlock[8192];
    int nGot = 0;
    while ((nGot = FILE_Read(hFile, acBlock, sizeof(acBlock))) > 0)
        oContext.Update(acBlock, nGot);
    FILE_Close(hFile);
    // A read that ends below zero is an error, and the digest of the part read so far is
    // discarded. An empty file still has a digest, that of no bytes.
    return nGot == 0 ? oContext.Hex() : std::string();
}

int CMD5Manager::CheckMD5File(const char* folder, const char* companion, const char* fileName,
                              std::string* digest) {
    if (folder == nullptr || companion == nullptr || fileName == nullptr)
        return CHECK_FAILED;
    bool bOpened = false;
    const std::string text = ReadText(std::string(folder) + companion, kMaxCompanion, &bOpened);
    if (!bOpened) {
        printf("Server : MD5 File Open Fail\n");
        return CHECK_FAILED;
    }
    // An oversized companion is treated as one that names nothing, which fails the check.
    const std::string expected =
        static_cast<int>(text.size()) <= kMaxCompanion ? DigestFor(text, fileName) : "";
    const std::string actual = FileDigest(std::string(folder) + fileName);
    // The test for an empty expectation matters: a name missing from the companion and an
    // unreadable file both give empty strings, which would otherwise compare equal.
    const bool bPassed = !expected.empty() && expected == actual;
    const std::string report = std::string(fileName) + (bPassed ? ": OK\n" : ": FAILED\n");
    const FILE_HANDLE hReport = FILE_Open(kReportFile, eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (hReport != FILE_INVALID_HANDLE) {
        FILE_Write(hReport, report.data(), static_cast<int>(report.size()));
        FILE_Close(hReport);
    }
    printf("md5 buffer contents : %s!!\n", report.c_str());
    printf(bPassed ? "md5 success!!\n" : "md5 failed!!\n");
    fflush(stdout);
    if (bPassed && digest != nullptr)
        *digest = actual;
    return bPassed ? CHECK_PASSED : CHECK_FAILED;
}

bool CMD5Manager::InstallVerified(const std::string& source, const std::string& target,
                                  const std::string& digest) {
    const size_t nSlash = target.rfind('/');
    if (nSlash == std::string::npos || digest.empty())
        return false;
    const std::string folder = target.substr(0, nSlash + 1);
    // For "/usr/rbin/update.axf" this is "/usr/rbin/.update.axf.part". Being in the same folder
    // lets the final rename replace the target in one step.
    const std::string temporary = folder + "." + target.substr(nSlash + 1) + ".part";
    FILE_Control_MakeDirectory(folder.c_str());
    const FILE_HANDLE hIn = FILE_Open(source.c_str(), eFILE_READ);
    if (hIn == FILE_INVALID_HANDLE)
        return false;
    const FILE_HANDLE hOut =
        FILE_Open(temporary.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE | eFILE_EXECUTABLE);
    if (hOut == FILE_INVALID_HANDLE) {
        FILE_Close(hIn);
        return false;
    }
    DigestContext oContext;
    bool bCopied = true;
    char acBlock[8192];
    int nGot = 0;
    while (bCopied && (nGot = FILE_Read(hIn, acBlock, sizeof(acBlock))) > 0) {
        oContext.Update(acBlock, nGot);
        bCopied = FILE_Write(hOut, acBlock, nGot) == nGot;
    }
    FILE_Close(hIn);
    // The close comes first in the chain so that the output is closed even after a failed copy,
    // and an error reported by it counts as a failed copy. The digest is compared as text, so it
    // must be in lower case.
    bCopied = FILE_Close(hOut) == 0 && bCopied && nGot == 0 && oContext.Hex() == digest;
    char acFrom[PATH_MAX];
    char acTo[PATH_MAX];
    // A program: run and read by all, written by its owner only.
    if (bCopied && HOST_ResolvePath(temporary.c_str(), acFrom, sizeof(acFrom)) != nullptr &&
        HOST_ResolvePath(target.c_str(), acTo, sizeof(acTo)) != nullptr && chmod(acFrom, 0755) == 0 &&
        rename(acFrom, acTo) == 0)
        return true;
    FILE_Control_Remove(temporary.c_str());
    return false;
}
