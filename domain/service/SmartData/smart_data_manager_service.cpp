/*
 * Runs the phone's file link from two sides. Requests of other services arrive in OnMessage and
 * become file transfers, a published abstract or an archive; frames and disconnects arrive from
 * the link worker in the OnCW methods, go to the file manager and come out as published notices.
 * Both sides share the file manager and the worker, while each publishes through its own message
 * object. The worker may therefore run only while the file manager exists, which fixes the order
 * in OnInitialize and OnFinalize.
 */
#include "SmartData/smart_data_manager_service.h"

#include <cstring>

#include "SmartData/black_box_archive.h"
#include "SmartData/file_manager.h"
#include "catalog/smart_data_manager_service_message.h"
#include "config/port_map.h"
#include "library/communication_worker.h"
#include "osal/debug.h"
#include "osal/file.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CSmartDataManagerService);

namespace {
constexpr const char* kRecentFile = "RecentAbsFile.txt";
constexpr int kRecentLimit = 127;
constexpr const char* kBye = "{\"SESSION\":\"BYE\"}";
constexpr const char* kAlive = "{\"SESSION\":\"ALIVE\"}";

// The zero-terminated text at the start of a request's payload.
std::string RequestText(AServiceMessage* message) {
    const char* pcText = reinterpret_cast<const char*>(message->GetPayload());
    const int nLength = message->GetMessagePayloadLength();
    if (pcText == nullptr || nLength <= 0)
        return std::string();
    // The scan is bounded by the payload length, so a text without a terminator ends with the
    // payload.
    return std::string(pcText, strnlen(pcText, static_cast<size_t>(nLength)));
}
}  // namespace

IService* CSmartDataManagerService::CreateForName() {
    return new CSmartDataManagerService();
}

// Covers an object destroyed without being finalized. After an earlier OnFinalize the pointers are
// already null and the second pass does nothing.
CSmartDataManagerService::~CSmartDataManagerService() {
    OnFinalize();
}

int CSmartDataManagerService::OnInitialize() {
    m_poMessage.reset(new CSmartDataManagerServiceMessage(GetName(), GetName()));
    m_poLinkMessage.reset(new CSmartDataManagerServiceMessage(GetName(), GetName()));
    // Only constructed here; DoStart below sets it running once everything its callbacks use is in
    // place.
    m_poDataConector = new CCommunicationWorker(this, DATA_PORT, nullptr);
    const char* pcDownload = GetParameterValue("FILE_DOWNLOAD_PATH");
    if (pcDownload != nullptr)
        FILE_Control_MakeDirectory(pcDownload);
    // The file manager exists before the link thread that hands it frames.
    m_poFileManager.reset(
        new CFileManager(m_poDataConector, GetParameterValue("DIARY_SAVE_PATH"), pcDownload));
    CPortMap* poMap = CPortMap::GetInstance();
    // Without a port map the base is 0, so the worker is started with 1; otherwise with the
    // service's own priority plus one.
    const int nPriority = poMap != nullptr ? poMap->GetServicePriority(GetName()) : 0;
    m_poDataConector->DoStart("/DataConnWorkl", nPriority + 1, COMMUNICATION_MAX_BODY);
    DEBG_Print(eDEBG_INFO, "CSmartDataManagerService::OnInitialize\n");
    return 0;
}

int CSmartDataManagerService::OnStart() {
    return 0;
}

int CSmartDataManagerService::OnStop() {
    return 0;
}

// The link thread ends first: its notices use the file manager and the message objects.
int CSmartDataManagerService::OnFinalize() {
    if (m_poDataConector != nullptr) {
        m_poDataConector->DoFinalize();
        delete m_poDataConector;
        m_poDataConector = nullptr;
    }
    m_poFileManager.reset();
    m_poMessage.reset();
    m_poLinkMessage.reset();
    return 0;
}

