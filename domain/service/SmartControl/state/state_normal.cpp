/*
 * Builds and tears down the singleton normal state and turns the control client's connection
 * events and JSON requests into publications, handler calls and JSON answers. The connection
 * worker enters through the OnCW methods, which take HandlerLock and then log the client in or
 * out, or parse the frame into m_stRequest for HandleRequest to dispatch. Login requests the robot
 * state and the recent black box, whose replies come back through Run under the same lock. Helpers
 * such as LoginRoutine, CheckNameJoy and DropClient therefore run with the lock already held and
 * must not take it again.
 */
#include "SmartControl/state/state_normal.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "SmartControl/json/json_synthesizer.h"
#include "SmartControl/json/json_text.h"
#include "SmartControl/json/smart_control_json_message_parser.h"
#include "SmartControl/state/blackbox_handler.h"
#include "SmartControl/state/command_handler.h"
#include "SmartControl/state/nfc_writer.h"
#include "SmartControl/state/reservation_handler.h"
#include "SmartControl/state/state_reg_on.h"
#include "catalog/smart_control_manager_service_message.h"
#include "catalog/smart_data_manager_service_message.h"
#include "library/communication_worker.h"
#include "osal/debug.h"
#include "osal/file.h"
#include "osal/host.h"

CStateNormal* CStateNormal::m_poState = nullptr;

namespace {

// Starting value of m_nLastJoyCode, before any key has been accepted; CheckNameJoy replaces it
// with the first code it publishes.
constexpr int kNoJoyCode = 2030;
// Buffer size of one fgets call, terminator included: at most 31 characters are read at a time, so
// a line of 40 comes out as two entries, of 31 and 9.
constexpr int kDiagnosisLine = 32;
constexpr const char* kUpdateProgram = "/usr/rbin/update.axf";
// Stands in CONNECT_INIT until SendRecentBlackBox stores a received text. It has to be a complete
// JSON object, because SendConnectInit inserts it without quotes.
constexpr const char* kInitialRecentBlackBox = "{\"ROBOT_STATE\":{\"BLACKBOX\":{\"RECENT_ABS\":\"false\"}}}";

struct LinkTimer {
    unsigned int nId;
    unsigned int nPeriod;
    // True makes CreateInstance pause the timer right after starting it, so that it does not count
    // until a later restart.
    bool bPausedAfterStart;
};
// CreateInstance and the destructor walk this table, so a timer added here is started and stopped
// with the others. Run passes a literal 2 for the joystick and link timers, which must follow any
// change of those two periods.
const LinkTimer kTimers[] = {{eSMARTCONTROL_TIMER_JOYSTICK, 2, true},
                             {eSMARTCONTROL_TIMER_LINK_TICK, 2, false},
                             {eSMARTCONTROL_TIMER_ALIVE, 7, true},
                             {eSMARTCONTROL_TIMER_REGISTRATION, 60, true}};

// Lets callers restart or pause a timer by its id with the table's period. An id outside the table
// gives 0, so a new timer needs its row first.
unsigned int PeriodOf(unsigned int id) {
    for (const LinkTimer& stTimer : kTimers) {
        if (stTimer.nId == id)
            return stTimer.nPeriod;
    }
    return 0;
}

// Diagnosis file lines: the time of the last diagnosis, then one result a line.
std::vector<std::string> ReadDiagnosisLines(const char* path, bool* opened) {
    std::vector<std::string> lines;
    char acPath[512];
    // A null path, a failed resolution and a failed open all end as a null pFile, so the caller
    // sees one outcome: *opened false and an empty list.
    const char* pcHost = path != nullptr ? HOST_ResolvePath(path, acPath, sizeof(acPath)) : nullptr;
    FILE* pFile = pcHost != nullptr ? fopen(pcHost, "r") : nullptr;
    *opened = pFile != nullptr;
    if (pFile == nullptr)
        return lines;
    char acLine[kDiagnosisLine];
    while (fgets(acLine, sizeof(acLine), pFile) != nullptr) {
        // strcspn gives the index of the first CR or LF, or the text's length if there is none, so
        // a last line without a line end stays whole. A blank line is kept as an empty entry.
        acLine[strcspn(acLine, "\r\n")] = '\0';
        lines.emplace_back(acLine);
    }
    fclose(pFile);
    return lines;
}

}  // namespace

