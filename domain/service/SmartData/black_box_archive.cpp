/*
 * Packs the files of one folder into a tar file. MakeBlackBoxArchive collects the names, then
 * AppendFile writes a header block and the padded contents for each, and two zero blocks end the
 * archive. A failed write stops the packing and the unfinished target is deleted.
 */
#include "SmartData/black_box_archive.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "osac/time_stamp.h"
#include "osal/debug.h"
#include "osal/file.h"

namespace {

constexpr int kBlock = 512;

#pragma pack(push, 1)
struct TarHeader_t {
    char acName[100];
    char acMode[8];
    char acUid[8];
    char acGid[8];
    char acSize[12];
    char acMtime[12];
    char acChecksum[8];
    char cType;
    char acLink[100];
    char acMagic[6];
    char acVersion[2];
    char acUser[32];
    char acGroup[32];
    char acMajor[8];
    char acMinor[8];
    char acPrefix[155];
    char acPad[12];
};
#pragma pack(pop)
static_assert(sizeof(TarHeader_t) == kBlock, "a tar header is one 512-byte block");

// Tar numbers are octal text: width - 1 zero-padded digits and a terminating NUL, so 1000 in a
// 12-byte field becomes 00000001750.
void Octal(char* field, size_t width, unsigned long long value) {
    snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

bool WriteAll(FILE_HANDLE file, const void* data, int length) {
    return FILE_Write(file, data, length) == length;
}

// Reads the file into memory before writing, so the size in the header matches the data that
// follows even while the file is still growing. The name must have at most 99 characters, which
// the caller ensures, to fit acName with its NUL.
bool AppendFile(FILE_HANDLE out, const std::string& folder, const std::string& name, unsigned int time) {
    const FILE_HANDLE hIn = FILE_Open((folder + name).c_str(), eFILE_READ);
    if (hIn == FILE_INVALID_HANDLE)
        return true;  // gone since the walk: nothing to pack
    std::vector<char> data;
    char acBlock[8192];
    int nGot = 0;
    while ((nGot = FILE_Read(hIn, acBlock, sizeof(acBlock))) > 0)
        data.insert(data.end(), acBlock, acBlock + nGot);
    FILE_Close(hIn);
    TarHeader_t stHeader;
    memset(&stHeader, 0, sizeof(stHeader));
    memcpy(stHeader.acName, name.c_str(), name.size());
    Octal(stHeader.acMode, sizeof(stHeader.acMode), 0644);
    Octal(stHeader.acUid, sizeof(stHeader.acUid), 0);
    Octal(stHeader.acGid, sizeof(stHeader.acGid), 0);
    Octal(stHeader.acSize, sizeof(stHeader.acSize), data.size());
    Octal(stHeader.acMtime, sizeof(stHeader.acMtime), time);
    stHeader.cType = '0';
    memcpy(stHeader.acMagic, "ustar", 6);
    memcpy(stHeader.acVersion, "00", 2);
    // The checksum is summed with its own field full of spaces. Writing six digits and a NUL
    // afterwards leaves the eighth byte a space, the usual ending of this field.
    memset(stHeader.acChecksum, ' ', sizeof(stHeader.acChecksum));
    unsigned int nSum = 0;
    for (size_t i = 0; i < sizeof(stHeader); ++i)
        nSum += reinterpret_cast<const unsigned char*>(&stHeader)[i];
    snprintf(stHeader.acChecksum, sizeof(stHeader.acChecksum), "%06o", nSum);
    // Data is filled up to whole blocks: 1000 bytes become 1024, 1024 stay 1024, and an empty file
    // has a header only.
    const size_t nPadded = (data.size() + kBlock - 1) / kBlock * kBlock;
    data.resize(nPadded, '\0');
    return WriteAll(out, &stHeader, kBlock) &&
           (data.empty() || WriteAll(out, data.data(), static_cast<int>(data.size())));
}

}  // namespace

bool MakeBlackBoxArchive(const std::string& folder, const std::string& target) {
    if (folder.empty() || folder.back() != '/' || target.compare(0, folder.size(), folder) == 0)
        return false;
    std::vector<std::string> names;
    FILE_FIND_T stFind;
    FILE_ENTRY_T stEntry;
    for (int nResult = FILE_Find_Start(&stFind, folder.c_str(), &stEntry); nResult == 0;
         nResult = FILE_Find_Next(&stFind, &stEntry)) {
        const std::string name = stEntry.pcName;
        if ((stEntry.nAttributes & eFILE_ATTR_REGULAR) == 0 || name[0] == '.')
            continue;
        if (name.size() > 99)
            DEBG_Print(eDEBG_WARN, "BlackBoxArchive - name too long to pack (%s)\n", name.c_str());
        else
            names.push_back(name);
    }
    FILE_Find_End(&stFind);

    const FILE_HANDLE hOut = FILE_Open(target.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (hOut == FILE_INVALID_HANDLE)
        return false;
    // One time serves all members: the moment of packing, not each file's own.
    const unsigned int nTime = OSAC::CTimeStamp::GetDateTime().m_nSeconds;
    bool bWritten = true;
    for (const std::string& name : names)
        bWritten = bWritten && AppendFile(hOut, folder, name, nTime);
    const std::vector<char> end(2 * kBlock, '\0');
    bWritten = bWritten && WriteAll(hOut, end.data(), static_cast<int>(end.size()));
    // FILE_Close stands first so that it also runs after a failed write; a failing close counts as
    // a failed archive.
    bWritten = FILE_Close(hOut) == 0 && bWritten;
    if (!bWritten)
        FILE_Control_Remove(target.c_str());
    return bWritten;
}
