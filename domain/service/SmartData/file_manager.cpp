/*
 * Moves files in both directions over one worker. For sending, a kind and an argument become a
 * name ending, FindFileName looks it up, and TransferFileFrom reads the file and passes it on. For
 * receiving, ProcessReceivedData takes one frame at a time: CheckHeader opens a hidden part file
 * on packet 0, WriteReceivedDataToFile appends to it, and the last packet starts CheckFileMD5,
 * which renames, verifies and installs. The open handle, file name and byte count link these
 * calls, so packets have to arrive in order.
 */
#include "SmartData/file_manager.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "SmartData/md5_manager.h"
#include "SmartData/rle_coder.h"
#include "library/communication_worker.h"
#include "library/update_signature.h"
#include "osal/debug.h"
#include "osal/file.h"
#include "osal/host.h"

namespace {

// Applies to folder and name together, though only the name goes into the packet: a 63-character
// folder leaves 64 for the name.
constexpr unsigned int kMaxSendName = 127;

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string FolderOrEmpty(const char* folder) {
    // An empty folder marks its direction as refused: FindFileName and TransferFileFrom return 0
    // for it, and CheckHeader opens no file.
    if (folder == nullptr || strlen(folder) > CFileManager::MAX_FOLDER_LENGTH)
        return std::string();
    return folder;
}

// A received name must stay a plain name inside the download folder.
bool IsPlainName(const std::string& name) {
    // The name comes from counted bytes, so it can hold a NUL; c_str() would then cut the path
    // short and open another name than the one checked here.
    return !name.empty() && name.size() <= CFileManager::MAX_NAME_LENGTH && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The companion of a received file: its last four characters replaced by ".md5" (update.axf ->
// update.md5); a name too short to have an extension gets ".md5" added.
std::string CompanionOf(const std::string& name) {
    return name.size() > 4 ? name.substr(0, name.size() - 4) + ".md5" : name + ".md5";
}

}  // namespace

CFileManager::CFileManager(CCommunicationWorker* worker, const char* sendFolder, const char* downloadFolder,
                           unsigned int maxUpload, const char* installPath)
    : m_poWorker(worker),
      m_strSendFolder(FolderOrEmpty(sendFolder)),
      m_strDownloadFolder(FolderOrEmpty(downloadFolder)),
      m_nMaxUpload(maxUpload),
      m_strInstallPath(installPath != nullptr ? installPath : ""),
      m_hFile(FILE_INVALID_HANDLE),
      m_nReceived(0) {
    memset(&m_stHeader, 0, sizeof(m_stHeader));
}

CFileManager::~CFileManager() {
    ResetFileHeaderFlag();
}

CommunicationPacketHeader CFileManager::ExtractHeader(const void* frame) {
    CommunicationPacketHeader stHeader;
    memcpy(&stHeader, frame, sizeof(stHeader));
    return stHeader;
}

int CFileManager::FindFileName(const char* suffix, std::string* name, unsigned int* size) {
    if (suffix == nullptr || m_strSendFolder.empty())
        return 0;
    FILE_FIND_T stFind;
    FILE_ENTRY_T stEntry;
    int nFound = 0;
    for (int nResult = FILE_Find_Start(&stFind, m_strSendFolder.c_str(), &stEntry);
         nResult == 0 && nFound == 0; nResult = FILE_Find_Next(&stFind, &stEntry)) {
        // The values are copied at once because FILE_Find_Next runs once more, on the same entry,
        // before the loop sees nFound. With several matches the first one listed wins; without
        // one, name and size stay as they were.
        if ((stEntry.nAttributes & eFILE_ATTR_REGULAR) != 0 && EndsWith(stEntry.pcName, suffix)) {
            *name = stEntry.pcName;
            *size = stEntry.nSize;
            nFound = 1;
        }
    }
    FILE_Find_End(&stFind);
    return nFound;
}

int CFileManager::TransferFileToClient(short kind, const char* argument) {
    const std::string text = argument != nullptr ? argument : "";
    std::string suffix;
    switch (kind) {
        case 1:
            // The underscore belongs to the match: argument 12 finds x_12.dry but not x_112.dry.
            suffix = "_" + text + ".dry";
            break;
        case 2:
            // The diary's snapshot by its whole name: the log's bulk files end in "_" and a
            // number too.
            suffix = "MAPDATA_" + text + ".blk";
            break;
        case 3:
            suffix = "AbstractFile.txt";
            break;
        case 4:
            suffix = text;
            break;
        default:
            return 0;
    }
    std::string name;
    unsigned int nSize = 0;
    // An empty ending would match every file, so kind 4 without an argument is turned away here.
    if (suffix.empty() || FindFileName(suffix.c_str(), &name, &nSize) == 0)
        return 0;
    return TransferFile(name.c_str(), kind, nSize);
}

int CFileManager::TransferFile(const char* name, short kind, unsigned int size) {
    return TransferFileFrom(m_strSendFolder.c_str(), name, kind, size);
}

int CFileManager::TransferFileFrom(const char* folder, const char* name, short kind, unsigned int size) {
    if (folder == nullptr || name == nullptr || folder[0] == '\0' ||
        strlen(folder) + strlen(name) > kMaxSendName)
        return 0;
    const std::string path = std::string(folder) + name;
    const FILE_HANDLE hFile = FILE_Open(path.c_str(), eFILE_READ);
    if (hFile == FILE_INVALID_HANDLE)
        return 0;
    std::vector<char> data(size);
    int nRead = 0;
    // A read may return less than asked, so it repeats until size bytes are in or the file ends; a
    // file that has shrunk meanwhile is sent at its shorter length.
    while (nRead < static_cast<int>(size)) {
        const int nGot = FILE_Read(hFile, data.data() + nRead, static_cast<int>(size) - nRead);
        if (nGot <= 0)
            break;
        nRead += nGot;
    }
    FILE_Close(hFile);
    DEBG_Print(eDEBG_INFO, "CFileManager::TransferFile - file read %d bytes\n", nRead);
    // Kinds are not packet types: 1 and 2 both go out as type 1, kind 2 run-length coded, and kind
    // 4 goes out as type 7.
    switch (kind) {
        case 1:
            return SendPacket(eTYPE_SEND_FILE, name, data.data(), static_cast<unsigned int>(nRead));
        case 2:
            return SendEncodedPacket(eTYPE_SEND_FILE, name, data.data(), static_cast<unsigned int>(nRead));
        case 3:
            return SendPacket(eTYPE_SUMMARY, name, data.data(), static_cast<unsigned int>(nRead));
        case 4:
            return SendPacket(eTYPE_ARCHIVE, name, data.data(), static_cast<unsigned int>(nRead));
        default:
            return 0;
    }
}

int CFileManager::SendPacket(unsigned char type, const char* name, const char* data, unsigned int size) {
    if (m_poWorker == nullptr)
        return 0;
    return m_poWorker->SendFile(type, name, data, size) >= 0 ? 1 : 0;
}

int CFileManager::SendEncodedPacket(unsigned char type, const char* name, const char* data,
                                    unsigned int size) {
    // The limit keeps twice the size within an int, the type of the coded length. The buffer
    // leaves room for data that grows when coded: 1000 bytes get 2002.
    if (size > INT_MAX / 2)
        return 0;
    std::vector<char> code(2 * static_cast<size_t>(size) + 2);
    const int nLength = CRLECoder::EncodeRLE(code.data(), data, size);
    DEBG_Print(eDEBG_INFO, "CFileManager::SendEncodedPacket - file encode %d bytes\n", nLength);
    return SendPacket(type, name, code.data(), static_cast<unsigned int>(nLength));
}

int CFileManager::ProcessReceivedData(const void* frame) {
    if (frame == nullptr)
        return eRECEIVE_REFUSED;
    const CommunicationPacketHeader stHeader = ExtractHeader(frame);
    const char* pcBody = static_cast<const char*>(frame) + COMMUNICATION_HEADER_SIZE;
    if (CheckHeader(stHeader, pcBody) != 0)
        return eRECEIVE_REFUSED;
    m_stHeader = stHeader;
    const int nWritten = WriteReceivedDataToFile(stHeader, pcBody);
    if (nWritten != 0)
        return nWritten;
    // With a count of 3, indexes 0 and 1 return here and index 2 goes on to the check; a
    // one-packet file does so with index 0. A count of 0 has no last packet, so it completes
    // nothing.
    if (stHeader.nCount == 0 || stHeader.nIndex != stHeader.nCount - 1)
        return eRECEIVE_STORED;
    DEBG_Print(eDEBG_INFO, "CNewFileManager::ProcessReceivedData : Check MD 5\n");
    return CheckFileMD5();
}

int CFileManager::CheckHeader(const CommunicationPacketHeader& header, const char* body) {
    if (header.nType != eTYPE_CHECKED && header.nType != eTYPE_STORED) {
        DEBG_Print(eDEBG_INFO, "CFileManager::CheckHeader : Header Is Wrong\n");
        return -1;
    }
    if (header.nIndex != 0)
        return 0;
    // The body starts with the name. The min keeps the copy inside the body, since a name length
    // larger than the body is refused only afterwards.
    const std::string name(body, std::min<size_t>(header.nNameLength, header.nBodyLength));
    // Uploads without a check are the companions only, so they can never replace a checked file.
    if (m_strDownloadFolder.empty() || header.nNameLength > header.nBodyLength || !IsPlainName(name) ||
        (header.nType == eTYPE_STORED && !EndsWith(name, ".md5"))) {
        DEBG_Print(eDEBG_INFO, "CFileManager::CheckHeader : Header Is Wrong\n");
        return -1;
    }
    // One upload at a time: a new start is refused, and the open file stays as it is until it
    // completes, is dropped or the client goes away.
    if (m_hFile != FILE_INVALID_HANDLE) {
        DEBG_Print(eDEBG_INFO, "CFileManager::CheckHeader : File Is Already Opened\n");
        return -1;
    }
    // The file grows under a hidden name and takes its own only when complete, so a broken
    // upload never leaves a partial file under the name it announced.
    m_hFile =
        FILE_Open((m_strDownloadFolder + "." + name + ".part").c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (m_hFile == FILE_INVALID_HANDLE) {
        DEBG_Print(eDEBG_INFO, "CFileManager::ProcessReceivedData : Download File Creation Failed\n");
        return -1;
    }
    // Set only once the file is open, so the name belongs to the handle and DropReceivedFile can
    // rebuild the path from it.
    m_strFileName = name;
    m_nReceived = 0;
    return 0;
}

int CFileManager::WriteReceivedDataToFile(const CommunicationPacketHeader& header, const char* body) {
    if (m_hFile == FILE_INVALID_HANDLE) {
        DEBG_Print(eDEBG_INFO, "CNewFileManager::ProcessReceivedData : Update File NULL Point Error\n");
        return eRECEIVE_REFUSED;
    }
    const char* pcData = body;
    unsigned int nLength = header.nBodyLength;
    if (header.nIndex == 0) {
        DEBG_Print(eDEBG_INFO,
                   "CNewFileManager::ProcessReceivedData : packet idx = %u/%u , body size = %u , \n",
                   header.nIndex, header.nCount, header.nBodyLength);
        // In packet 0 the name precedes the data: a body of 1000 with a name of 10 leaves 990 to
        // write. CheckHeader has refused names longer than the body, so the subtraction cannot
        // wrap.
        pcData += header.nNameLength;
        nLength -= header.nNameLength;
    } else {
        DEBG_Print(eDEBG_INFO, "CNewFileManager::ProcessReceivedData : packet idx = %u/%u, body size = %u \n",
                   header.nIndex, header.nCount, header.nBodyLength);
    }
    // Counted before the write, so the part file never grows past the limit. After a drop the
    // handle is invalid, and later packets of that upload are refused.
    m_nReceived += nLength;
    if (m_nReceived > m_nMaxUpload) {
        DEBG_Print(eDEBG_WARN, "CFileManager - upload of %s is over %u bytes: dropped\n",
                   m_strFileName.c_str(), m_nMaxUpload);
        DropReceivedFile();
        return eRECEIVE_REFUSED;
    }
    if (nLength > 0 && FILE_Write(m_hFile, pcData, static_cast<int>(nLength)) != static_cast<int>(nLength)) {
        DEBG_Print(eDEBG_WARN, "CFileManager - write of %s failed: dropped\n", m_strFileName.c_str());
        DropReceivedFile();
        return eRECEIVE_REFUSED;
    }
    return 0;
}

int CFileManager::CheckFileMD5() {
    const std::string name = m_strFileName;
    const std::string companion = CompanionOf(name);
    DEBG_Print(eDEBG_INFO, "CNewFileManager::ProcessReceivedData - file download success!!\n");
    DEBG_Print(eDEBG_INFO, "CNewFileManager::ProcessReceivedData - file md5 name : %s\n", companion.c_str());
    const std::string temporary = m_strDownloadFolder + "." + name + ".part";
    // Closed before the rename, since a close can still report a failed write. The handle is reset
    // either way, so a new upload can start.
    const bool bClosed = FILE_Close(m_hFile) == 0;
    m_hFile = FILE_INVALID_HANDLE;
    m_strFileName.clear();
    char acFrom[PATH_MAX];
    char acTo[PATH_MAX];
    // rename() is called directly, unlike the FILE_ functions, so both paths go through
    // HOST_ResolvePath first. It replaces an older file of the same name.
    if (!bClosed || HOST_ResolvePath(temporary.c_str(), acFrom, sizeof(acFrom)) == nullptr ||
        HOST_ResolvePath((m_strDownloadFolder + name).c_str(), acTo, sizeof(acTo)) == nullptr ||
        rename(acFrom, acTo) != 0) {
        FILE_Control_Remove(temporary.c_str());
        return m_stHeader.nType == eTYPE_CHECKED ? eRECEIVE_FAILED : eRECEIVE_REFUSED;
    }
    if (m_stHeader.nType == eTYPE_STORED)
        return eRECEIVE_STORED;
    // Digest, signature and installation run in this order and the first failure ends them, so
    // InstallVerified is reached only after both checks have passed. The companion is needed at
    // this moment, so the client has to upload it before the checked file.
    std::string digest;
    if (CMD5Manager::CheckMD5File(m_strDownloadFolder.c_str(), companion.c_str(), name.c_str(), &digest) !=
        CMD5Manager::CHECK_PASSED)
        return eRECEIVE_FAILED;
    // The digest only shows that the transfer is whole; what runs on the robot must also carry
    // the update key's signature, or nothing is installed (and nothing is powered off for it).
    const OSAC::CUpdateSignature::EResult eSigned =
        OSAC::CUpdateSignature::VerifyFile((m_strDownloadFolder + name).c_str(), m_nMaxUpload);
    if (eSigned != OSAC::CUpdateSignature::eSIGNED) {
        DEBG_Print(eDEBG_ERROR, "CFileManager - %s is not installed: %s\n", name.c_str(),
                   OSAC::CUpdateSignature::Reason(eSigned));
        return eRECEIVE_FAILED;
    }
    if (!CMD5Manager::InstallVerified(m_strDownloadFolder + name, m_strInstallPath, digest)) {
        DEBG_Print(eDEBG_ERROR, "CFileManager - %s passed its check but could not be installed as %s\n",
                   name.c_str(), m_strInstallPath.c_str());
        return eRECEIVE_FAILED;
    }
    return eRECEIVE_PASSED;
}

// Does nothing without an open file, so a disconnect after a drop has no further effect. The path
// must be built as in CheckHeader, and before the name is cleared.
void CFileManager::DropReceivedFile() {
    if (m_hFile == FILE_INVALID_HANDLE)
        return;
    FILE_Close(m_hFile);
    m_hFile = FILE_INVALID_HANDLE;
    FILE_Control_Remove((m_strDownloadFolder + "." + m_strFileName + ".part").c_str());
    m_strFileName.clear();
}

void CFileManager::ResetFileHeaderFlag() {
    DropReceivedFile();
}