// Only the first call builds the state and starts its timers. Later calls return the same object
// after SetEvent has restarted the link tick and stored the new reason.
CStateNormal* CStateNormal::CreateInstance(int reason) {
    if (m_poState == nullptr) {
        m_poState = new CStateNormal();
        for (const LinkTimer& stTimer : kTimers) {
            m_poState->HandleRequestTimer(stTimer.nPeriod, 1, stTimer.nId, eTIMER_START);
            if (stTimer.bPausedAfterStart)
                m_poState->HandleRequestTimer(stTimer.nPeriod, 1, stTimer.nId, eTIMER_PAUSE);
        }
    }
    m_poState->SetEvent(reason);
    return m_poState;
}

// Clearing the pointer makes a second call do nothing and lets a later CreateInstance build a
// fresh state.
void CStateNormal::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

CStateNormal::CStateNormal()
    : m_poControlConnector(nullptr),
      m_poNFCWriter(nullptr),
      m_nReason(0),
      m_nConnectivity(0),
      m_poSynthesizer(nullptr),
      m_poCommandHandler(nullptr),
      m_poBlackBoxHandler(nullptr),
      m_poReservationHandler(nullptr),
      m_strRecentBlackBox(kInitialRecentBlackBox),
      m_nLastJoyCode(kNoJoyCode),
      m_bUpdateChecked(false),
      m_bClientAskedRegistration(false) {
    m_poNFCWriter = new CNFCWriter();
    m_poSynthesizer = new CJSONSynthesizer();
    m_poCommandHandler = new CCommandHandler(m_poSmartControlManagerServiceMessage);
    m_poReservationHandler = new CReservationHandler(m_poSmartControlManagerServiceMessage);
    m_poBlackBoxHandler = new CBlackBoxHandler(m_poSmartDataManagerServiceMessage);
    // The registration state is created here although SwitchToRegistration enters it later; the
    // destructor destroys it as its last step.
    CStateRegOn::CreateInstance(0);
    m_poSmartDataManagerServiceMessage->SendSmartDataManagerMessage(
        eSMARTDATAMANAGER_REQUEST_RECENT_ABSTRACT);
    // The port opens last, so that no client request finds the state half built.
    m_poControlConnector = new CCommunicationWorker(this, CONTROL_PORT, nullptr);
    m_poControlConnector->DoStart("/ControlConnWorkl", GetCommunicationWorkerPriority(),
                                  COMMUNICATION_MAX_BODY);
}

CStateNormal::~CStateNormal() {
    // The worker is finalized before the other members are deleted, since its callbacks use the
    // NFC writer and the handlers. The lock is not held here: OnCWDisconnect takes it, and a
    // callback under way must be able to finish.
    m_poControlConnector->DoFinalize();
    delete m_poControlConnector;
    m_poNFCWriter->DoFinalize();
    delete m_poNFCWriter;
    delete m_poSynthesizer;
    delete m_poCommandHandler;
    delete m_poBlackBoxHandler;
    delete m_poReservationHandler;
    {
        // The registration state's worker still runs and requests timers under the lock.
        std::lock_guard<std::mutex> oLock(HandlerLock());
        for (const LinkTimer& stTimer : kTimers)
            HandleRequestTimer(stTimer.nPeriod, 1, stTimer.nId, eTIMER_STOP);
    }
    // Stays outside the locked block: the registration worker needs the lock for its timer
    // requests, so holding it here could keep that worker from ending.
    CStateRegOn::DestroyInstance();
}

const char* CStateNormal::GetNameEvent() {
    return "SMARTCONTROLMANAGER_NORMAL_STATE";
}

void CStateNormal::SetEvent(int reason) {
    HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_LINK_TICK), 1, eSMARTCONTROL_TIMER_LINK_TICK,
                       eTIMER_RESTART);
    m_nReason = reason;
}

// A failed send is logged but not returned, so callers cannot tell whether the client received the
// text. An empty text, such as a report that produced no JSON, is stopped here.
void CStateNormal::SendJSONMessageToClient(const std::string& text) {
    if (text.empty()) {
        DEBG_Print(eDEBG_WARN, "CStateNormal::SendJSONMessageToClient - Message Buffer Empty\n");
        return;
    }
    if (m_poControlConnector->SendJSON(text.data(), static_cast<unsigned int>(text.size())) < 0)
        DEBG_Print(eDEBG_WARN, "Send data fail\n");
}

