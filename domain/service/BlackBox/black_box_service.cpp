/*
 * Receives black box messages and turns them into log lines, bulk files, diary entries and
 * statistics. OnInitialize sets defaults, OnStart reads the parameters and builds the statistics
 * and the diary, and OnMessage then dispatches by message type. m_bReady guards this: it is true
 * only between a successful OnStart and OnFinalize, and OnMessage ignores everything outside that
 * span, so the handlers can use m_poDiary without a null check. Log text goes to both the log file
 * and the diary, while the log file itself opens only on a create request.
 */
#include "BlackBox/black_box_service.h"

#include <cstdlib>
#include <cstring>

#include "BlackBox/black_box_files.h"
#include "BlackBox/diary_manager.h"
#include "catalog/black_box_service_message.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CBlackBoxService);

namespace {
constexpr int kLeastTable = 50;
constexpr int kMostTable = 536870911;
}  // namespace

IService* CBlackBoxService::CreateForName() {
    return new CBlackBoxService();
}

CBlackBoxService::~CBlackBoxService() {
    // Covers a service destroyed without being finalized. A second run does little, because
    // m_bReady is already false and the pointers are already empty.
    OnFinalize();
}

int CBlackBoxService::OnInitialize() {
    // These defaults must be set before OnStart, since ReadParameters replaces them only when the
    // matching parameter exists.
    m_nMaxCount = DEFAULT_MAX_COUNT;
    m_nMaxSize = DEFAULT_MAX_SIZE;
    m_pLogFile.reset();
    m_poDiary.reset();
    m_nConnectionState = 0;
    return 0;
}

// All five required values are checked before any member is assigned, so a false result leaves the
// paths and names as they were.
bool CBlackBoxService::ReadParameters() {
    const char* pcSave = GetParameterValue("SAVE_PATH");
    const char* pcStatistic = GetParameterValue("STATISTIC_FILENAME");
    const char* pcPrefix = GetParameterValue("LOGFILE_PREFIX");
    const char* pcDiary = GetParameterValue("DIARY_FILE_PATH");
    const char* pcDiaryPrefix = GetParameterValue("DIARY_FILE_PREFIX");
    // Without its folders and names the black box has nowhere to write: it stays idle.
    if (pcSave == nullptr || pcStatistic == nullptr || pcPrefix == nullptr || pcDiary == nullptr ||
        pcDiaryPrefix == nullptr) {
        DEBG_Print(eDEBG_ERROR,
                   "CBlackBoxService - a folder or name parameter is missing: records are dropped\n");
        return false;
    }
    m_strSavePath = pcSave;
    // Paths are formed by plain joining here and in the log code, so SAVE_PATH has to end in "/".
    m_strStatisticPath = m_strSavePath + pcStatistic;
    m_strLogPrefix = pcPrefix;
    m_strDiaryPath = pcDiary;
    m_strDiaryPrefix = pcDiaryPrefix;
    const char* pcCount = GetParameterValue("MAXCOUNT_LOGFILE");
    const char* pcSize = GetParameterValue("MAXSIZE_LOGFILE");
    if (pcCount != nullptr)
        m_nMaxCount = atoi(pcCount);
    if (pcSize != nullptr)
        m_nMaxSize = atoll(pcSize);
    return true;
}

int CBlackBoxService::OnStart() {
    m_bReady = ReadParameters();
    // Missing parameters aren't reported as a start failure: the service runs on, but OnMessage
    // discards what it gets.
    if (!m_bReady)
        return 0;
    m_oStatistics.Configure([this](const char* name) { return GetParameterValue(name); });
    m_oStatistics.ReadStatisticList(m_strStatisticPath.c_str());
    GetTotalFileCount();
    // Must exist before the diary, which is handed a raw pointer to it; ownership stays with this
    // service.
    m_poMessage.reset(new CBlackBoxServiceMessage(GetName(), GetName()));
    m_poDiary.reset(new CDiaryManager(m_strDiaryPath.c_str(), m_strDiaryPrefix.c_str(), m_poMessage.get(),
                                      m_strSavePath.c_str()));
    return 0;
}

int CBlackBoxService::OnStop() {
    return 0;
}

int CBlackBoxService::OnFinalize() {
    // Statistics are written before ReleaseStatistic below, and only when OnStart got as far as
    // reading them.
    if (m_bReady)
        m_oStatistics.WriteStatisticList(m_strStatisticPath.c_str());
    m_bReady = false;
    if (m_pLogFile)
        m_pLogFile->Close();
    m_pLogFile.reset();
    m_oStatistics.ReleaseStatistic();
    // The diary goes before the message object whose pointer it was given.
    m_poDiary.reset();
    m_poMessage.reset();
    return 0;
}

int CBlackBoxService::GetTotalFileCount() {
    int nCount = 0;
    for (const blackbox::FolderEntry& entry : blackbox::ListFolder(m_strSavePath))
        if (entry.name.compare(0, m_strLogPrefix.size(), m_strLogPrefix) == 0 && nCount < kMostTable)
            ++nCount;
    // The result is raised to at least 50, so 12 log files are reported as 50.
    nCount = std::max(nCount, kLeastTable);
    DEBG_Print(eDEBG_INFO, "\n BlackBoxService::GetTotalFileCount : nTotalFileCount_%d\n", nCount);
    return nCount;
}

