/*
 * Runs phone registration as one state of the service. CreateInstance enters it: it builds the
 * single state object and its socket worker on first use, starts the worker and restarts the
 * registration timer. Frames then arrive in OnCWRecvNotify, service messages and the timer's
 * expiry in Run. Both hold HandlerLock and may call HandleRequestRegOff, which either reports that
 * registration goes on or returns to the normal state.
 */
#include "SmartControl/state/state_reg_on.h"

#include <cstring>

#include "SmartControl/json/json_text.h"
#include "SmartControl/json/smart_control_json_message_parser.h"
#include "library/communication_worker.h"
#include "SmartControl/state/network_identity.h"
#include "SmartControl/state/state_normal.h"
#include "catalog/smart_control_manager_service_message.h"
#include "driver/wifi_driver.h"
#include "message/service_message.h"
#include "osal/debug.h"

CStateRegOn* CStateRegOn::m_poState = nullptr;
CCommunicationWorker* CStateRegOn::m_poControlConector = nullptr;

namespace {
// The window counts from the latest request, not from entry, because SetEvent restarts the timer
// each time: a request at tick 50 lasts until tick 110.
constexpr unsigned int kRegistrationPeriod = 60;
// Published values, which differ from the reason codes of HandleRequestRegOff: reason 0 publishes
// 6, reason 1 publishes 0 and reason 2 publishes 3.
enum eRegisterMode_t { eREGMODE_COMPLETED = 0, eREGMODE_FAILED = 3, eREGMODE_ALREADY = 6 };
}  // namespace

CStateRegOn* CStateRegOn::CreateInstance(int reason) {
    if (m_poState == nullptr)
        m_poState = new CStateRegOn();
    // The state must exist first, since the worker's constructor takes it as the receiver of its
    // callbacks.
    if (m_poControlConector == nullptr)
        m_poControlConector = new CCommunicationWorker(m_poState, REGISTRATION_PORT, nullptr);
    m_poControlConector->DoStart("/ControlConnWorkReg", 0, COMMUNICATION_MAX_BODY);
    m_poState->SetEvent(reason);
    return m_poState;
}

void CStateRegOn::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

CStateRegOn::CStateRegOn() : m_nReason(0) {}

CStateRegOn::~CStateRegOn() {
    if (m_poControlConector != nullptr) {
        // The worker is finalised and deleted together with the state it was built on; clearing
        // the static pointer lets a later CreateInstance build a new one.
        m_poControlConector->DoFinalize();
        delete m_poControlConector;
        m_poControlConector = nullptr;
    }
}

void CStateRegOn::SetEvent(int reason) {
    HandleRequestTimer(kRegistrationPeriod, 1, eSMARTCONTROL_TIMER_REGISTRATION, eTIMER_RESTART);
    m_nReason = reason;
}

int CStateRegOn::Run(AServiceMessage* message) {
    if (message == nullptr) {
        DEBG_Print(eDEBG_ERROR, "\tCStateRegOn::Run - NULL pointer error (poMessage) \n");
        return -1;
    }
    std::lock_guard<std::mutex> oLock(HandlerLock());
    if (message->GetMessageType() == eSMARTCONTROLMANAGER_COMMAND_REQUEST_ROBOREGONOFF) {
        HandleRequestRegOff(0);
    } else if (message->GetMessageType() == eSMARTCONTROL_TIMER_REGISTRATION) {
        m_nReason = 2;
        HandleRequestRegOff(2);
    }
    return 0;
}

int CStateRegOn::OnCWConnect() {
    DEBG_Print(eDEBG_INFO, "CStateRegOn : Connected to Client \n");
    return 0;
}

int CStateRegOn::OnCWDisconnect() {
    DEBG_Print(eDEBG_INFO, "CStateRegOn : Disconnected to Client \n");
    return 0;
}

void CStateRegOn::SendJSONMessageToClient(const std::string& text) {
    if (text.empty()) {
        DEBG_Print(eDEBG_WARN, "CStateRegOn::SendJSONMessageToClient - Message Buffer Empty\n");
        return;
    }
    if (m_poControlConector->SendJSON(text.data(), static_cast<unsigned int>(text.size())) < 0)
        DEBG_Print(eDEBG_WARN, "CStateRegOn::SendJSONMessageToClient - Send JSON fail\n");
}