std::string CStateNormal::Nickname() {
    char acNickname[SMARTCONTROL_NICKNAME_SIZE];
    // The default goes in first, so the buffer holds a terminated name even if GetNickname writes
    // nothing.
    strcpy(acNickname, SMARTCONTROL_DEFAULT_NICKNAME);
    GetNickname(acNickname, sizeof(acNickname));
    return acNickname;
}

// Pausing the alive timer keeps it from expiring for a client that is already being dropped.
// m_nConnectivity is left alone; LogoutRoutine clears it and publishes the change.
void CStateNormal::DropClient() {
    HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_ALIVE), 1, eSMARTCONTROL_TIMER_ALIVE, eTIMER_PAUSE);
    m_poControlConnector->DoReconnect();
}

int CStateNormal::OnCWConnect() {
    // Run takes the same mutex, so a login or logout cannot mix with a report that is being
    // handled.
    std::lock_guard<std::mutex> oLock(HandlerLock());
    LoginRoutine();
    return 0;
}

int CStateNormal::OnCWDisconnect() {
    std::lock_guard<std::mutex> oLock(HandlerLock());
    DEBG_Print(eDEBG_INFO, "CStateNormal::OnCWDisconnect\n");
    LogoutRoutine();
    return 0;
}

void CStateNormal::LoginRoutine() {
    HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_LINK_TICK), 1, eSMARTCONTROL_TIMER_LINK_TICK,
                       eTIMER_RESTART);
    // exchange sets the new value and hands back the old one in a single step: 0 on a real login,
    // 1 when the client was already logged in. A repeated login thus sends the requests below
    // again but leaves the NFC flag as it is.
    const int nOld = m_nConnectivity.exchange(1);
    HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_ALIVE), 1, eSMARTCONTROL_TIMER_ALIVE, eTIMER_RESTART);
    m_poSmartDataManagerServiceMessage->SendSmartDataManagerMessage(
        eSMARTDATAMANAGER_REQUEST_RECENT_ABSTRACT);
    // The total state that comes back to Run makes SendConnectInit send the client the whole
    // picture at once.
    m_poSmartControlManagerServiceMessage->PublishRequestTotalRobotState();
    m_poSmartControlManagerServiceMessage->PublishNetworkConnection(1);
    if (nOld != 1) {
        m_poNFCWriter->ChangeNFCConnFlag(1);
        HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_ALIVE), 1, eSMARTCONTROL_TIMER_ALIVE, eTIMER_RESTART);
    }
}

// Mirrors LoginRoutine: the requests and publications go out on each call, but the NFC flag is
// cleared only if the client was logged in before.
void CStateNormal::LogoutRoutine() {
    HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_LINK_TICK), 1, eSMARTCONTROL_TIMER_LINK_TICK,
                       eTIMER_RESTART);
    // A logged-out client sends no ALIVE, so a timer left running would expire and make Run drop
    // the connection again.
    HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_ALIVE), 1, eSMARTCONTROL_TIMER_ALIVE, eTIMER_PAUSE);
    const int nOld = m_nConnectivity.exchange(0);
    m_poSmartDataManagerServiceMessage->SendSmartDataManagerMessage(
        eSMARTDATAMANAGER_REQUEST_RECENT_ABSTRACT);
    DEBG_Print(eDEBG_INFO, "CStateNormal::CheckNameCommunicationWorker - Disconnected\n");
    m_poSmartDataManagerServiceMessage->SendSmartDataManagerMessage(eSMARTDATAMANAGER_REQUEST_CLOSE_CONNECT);
    m_poSmartControlManagerServiceMessage->PublishNetworkConnection(0);
    if (nOld != 0)
        m_poNFCWriter->ChangeNFCConnFlag(0);
}

