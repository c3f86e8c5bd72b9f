#pragma once
// Moves whole files over one link endpoint: sends files of the send folder to the client, chosen
// by kind and by the end of their name (map snapshots run-length coded), and receives the files
// the client uploads into the download folder. A checked upload that passes is installed as the
// robot's update program.
//
// Sending runs on the caller's thread, receiving on the endpoint's thread; the two share only the
// endpoint.
#include <string>

#include "library/communication_packet_header.h"

class CCommunicationWorker;

class CFileManager {
public:
    static constexpr int MAX_FOLDER_LENGTH = 63;
    static constexpr int MAX_NAME_LENGTH = 63;
    // Most bytes one upload may carry; the update program is far smaller.
    static constexpr unsigned int DEFAULT_MAX_UPLOAD = 64u * 1024u * 1024u;
    static constexpr const char* UPDATE_PROGRAM = "/usr/rbin/update.axf";

    // Packet types: received files, checked (2) or stored as they come (5, the MD5 companions);
    // sent files: diaries and snapshots (1), the summary (3), the archive (7).
    enum { eTYPE_SEND_FILE = 1, eTYPE_CHECKED = 2, eTYPE_SUMMARY = 3, eTYPE_STORED = 5, eTYPE_ARCHIVE = 7 };
    // Results of ProcessReceivedData.
    enum { eRECEIVE_PASSED = 99, eRECEIVE_FAILED = -99, eRECEIVE_STORED = 0, eRECEIVE_REFUSED = -1 };

    // Folders end in "/" and hold at most 63 characters (longer ones are refused: nothing is sent
    // or received).
    CFileManager(CCommunicationWorker* worker, const char* sendFolder, const char* downloadFolder,
                 unsigned int maxUpload = DEFAULT_MAX_UPLOAD, const char* installPath = UPDATE_PROGRAM);
    virtual ~CFileManager();
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    // Kinds: 1 the diary "_" + argument + ".dry", 2 the snapshot "MAPDATA_" + argument + ".blk" (coded),
    // 3 "AbstractFile.txt", 4 the archive named by the argument. 1 when found and sent, else 0.
    int TransferFileToClient(short kind, const char* argument);
    // Sends send folder + name of the given size with the kind's packet type; 1 or 0.
    int TransferFile(const char* name, short kind, unsigned int size);
    // The same for a file of another folder (ending in "/").
    int TransferFileFrom(const char* folder, const char* name, short kind, unsigned int size);
    // The first file of the send folder whose name ends in suffix; 1 or 0.
    int FindFileName(const char* suffix, std::string* name, unsigned int* size);
    int SendPacket(unsigned char type, const char* name, const char* data, unsigned int size);
    int SendEncodedPacket(unsigned char type, const char* name, const char* data, unsigned int size);

    // One received frame: 99 a checked file arrived whole, passed and was installed; -99 it did
    // not pass (or could not be installed); 0 a packet was stored or a stored file completed; -1
    // not a file packet, or refused.
    int ProcessReceivedData(const void* frame);
    // The client went away: a file being received is deleted.
    void ResetFileHeaderFlag();

    static CommunicationPacketHeader ExtractHeader(const void* frame);

private:
    int CheckHeader(const CommunicationPacketHeader& header, const char* body);
    int WriteReceivedDataToFile(const CommunicationPacketHeader& header, const char* body);
    int CheckFileMD5();
    void DropReceivedFile();

    CCommunicationWorker* m_poWorker;
    std::string m_strSendFolder;
    std::string m_strDownloadFolder;
    unsigned int m_nMaxUpload;
    std::string m_strInstallPath;
    // Receive state, touched by the endpoint's thread only.
    CommunicationPacketHeader m_stHeader;
    int m_hFile;
    std::string m_strFileName;
    unsigned long long m_nReceived;
};