int CSmartDataManagerService::OnMessage(AServiceMessage* message) {
    // The file manager is null before OnInitialize and after OnFinalize, so requests outside that
    // span are dropped.
    if (message == nullptr || m_poFileManager == nullptr)
        return 0;
    switch (message->GetMessageType()) {
        case eSMARTDATAMANAGER_REQUEST_BBL:
            m_poFileManager->TransferFileToClient(1, RequestText(message).c_str());
            break;
        // One request, two transfers: the same text selects the file of type 1 and then that of
        // type 2.
        case eSMARTDATAMANAGER_REQUEST_BLK: {
            const std::string number = RequestText(message);
            m_poFileManager->TransferFileToClient(1, number.c_str());
            m_poFileManager->TransferFileToClient(2, number.c_str());
            break;
        }
        // The abstract is published to the other services first; the type 3 file then goes over
        // the link and needs no name.
        case eSMARTDATAMANAGER_REQUEST_ABSTRACT:
            SendRecentAbstract();
            m_poFileManager->TransferFileToClient(3, nullptr);
            break;
        case eSMARTDATAMANAGER_REQUEST_RECENT_ABSTRACT:
            SendRecentAbstract();
            break;
        case eSMARTDATAMANAGER_REQUEST_ARCHIVE:
            SendTotalBlackboxArchive();
            break;
        case eSMARTDATAMANAGER_REQUEST_CLOSE_CONNECT:
            DEBG_Print(eDEBG_INFO, "CSmartDataManager - eSMARTDATAMANAGER_REQUEST_CLOSE_CONNECT\n");
            m_poDataConector->DoReconnect();
            break;
        default:
            break;
    }
    return 0;
}

void CSmartDataManagerService::SendRecentAbstract() {
    const char* pcFolder = GetParameterValue("DIARY_SAVE_PATH");
    const std::string path = std::string(pcFolder != nullptr ? pcFolder : "") + kRecentFile;
    // This stays the answer when the folder is not configured or the file is missing or empty, so
    // a request is answered in every case.
    std::string text = "false";
    const FILE_HANDLE hFile = pcFolder != nullptr ? FILE_Open(path.c_str(), eFILE_READ) : FILE_INVALID_HANDLE;
    if (hFile == FILE_INVALID_HANDLE) {
        DEBG_Print(eDEBG_INFO,
                   "CSmartDataManagerService::SendRecentAbstract - Can't open Recent ABS file (%s)\n",
                   path.c_str());
    } else {
        // The buffer is not terminated after the read; the text ends at the first zero byte or at
        // the count read. Of a 200-byte file at most the first 127 bytes are published.
        char acText[kRecentLimit + 1];
        const int nRead = FILE_Read(hFile, acText, kRecentLimit);
        FILE_Close(hFile);
        if (nRead > 0)
            text.assign(acText, strnlen(acText, static_cast<size_t>(nRead)));
        else
            DEBG_Print(eDEBG_INFO,
                       "CSmartDataManagerService::SendRecentAbstract - Recent Abstract File Is Empty.\n");
    }
    m_poMessage->PublishRecentBlackBoxData(eSMARTDATAMANAGER_PUBLISH_RECENT_ABSTRACT, text.c_str());
}

bool CSmartDataManagerService::SendTotalBlackboxArchive() {
    const char* pcName = GetParameterValue("BLACKBOX_ARCHIVE_FILE_NAME");
    const char* pcSave = GetParameterValue("SAVE_PATH");
    bool bSent = false;
    // The name is appended to ARCHIVE_FOLDER, so it must be a plain file name; a slash could lead
    // to another folder.
    if (pcName == nullptr || pcSave == nullptr || strchr(pcName, '/') != nullptr || pcName[0] == '\0') {
        DEBG_Print(
            eDEBG_INFO,
            "CSmartDataManagerService::SendTotalBlackboxArchive - Getting Parameter Value Returns NULL\n");
    } else if (!MakeBlackBoxArchive(pcSave, std::string(ARCHIVE_FOLDER) + pcName)) {
        DEBG_Print(eDEBG_INFO,
                   "CSmartDataManagerService::SendTotalBlackboxArchive - File Archive System Call Error\n");
    } else {
        const FILE_HANDLE hArchive = FILE_Open((std::string(ARCHIVE_FOLDER) + pcName).c_str(), eFILE_READ);
        // Taken as the size to send. The -1 of a failed open makes the test below skip the
        // transfer and report failure.
        const int nSize = hArchive != FILE_INVALID_HANDLE ? FILE_Tell(hArchive) : -1;
        if (hArchive != FILE_INVALID_HANDLE)
            FILE_Close(hArchive);
        bSent = nSize >= 0 && m_poFileManager->TransferFileFrom(ARCHIVE_FOLDER, pcName, 4,
                                                                static_cast<unsigned int>(nSize)) == 1;
    }
    // Sent after the transfer attempt and on each failure path, so the client learns the outcome
    // even when no archive was built.
    SendJSONMessageToClient(bSent ? "{\"BLACKBOX\":\"ARCHIVE_SUCCESS\"}" : "{\"BLACKBOX\":\"ARCHIVE_FAIL\"}");
    return bSent;
}