// A rejected frame returns 0 just like a handled one; only the log tells them apart. Requests are
// taken only while the current state's name is NORMAL, because the port stays open when the
// service changes to registration.
int CStateNormal::OnCWRecvNotify(void* frame, unsigned int) {
    std::lock_guard<std::mutex> oLock(HandlerLock());
    const char* pcState = GetNameCurrentState();
    if (pcState == nullptr) {
        DEBG_Print(eDEBG_WARN, "CStateNormal::OnCWRecvNotify - Current State is Null.\n");
        return 0;
    }
    if (strcmp(pcState, GetNameState()) != 0) {
        DEBG_Print(eDEBG_INFO, "CStateNormal::OnCWRecvNotify - %s State. Ignore Message.\n", pcState);
        return 0;
    }
    if (frame == nullptr) {
        DEBG_Print(eDEBG_ERROR, "CStateNormal::OnCWRecvNotify - NULL pointer error (pvArg) \n");
        return 0;
    }
    if (CCommunicationWorker::ExtractHeader(frame).nType != COMMUNICATION_TYPE_JSON) {
        DEBG_Print(eDEBG_WARN, "CStateNormal::OnCWRecvNotify - Not JSON Message (pvArg) \n");
        return 0;
    }
    const char* pcBody = static_cast<const char*>(frame) + COMMUNICATION_HEADER_SIZE;
    DEBG_Print(eDEBG_ERROR, "CStateNormal::OnCWRecvNotify - MSG : %s\n\n", pcBody);
    // m_stRequest is reused for each frame; clearing it keeps values of the previous request from
    // showing through in fields the parser does not set.
    memset(&m_stRequest, 0, sizeof(m_stRequest));
    CSmartControlJSONMessageParser oParser;
    if (oParser.GetSmartControlManagerMsg(&m_stRequest, pcBody) == 0) {
        DEBG_Print(eDEBG_WARN, "CStateNormal::OnCWRecvNotify - Can't Parsing JSON Message (pvArg) \n");
        return 0;
    }
    HandleRequest();
    return 0;
}

// Dispatches by kind, then by code, with the lock held by OnCWRecvNotify. An unknown kind is
// dropped without an answer to the client.
void CStateNormal::HandleRequest() {
    CSmartControlManagerServiceMessage* poMessage = m_poSmartControlManagerServiceMessage;
    const int nCode = m_stRequest.nCode;
    switch (m_stRequest.nKind) {
        case eSCKIND_COMMAND:
            // Registration takes its own path because it needs a logged-in client and must leave a
            // mark for SwitchToRegistration.
            if (nCode == eSC_COMMAND_ROBO_REG)
                CheckRegisterRequest();
            else
                m_poCommandHandler->CommandMessage(&m_stRequest);
            break;
        case eSCKIND_JOY:
            CheckNameJoy(nCode);
            break;
        case eSCKIND_RESERVATION:
            m_poReservationHandler->ReservationMessage(&m_stRequest);
            break;
        case eSCKIND_VERSION:
            if (nCode == eSC_VERSION_REQUEST)
                SendJSONMessageToClient(JSON_Format("{\"VERSION\":{\"RESPONSE\":{\"NOW\":\"%d\"}}}",
                                                    SMARTCONTROL_SOFTWARE_VERSION));
            else if (nCode == eSC_VERSION_UPDATE && m_bUpdateChecked) {
                // Reached only after Run has received the MD5 passed message and set
                // m_bUpdateChecked. With false the client gets no UPDATE text about the outcome.
                poMessage->PublishUpdateNotice(1);
                DoFirmwareUpdate(false);
            }
            break;
        case eSCKIND_SESSION:
            CheckNameSession(nCode);
            break;
        case eSCKIND_TIME_SET: {
            const TimesetInfo& stTime = m_stRequest.uData.stTimeset;
            // The arguments are in alphabetical order (day, hour, minute, month, second, weekday,
            // year), not calendar order; swapping two of them would still compile.
            poMessage->PublishTimesetDataTransfer(0, stTime.nDay, stTime.nHour, stTime.nMinute, stTime.nMonth,
                                                  stTime.nSecond, stTime.nWeekday, stTime.nYear);
            break;
        }
        case eSCKIND_NICKNAME:
            CheckNameNickname(nCode, m_stRequest.uData.acText);
            break;
        case eSCKIND_BLACKBOX:
            m_poBlackBoxHandler->BlackBoxMessage(&m_stRequest);
            break;
        case eSCKIND_COMMUNICATIONWORKER:
            // The routines are called directly because the lock is already held; OnCWConnect would
            // lock the same std::mutex a second time and block.
            if (nCode == eSC_WORKER_CONNECT)
                LoginRoutine();
            else if (nCode == eSC_WORKER_DISCONNECT)
                LogoutRoutine();
            break;
        case eSCKIND_DIAGNOSIS:
            CheckNameDiagnosis(nCode);
            break;
        case eSCKIND_JIG:
            if (nCode == eSC_JIG_SET_BIRTH)
                poMessage->PublishJigInfo(eSMARTCONTROLMANAGER_JIG_SET_BIRTH);
            break;
        case eSCKIND_CLEANING_TIME:
            if (nCode == eSC_CLEANING_TIME_REQUEST)
                poMessage->PublishRequestCleaningTime();
            break;
        default:
            break;
    }
}

