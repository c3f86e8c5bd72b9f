#pragma once
// The MD5 check of an uploaded file, computed in this process: the digest of the file in the
// download folder is compared with the line of its companion that names that file. A passed
// file is installed by a copy that is hashed again on the way, so what lands at the target is
// exactly what was checked.
#include <string>

class CMD5Manager {
public:
    static constexpr int CHECK_PASSED = 99;
    static constexpr int CHECK_FAILED = -99;

    // 99 when folder + fileName has the digest that folder + companion gives for fileName, else
    // -99. Also writes the checker's report ("<name>: OK" or "<name>: FAILED") to
    // "/usr/data/md5check.txt". `digest` receives the digest of a passed file.
    static int CheckMD5File(const char* folder, const char* companion, const char* fileName,
                            std::string* digest = nullptr);
    // The lower-case hexadecimal MD5 of a file (robot path); empty when it cannot be read.
    static std::string FileDigest(const std::string& path);
    // Copies source to target through a temporary file beside the target, replacing the target
    // only when the copied bytes have `digest`; false otherwise (nothing changed at the target).
    static bool InstallVerified(const std::string& source, const std::string& target,
                                const std::string& digest);
    // The digest that a companion text gives for the file name, matched on the last component
    // of each line's path; empty when no line names it.
    static std::string DigestFor(const std::string& companion, const std::string& fileName);
};