// The length passed on leaves out the terminating zero. A failed send is only logged, and callers
// are not told.
void CSmartDataManagerService::SendJSONMessageToClient(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        DEBG_Print(eDEBG_INFO, "CSmartDataManagerService::SendJSONMessageToClient - Message Buffer Empty\n");
        return;
    }
    if (m_poDataConector->SendJSON(text, static_cast<unsigned int>(strlen(text))) < 0)
        DEBG_Print(eDEBG_INFO, "Send data fail\n");
}

int CSmartDataManagerService::OnCWConnect() {
    return 0;
}

int CSmartDataManagerService::OnCWDisconnect() {
    DEBG_Print(eDEBG_INFO, "CSmartDataManagerService::OnCWDisconnect\n");
    // Drops a half-received file, so that the next connection can start a new upload instead of
    // being refused while the old one is still open.
    m_poFileManager->ResetFileHeaderFlag();
    m_poLinkMessage->PublishSmartDataManagerMessage(eSMARTDATAMANAGER_PUBLISH_DISCONNECTED);
    return 0;
}

// Each frame is offered to the file manager first. A finished file becomes a passed or failed
// notice, and a stored packet needs none. What the file manager refuses is looked at once more as
// JSON, so a rejected file packet ends at the type test below.
int CSmartDataManagerService::OnCWRecvNotify(void* frame, unsigned int size) {
    // A shorter frame has no complete header to read.
    if (frame == nullptr || size < COMMUNICATION_HEADER_SIZE)
        return 0;
    const int nResult = m_poFileManager->ProcessReceivedData(frame);
    if (nResult == CFileManager::eRECEIVE_PASSED) {
        m_poLinkMessage->PublishSmartDataManagerMessage(eSMARTDATAMANAGER_PUBLISH_MD5_PASSED);
        return 0;
    }
    if (nResult == CFileManager::eRECEIVE_FAILED) {
        m_poLinkMessage->PublishSmartDataManagerMessage(eSMARTDATAMANAGER_PUBLISH_MD5_FAILED);
        return 0;
    }
    if (nResult == CFileManager::eRECEIVE_STORED)
        return 0;
    const CommunicationPacketHeader stHeader = CFileManager::ExtractHeader(frame);
    if (stHeader.nType != COMMUNICATION_TYPE_JSON) {
        DEBG_Print(eDEBG_INFO, "CSmartDataManagerService::OnCWRecvNotify - Not JSON Message - pvArg \n");
        return 0;
    }
    // The smaller of the announced and the received length is used: a header that claims 100 bytes
    // with 20 behind it gives a body of 20, and nothing past the frame is read.
    const std::string body(static_cast<const char*>(frame) + COMMUNICATION_HEADER_SIZE,
                           std::min<size_t>(stHeader.nBodyLength, size - COMMUNICATION_HEADER_SIZE));
    // The whole body must match, so the same JSON with other spacing is ignored. ALIVE is only
    // logged here; BYE makes the worker reconnect.
    if (body == kBye)
        m_poDataConector->DoReconnect();
    else if (body == kAlive)
        DEBG_Print(eDEBG_INFO,
                   "CSmartDataManagerService::OnCWRecvNotify - Returns Confirm to ALIVE- pvArg \n");
    return 0;
}