int CBlackBoxService::OnMessage(AServiceMessage* message) {
    if (message == nullptr || !m_bReady)
        return 0;
    // The parameter's meaning depends on the type: a diary option, a connection state or the value
    // passed on to the statistics.
    const int nParam = message->GetMessageParam();
    switch (message->GetMessageType()) {
        case eBLACKBOX_LOG:
            HandleRequestWriteLog(message);
            break;
        case eBLACKBOX_LOG_CREATE:
            // A failed creation (-1) and a mark other than "I" or "C" (0) are treated alike: the
            // diary is set to not identified and isn't started here.
            if (CreateLogFile() == TIME_TRUSTED) {
                m_poDiary->SetIdentified(true);
                m_poDiary->StartLoggingDiary(nParam);
            } else {
                m_poDiary->SetIdentified(false);
            }
            break;
        case eBLACKBOX_LOG_RELEASE:
            DEBG_Print(eDEBG_INFO, "CBlackBoxService - Request Release Log\n");
            ReleaseLogFile();
            m_poDiary->ReleaseLoggingDiary(nParam);
            break;
        case eBLACKBOX_STATISTIC:
            // The length is checked before the header is read, as a shorter payload would be read
            // past its end.
            if (message->GetMessagePayloadLength() >= static_cast<int>(sizeof(BlackBoxLogHeader_t))) {
                CBlackBoxServiceMessage oRecord(message);
                const BlackBoxLogHeader_t* pstHeader = oRecord.GetLogHeader();
                // A name that fills its whole field has no terminator, so its length is bounded by
                // the field size.
                const std::string name(pstHeader->m_acName, strnlen(pstHeader->m_acName, BLACKBOX_NAME_SIZE));
                m_oStatistics.HandleRecord(pstHeader->m_acTag, name.c_str(), nParam,
                                           message->GetMessageTimeStamp(), m_strStatisticPath.c_str());
            }
            break;
        case eBLACKBOX_CLEAR_STATISTIC:
            m_oStatistics.ClearStatistic();
            break;
        case eBLACKBOX_CONNECTION_STATE:
            // Only stored here; it takes effect when the next log file is created, where 1 gives
            // the mark "C". A log already open keeps its mark.
            m_nConnectionState = nParam;
            break;
        case eBLACKBOX_DIARY_LOG_OPTION:
            // Starts the diary without creating a log file or touching the identified flag.
            m_poDiary->StartLoggingDiary(nParam);
            break;
        default:
            break;
    }
    return 0;
}

// Stores one record. A text record goes straight to log and diary; a "BULK" record first puts its
// data in a file of its own, and the log line then carries that file's path as its text.
void CBlackBoxService::HandleRequestWriteLog(AServiceMessage* message) {
    const int nLength = message->GetMessagePayloadLength();
    if (nLength < static_cast<int>(sizeof(BlackBoxLogHeader_t)))
        return;
    CBlackBoxServiceMessage oRecord(message);
    const BlackBoxLogHeader_t* pstHeader = oRecord.GetLogHeader();
    const std::string name(pstHeader->m_acName, strnlen(pstHeader->m_acName, BLACKBOX_NAME_SIZE));
    const char* pcTag = pstHeader->m_acTag;
    const OSAC::CTimeStamp oTime = message->GetMessageTimeStamp();
    if (strncmp(pcTag, "BULK", 4) != 0) {
        const char* pcText = oRecord.GetLog()->m_acText;
        // The text may lack a terminator, so it is limited to what the payload holds behind the
        // header; a payload of just the header gives an empty text.
        const std::string text(pcText,
                               strnlen(pcText, static_cast<size_t>(nLength) - sizeof(BlackBoxLogHeader_t)));
        WriteLogFile(oTime, name.c_str(), pcTag, text.c_str());
        m_poDiary->WriteDiary(&oTime, name.c_str(), pcTag, text.c_str(), nullptr);
        return;
    }
    const BlackBoxLogBulk_t* pstBulk = oRecord.GetBulkLog();
    // The order matters: m_nSize may be read only once the payload is known to reach 24 bytes. The
    // sum is made in long long so that it can't wrap. With a payload of 124, a size of 100 passes,
    // while 101 needs 125 and is dropped.
    if (nLength < 24 || pstBulk->m_nSize > BLACKBOX_MAX_BULK_SIZE ||
        24 + static_cast<long long>(pstBulk->m_nSize) > nLength)
        return;
    // One reading of the clock serves both the stamp and the microseconds, so the two parts of the
    // name belong to the same moment. The record line keeps the message's own time.
    const OSAC::CTimeStamp oNow = OSAC::CTimeStamp::GetDateTime();
    char acTail[48];
    // With 1234 microseconds and sequence 7 the tail is "_001234_7.blk". The ".blk" ending and the
    // place directly in the save folder are what RemoveNamedBulkFiles demands before it deletes
    // the file.
    snprintf(acTail, sizeof(acTail), "_%06ld_%d.blk", static_cast<long>(oNow.m_nMicroSeconds), m_nSequence);
    const std::string path = m_strSavePath + name + blackbox::Stamp(oNow) + acTail;
    OSAC::CFile oBulk;
    if (oBulk.Open(path.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE) != 0) {
        DEBG_Print(eDEBG_INFO, "CBlackBoxService - Can't blk file open (%s)\n", path.c_str());
    } else {
        oBulk.Write(pstBulk->m_acData, static_cast<int>(pstBulk->m_nSize));
        oBulk.Close();
    }
    // This line ties the bulk file to the log: RemoveLogFile finds the path here and deletes the
    // file together with the log. It is written even when the bulk file couldn't be opened.
    WriteLogFile(oTime, name.c_str(), pcTag, path.c_str());
    m_poDiary->WriteDiary(&oTime, name.c_str(), pcTag, path.c_str(), pstBulk);
}