void CStateNormal::CheckRegisterRequest() {
    if (m_nConnectivity != 1) {
        DEBG_Print(eDEBG_WARN, "CStateNormal::Run - Turning into register mode failed\n");
        // The refusal is published with 5, the same value SwitchToRegistration uses when it
        // refuses.
        m_poSmartControlManagerServiceMessage->PublishRegisterMode(5);
        return;
    }
    // Marks the coming switch as the client's own wish; SwitchToRegistration reads the mark once
    // and clears it.
    m_bClientAskedRegistration = true;
    m_poCommandHandler->CommandMessage(&m_stRequest);
}

// ALIVE and CHECK get the same answer, but only ALIVE restarts the alive timer, so a client that
// sends nothing but CHECK is still dropped when the 7 periods are over. BYE drops the client
// without an answer.
void CStateNormal::CheckNameSession(int code) {
    if (code == eSC_SESSION_ALIVE) {
        HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_ALIVE), 1, eSMARTCONTROL_TIMER_ALIVE, eTIMER_RESTART);
        SendJSONMessageToClient("{\"SESSION\":\"CHECK_POSITIVE\"}");
    } else if (code == eSC_SESSION_BYE) {
        DEBG_Print(eDEBG_INFO, "CStateNormal::CheckNameSession - BYE received.\n");
        DropClient();
    } else if (code == eSC_SESSION_CHECK) {
        SendJSONMessageToClient("{\"SESSION\":\"CHECK_POSITIVE\"}");
    }
}

void CStateNormal::CheckNameNickname(int code, const char* name) {
    if (code == eSC_NICKNAME_SET) {
        SetNickname(name);
        m_poSmartControlManagerServiceMessage->PublishNicknameChanged();
        // The name is read back instead of echoing the request, so the NFC tag and the client both
        // get what GetNickname now reports. Escaping is for the JSON text only; the tag gets the
        // plain name.
        const std::string nickname = Nickname();
        m_poNFCWriter->InitNFCTagWrite(nickname.c_str());
        SendJSONMessageToClient(
            JSON_Format("{\"NICKNAME\":{\"RESPONSE\":\"%s\"}}", JSON_Escaped(nickname.c_str()).c_str()));
    } else if (code == eSC_NICKNAME_REQUEST) {
        SendJSONMessageToClient(
            JSON_Format("{\"NICKNAME\":{\"RESPONSE\":\"%s\"}}", JSON_Escaped(Nickname().c_str()).c_str()));
    }
}

void CStateNormal::CheckNameDiagnosis(int code) {
    CSmartControlManagerServiceMessage* poMessage = m_poSmartControlManagerServiceMessage;
    switch (code) {
        case eSC_DIAGNOSIS_REQUEST: {
            bool bRecent = false;
            SendJSONMessageToClient(DiagnosisAnswer(&bRecent));
            break;
        }
        case eSC_DIAGNOSIS_STOP:
            poMessage->PublishDiagnosisStop();
            break;
        case eSC_DIAGNOSIS_INNER_STATE:
            poMessage->PublishRequestDiagnosisInnerState();
            break;
        case eSC_DIAGNOSIS_RECENT:
            SendJSONMessageToClient(
                JSON_Format("{\"DIAGNOSIS\":{\"RECENT\":\"%s\"}}", HasRecentDiagnosis() ? "true" : "false"));
            break;
        default:
            break;
    }
}

// The first line is the time and each further line one result: lines T, A and B give TIME "T",
// TOTAL_NUM "2" and RESULT_LIST ["A","B"], with *recent true. A file that is missing or empty
// still yields a valid answer, with time 0, count 0 and an empty list.
std::string CStateNormal::DiagnosisAnswer(bool* recent) {
    bool bOpened = false;
    const std::vector<std::string> lines = ReadDiagnosisLines(GetDiagnosisFilePath(), &bOpened);
    if (!bOpened)
        DEBG_Print(eDEBG_WARN, "file open error!\n");
    const std::string time = lines.empty() ? std::string("0") : JSON_Escaped(lines[0].c_str());
    std::string list;
    for (size_t i = 1; i < lines.size(); ++i)
        list += (i > 1 ? ",\"" : "\"") + JSON_Escaped(lines[i].c_str()) + "\"";
    *recent = lines.size() > 1;
    return JSON_Format(
        "{\"DIAGNOSIS\":{\"RESPONSE\":{\"TIME\":\"%s\",\"TOTAL_NUM\":\"%d\",\"RESULT_LIST\":[%s]}}}",
        time.c_str(), lines.empty() ? 0 : static_cast<int>(lines.size() - 1), list.c_str());
}