int CStateRegOn::OnCWRecvNotify(void* frame, unsigned int) {
    std::lock_guard<std::mutex> oLock(HandlerLock());
    const char* pcState = GetNameCurrentState();
    if (pcState == nullptr) {
        DEBG_Print(eDEBG_WARN, "CStateRegOn::OnCWRecvNotify - Current State Name is Null\n");
        return 0;
    }
    if (strcmp(pcState, GetNameState()) != 0) {
        DEBG_Print(eDEBG_INFO, "CStateRegOn::OnCWRecvNotify - %s State. Ignore Message.\n", pcState);
        return 0;
    }
    if (frame == nullptr) {
        DEBG_Print(eDEBG_ERROR, "CStateRegOn::OnCWRecvNotify - NULL pointer error (pvArg) \n");
        return 0;
    }
    if (CCommunicationWorker::ExtractHeader(frame).nType != COMMUNICATION_TYPE_JSON) {
        DEBG_Print(eDEBG_WARN, "CStateRegOn::OnCWRecvNotify - Not JSON Message (pvArg) \n");
        return 0;
    }
    SmartControlManagerMessage_t stRequest;
    memset(&stRequest, 0, sizeof(stRequest));
    CSmartControlJSONMessageParser oParser;
    if (oParser.GetSmartControlManagerMsg(&stRequest,
                                          static_cast<const char*>(frame) + COMMUNICATION_HEADER_SIZE) == 0) {
        DEBG_Print(eDEBG_WARN, "CStateRegOn::OnCWRecvNotify - Can't Parsing JSON Message\n");
        return 0;
    }
    if (stRequest.nKind != eSCKIND_REGISTER)
        return 0;
    if (stRequest.nCode == eSC_REGISTER_REQUEST) {
        // Keeps the stored reason and serves to restart the timer. A successful answer leaves this
        // state current, so the phone can ask again.
        SetEvent(m_nReason);
        std::string answer;
        if (ExtractRegInfo(&answer) == 0) {
            SendJSONMessageToClient(answer);
        } else {
            // The refusal has to go out before HandleRequestRegOff, whose DoReconnect acts on the
            // same worker.
            SendJSONMessageToClient("{\"REGISTER\":{\"RESPONSE\":\"FAIL\"}}");
            HandleRequestRegOff(2);
        }
    } else if (stRequest.nCode == eSC_REGISTER_COMPLETE) {
        // SetEvent restarts the timer and HandleRequestRegOff pauses it, so this order must stay;
        // reversed, the timer would run on in the normal state.
        SetEvent(1);
        HandleRequestRegOff(1);
    }
    return 0;
}

// Called with HandlerLock held by Run or OnCWRecvNotify, so it must not take that non-recursive
// mutex itself. Any reason other than 0 leaves the state; only 1 and 2 also publish a result,
// after the change of state.
int CStateRegOn::HandleRequestRegOff(int reason) {
    if (reason == 0) {
        m_poSmartControlManagerServiceMessage->PublishRegisterMode(eREGMODE_ALREADY);
        return 0;
    }
    m_poControlConector->DoReconnect();
    CChangeSSID(eSSID_NORMAL_AP);
    ChangeState(CStateNormal::CreateInstance(0));
    HandleRequestTimer(kRegistrationPeriod, 1, eSMARTCONTROL_TIMER_REGISTRATION, eTIMER_PAUSE);
    if (reason == 1)
        m_poSmartControlManagerServiceMessage->PublishRegisterMode(eREGMODE_COMPLETED);
    else if (reason == 2)
        m_poSmartControlManagerServiceMessage->PublishRegisterMode(eREGMODE_FAILED);
    return 0;
}

// Writes *out only at the end, so a failure leaves the caller's string untouched. SSID, nickname
// and pass phrase go through JSON_Escaped because a quote or backslash in them would break the
// answer; the temporaries live until JSON_Format returns.
int CStateRegOn::ExtractRegInfo(std::string* out) {
    CWIFIDriver oWifi;
    oWifi.Open("wlan0", 0);
    std::string password;
    if (!NET_ReadApSetting("wpa_passphrase", &password)) {
        DEBG_Print(eDEBG_WARN, "CStateRegOn::ExtractRegInfo - can't read password\n");
        return -1;
    }
    std::string ssid = "QV_DUSTRELL_NotSet";
    if (!NET_ReadApSetting("ssid", &ssid)) {
        DEBG_Print(eDEBG_WARN, "CStateRegOn::ExtractRegInfo - can't read ssid\n");
        return -1;
    }
    if (oWifi.GetWifiMode() != WIFI_MODE_MASTER)
        return -1;
    const std::string mac = NET_MacAddressText(&oWifi);
    // The default is in place before GetNickname runs, so the buffer holds a terminated text even
    // if that call writes nothing.
    char acNickname[SMARTCONTROL_NICKNAME_SIZE];
    strcpy(acNickname, SMARTCONTROL_DEFAULT_NICKNAME);
    GetNickname(acNickname, sizeof(acNickname));
    *out = JSON_Format(
        "{\"REGISTER\":{\"RESPONSE\":{\"SSID\":\"%s\",\"MACADDRESS\":\"%s\",\"NICKNAME\":\"%s\",\"PASSWORD\":"
        "\"%s\"}}}",
        JSON_Escaped(ssid.c_str()).c_str(), mac.c_str(), JSON_Escaped(acNickname).c_str(),
        JSON_Escaped(password.c_str()).c_str());
    return 0;
}