// Builds the whole answer and drops the text, so the file is read again on each call and the flag
// follows the same rule as the list: at least one result line.
bool CStateNormal::HasRecentDiagnosis() {
    bool bRecent = false;
    DiagnosisAnswer(&bRecent);
    return bRecent;
}

void CStateNormal::CheckNameJoy(int code) {
    // A held key arrives as the same code again and again; it only extends the joystick timer and
    // is not published twice. Release is left out of this shortcut, so a repeated release is
    // published each time.
    if (m_nLastJoyCode != eSC_JOY_RELEASE && m_nLastJoyCode == code) {
        HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_JOYSTICK), 1, eSMARTCONTROL_TIMER_JOYSTICK,
                           eTIMER_RESTART);
        return;
    }
    // The check and the subtraction rely on the joystick codes being consecutive, from forward as
    // the lowest to release as the highest; forward becomes key 0.
    if (code < eSC_JOY_FORWARD || code > eSC_JOY_RELEASE)
        return;
    const unsigned char nKey = static_cast<unsigned char>(code - eSC_JOY_FORWARD);
    // While a key is down the timer runs, and if the client falls silent Run turns its expiry into
    // a release. After a release nothing is left to watch, so it is paused.
    HandleRequestTimer(PeriodOf(eSMARTCONTROL_TIMER_JOYSTICK), 1, eSMARTCONTROL_TIMER_JOYSTICK,
                       code == eSC_JOY_RELEASE ? eTIMER_PAUSE : eTIMER_RESTART);
    m_poSmartControlManagerServiceMessage->PublishJoyInputData(nKey, 1);
    m_nLastJoyCode = code;
}

void CStateNormal::DoFirmwareUpdate(bool answerClient) {
    const char* pcUsrData = GetUsrDataPath();
    const char* pcFlagName = GetUpdateFlagFileName();
    DEBG_Print(eDEBG_INFO, "CStateNormal::DoFirmwareUpdate() - %s\n",
               GetFirmwareUpdateFilePath() != nullptr ? GetFirmwareUpdateFilePath() : "");
    // Without its folder or flag name there is nothing to install to: the update is refused.
    bool bDone = false;
    std::string flagPath;
    std::string target;
    if (pcUsrData != nullptr && pcFlagName != nullptr) {
        // Folder and name are joined as they stand, so the folder path must bring its own trailing
        // separator.
        flagPath = std::string(pcUsrData) + pcFlagName;
        target = std::string(pcUsrData) + "update.axf";
        const FILE_HANDLE hFlag = FILE_Open(flagPath.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE);
        if (hFlag != FILE_INVALID_HANDLE) {
            FILE_Close(hFlag);
            // The link of an earlier update would make this one fail.
            FILE_Control_Remove(target.c_str());
            // The flag file already exists at this point, so a failed copy has to go through the
            // cleanup below.
            bDone = FILE_Control_Copy(kUpdateProgram, target.c_str()) >= 0;
        }
    }
    if (bDone) {
        DEBG_Print(eDEBG_INFO, "CStateNormal::DoFirmwareUpdate() - Restart To Update\n");
    } else {
        DEBG_Print(
            eDEBG_ERROR,
            "CStateNormal::DoFirmwareUpdate() - oUpdateFlagFile Creation Failed or update.axf Copy Failed\n");
        // Removes both files, so that no flag remains without its program. An empty flagPath means
        // a name was missing and nothing was created.
        if (!flagPath.empty()) {
            FILE_Control_Remove(flagPath.c_str());
            FILE_Control_Remove(target.c_str());
        }
    }
    // The client hears of success only once the update is in place; a failed installation is
    // reported with the protocol's one failure text.
    if (answerClient)
        SendJSONMessageToClient(bDone ? "{\"UPDATE\":\"COMPLETE\"}" : "{\"UPDATE\":\"MD5_FAILED\"}");
    // Published after success and failure alike, and after the client's answer, which has to go
    // out first.
    m_poSmartControlManagerServiceMessage->PublishShutdown();
}
