// The normal state's Run: the application's reports, the link timers and the data link's and
// black box's publications, most of them sent to the control client as one JSON text.
#include <cstring>

#include "SmartControl/json/json_synthesizer.h"
#include "SmartControl/json/json_text.h"
#include "SmartControl/state/nfc_writer.h"
#include "SmartControl/state/state_normal.h"
#include "SmartControl/state/state_reg_on.h"
#include "catalog/black_box_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "catalog/smart_data_manager_service_message.h"
#include "library/communication_worker.h"
#include "osal/debug.h"

namespace {

// Most characters SendRecentBlackBox takes from a text, counted before escaping, so the JSON sent
// can be longer.
constexpr int kRecentTextLimit = 1023;
// Upper bound for the diary end text; Run lowers it to the payload's capacity when that is
// smaller.
constexpr int kDiaryEndText = 256;
// Value of m_eCurrentState in which SwitchToRegistration refuses, even if the client itself asked.
constexpr int kStateRefusingRegistration = 16;

// The payload's text of at most `capacity` bytes, safe when the sender left it unterminated.
std::string PayloadText(const signed char* payload, int capacity) {
    // The capacity is tested before the cast because Run's subtraction of the text offset can make
    // it negative, and as a size_t that would be a huge length. With a capacity of 4, the bytes
    // "abcdef" give "abcd".
    if (payload == nullptr || capacity <= 0)
        return std::string();
    const char* pcText = reinterpret_cast<const char*>(payload);
    return std::string(pcText, strnlen(pcText, static_cast<size_t>(capacity)));
}

}  // namespace

// Returns -1 only for a null message; a type without a case is ignored and returns 0 like the
// rest.
int CStateNormal::Run(AServiceMessage* message) {
    if (message == nullptr) {
        DEBG_Print(eDEBG_ERROR, "CStateNormal::Run - NULL pointer error (poMessage) \n");
        return -1;
    }
    // Held until return, so a report and a client request from the port's callbacks take turns on
    // m_stRequest, the joystick code and the black box text. Nothing called below may lock it
    // again.
    std::lock_guard<std::mutex> oLock(HandlerLock());
    CSmartControlManagerServiceMessage oReport(message);
    const int nParam = message->GetMessageParam();
    const signed char* pcPayload = message->GetPayload();
    // Just a view of the payload; it may be read only in the cases whose message carries a robot
    // state.
    const SmartControlManagerRobotState_t* pstState =
        reinterpret_cast<const SmartControlManagerRobotState_t*>(pcPayload);
    std::string text;
    switch (message->GetMessageType()) {
        case eSMARTCONTROLMANAGER_RESPONSE:
            // Other values send nothing to the client.
            if (nParam == 0 || nParam == 1)
                SendJSONMessageToClient(nParam == 1 ? "{\"RESPONSE\":\"POS\"}" : "{\"RESPONSE\":\"NEG\"}");
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_TOTAL_ROBOT_STATE:
            SendConnectInit(message);
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_ROBOT_STATE: {
            const std::string name =
                PayloadText(pcPayload + offsetof(SmartControlManagerRobotState_t, m_acStateName),
                            sizeof(pstState->m_acStateName));
            // The state number comes from the message parameter here, while SendConnectInit takes
            // it from the payload. Both pass the address of m_eCurrentState, which
            // SwitchToRegistration tests later.
            m_poSynthesizer->SwitchRobotStateMessageToJSON(nParam, pstState->m_nEmergency, &text,
                                                           &m_eCurrentState, name.c_str());
            SendJSONMessageToClient(text);
            break;
        }
        case eSMARTCONTROLMANAGER_RESPONSE_CLEAN_MODE:
            m_poSynthesizer->SwitchCleanModeMessageToJSON(nParam, &text, m_szCurrentCleanMode);
            SendJSONMessageToClient(text);
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_TURBO_MODE:
            m_poSynthesizer->SwitchTurboModeMessageToJSON(nParam, &text);
            SendJSONMessageToClient(text);
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_REPEAT_MODE:
            m_poSynthesizer->SwitchRepeatModeMessageToJSON(nParam, &text);
            SendJSONMessageToClient(text);
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_BATTERY_LEVEL: {
            // The synthesizer wants a place for the level; nothing here reads it afterwards.
            signed char nStored = 0;
            m_poSynthesizer->SwitchBatteryLevelMessageToJSON(nParam, &text, &nStored);
            SendJSONMessageToClient(text);
            break;
        }
        case eSMARTCONTROLMANAGER_RESPONSE_RESERVATION_DATA:
            m_poSynthesizer->MakeJSONFromReservationData(pstState->m_nReservation, pstState->m_nCleanMode,
                                                         &text, m_szCurrentCleanMode);
            SendJSONMessageToClient(text);
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_RESULT: {
            bool bRecent = false;
            // The message is only the signal; the results themselves are read from the diagnosis
            // file.
            SendJSONMessageToClient(DiagnosisAnswer(&bRecent));
            break;
        }
        case eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_ERROR:
            m_poSynthesizer->SwitchDiagnosisErrorMessageToJSON(nParam, &text);
            SendJSONMessageToClient(text);
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_VOICE_MODE:
            m_poSynthesizer->SwitchVoiceModeMessageToJSON(nParam, &text);
            SendJSONMessageToClient(text);
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_INNER_STATE:
            if (nParam == 0 || nParam == 1)
                SendJSONMessageToClient(JSON_Format("{\"DIAGNOSIS\":{\"INNER_STATE\":\"%s\"}}",
                                                    nParam == 1 ? "COMPLETE" : "DOING"));
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_CLEANING_TIME:
            SendJSONMessageToClient(JSON_Format("{\"CLEAN_TIME\":\"%d\"}", nParam));
            break;
        case eSMARTCONTROLMANAGER_RESPONSE_RESERVATION_LIST: {
            const auto* pstEntries =
                reinterpret_cast<const SmartControlManagerPublishReservationData_t*>(pcPayload);
            // A count below 0 or above the maximum is treated as 0, so the client gets an empty
            // list and no entry beyond the allowed number is read.
            const int nCount = nParam >= 0 && nParam <= SMARTCONTROL_MAX_RESERVATIONS ? nParam : 0;
            const std::string mode =
                nCount > 0 ? PayloadText(pcPayload + 6, SMARTCONTROL_RESERVATION_MODE_SIZE) : "";
            m_poSynthesizer->MakeJSONFromReservationList(&text, nCount, pstEntries, mode.c_str());
            // The synthesizer's text is already JSON, so it goes in without quotes.
            SendJSONMessageToClient(JSON_Format("{\"RESERVATION\":{\"RESP_RSVSTATE\":%s}}", text.c_str()));
            break;
        }
        case eSMARTCONTROL_TIMER_JOYSTICK:
            // The key was not repeated in time, so it is treated as released. This also stores
            // release as the last code, so the same key pressed again is published as new.
            CheckNameJoy(eSC_JOY_RELEASE);
            HandleRequestTimer(2, 1, eSMARTCONTROL_TIMER_JOYSTICK, eTIMER_PAUSE);
            break;
        case eSMARTCONTROL_TIMER_LINK_TICK:
            DEBG_Print(eDEBG_INFO, "CStateNormal::Run - %s to Client \n",
                       m_nConnectivity == 1 ? "Connected" : "Disconnected");
            // The timer is restarted after each expiry, which keeps the connection log line
            // coming.
            HandleRequestTimer(2, 1, eSMARTCONTROL_TIMER_LINK_TICK, eTIMER_RESTART);
            break;
        case eSMARTCONTROL_TIMER_ALIVE:
            DEBG_Print(eDEBG_WARN,
                       "CStateNormal::Run - ALIVE message hasn't been arrived within the interval \n");
            // Reached when neither a login nor an ALIVE has restarted the timer for its 7 periods.
            DropClient();
            break;
        case eSMARTCONTROLMANAGER_REQUEST_REFRESH_NETWORK_SETTING:
            if (m_poNFCWriter->CheckNetworkSetting() == 0)
                m_poSmartControlManagerServiceMessage->PublishJigInfo(eSMARTCONTROLMANAGER_JIG_BEGIN);
            // The tag is rewritten whatever the check above returned.
            m_poNFCWriter->InitNFCTagWrite(Nickname().c_str());
            break;
        case eSMARTCONTROLMANAGER_COMMAND_REQUEST_ROBOREGONOFF:
            SwitchToRegistration();
            break;
        case eSMARTDATAMANAGER_PUBLISH_MD5_PASSED:
            // Set before the installation, so that a later version update request may install as
            // well.
            m_bUpdateChecked = true;
            m_poSmartControlManagerServiceMessage->PublishUpdateNotice(1);
            DoFirmwareUpdate(true);
            break;
        case eSMARTDATAMANAGER_PUBLISH_MD5_FAILED:
            // The same text DoFirmwareUpdate sends for a failed installation, so the client cannot
            // tell the two apart.
            SendJSONMessageToClient("{\"UPDATE\":\"MD5_FAILED\"}");
            break;
        case eSMARTDATAMANAGER_PUBLISH_RECENT_ABSTRACT:
            // The text starts behind a fixed offset, so the capacity shrinks by the same amount;
            // otherwise the read could run past the payload's end.
            SendRecentBlackBox(PayloadText(pcPayload + SMARTDATA_RECENT_TEXT_OFFSET,
                                           message->GetPayloadCapacity() - SMARTDATA_RECENT_TEXT_OFFSET)
                                   .c_str());
            break;
        case eSMARTDATAMANAGER_PUBLISH_DISCONNECTED:
            DEBG_Print(eDEBG_INFO, "CStateNormal - Recv. eSMARTDATAMANAGER_PUBLISH_DISCONNECTED\n");
            // Without a logged-in client there is nothing to drop, and the port's worker is left
            // undisturbed.
            if (m_nConnectivity == 1) {
                DEBG_Print(eDEBG_INFO, "CStateNormal - Do Disconnect\n");
                DropClient();
            }
            break;
        case eBLACKBOX_DIARY_LOG_END:
            SendRecentBlackBox(
                PayloadText(pcPayload, std::min(kDiaryEndText, message->GetPayloadCapacity())).c_str());
            break;
        default:
            break;
    }
    return 0;
}

void CStateNormal::SendRecentBlackBox(const char* text) {
    std::string value(text, strnlen(text, kRecentTextLimit));
    // The word false is kept as a plain string, while any other text becomes an array with one
    // escaped string. The result is stored before sending, so a client that logs in later still
    // finds it in CONNECT_INIT.
    m_strRecentBlackBox = value == "false" ? std::string("{\"BLACKBOX\":{\"RECENT_ABS\":\"false\"}}")
                                           : JSON_Format("{\"BLACKBOX\":{\"RECENT_ABS\":[\"%s\"]}}",
                                                         JSON_Escaped(value.c_str()).c_str());
    SendJSONMessageToClient(m_strRecentBlackBox);
}

// Answers the total state request of LoginRoutine with one text that holds everything a client
// needs at the start. The parts come from the payload, the stored nickname, the diagnosis file and
// the last black box text.
void CStateNormal::SendConnectInit(AServiceMessage* message) {
    const auto* pstState = reinterpret_cast<const SmartControlManagerRobotState_t*>(message->GetPayload());
    const std::string name =
        PayloadText(message->GetPayload() + offsetof(SmartControlManagerRobotState_t, m_acStateName),
                    static_cast<int>(sizeof(pstState->m_acStateName)));
    std::string state, mode, turbo, repeat, battery, reservation, voice;
    m_poSynthesizer->SwitchRobotStateMessageToJSON(pstState->m_nState, pstState->m_nEmergency, &state,
                                                   &m_eCurrentState, name.c_str());
    m_poSynthesizer->SwitchCleanModeMessageToJSON(pstState->m_nCleanMode, &mode, m_szCurrentCleanMode);
    m_poSynthesizer->SwitchTurboModeMessageToJSON(pstState->m_nTurbo, &turbo);
    m_poSynthesizer->SwitchRepeatModeMessageToJSON(pstState->m_nRepeat, &repeat);
    signed char nStored = 0;
    m_poSynthesizer->SwitchBatteryLevelMessageToJSON(pstState->m_nBattery, &battery, &nStored);
    m_poSynthesizer->MakeJSONFromReservationData(pstState->m_nReservation, pstState->m_nReservationMode,
                                                 &reservation, m_szCurrentCleanMode);
    m_poSynthesizer->SwitchVoiceModeMessageToJSON(pstState->m_nVoiceMode, &voice);
    const std::string nickname = JSON_Escaped(Nickname().c_str());
    const char* pcRecent = HasRecentDiagnosis() ? "true" : "false";
    // Carries its own trailing comma, because the format has none between this part and the next.
    // In state 4 with a time of 12 it is {"CLEAN_TIME":"12"}, and in states other than 4 and 5 it
    // is empty and leaves no stray comma.
    const std::string cleaningTime =
        pstState->m_nState == 4 || pstState->m_nState == 5
            ? JSON_Format("{\"CLEAN_TIME\":\"%d\"},", static_cast<int>(pstState->m_nCleaningTime))
            : std::string();
    // The twelve arguments must follow the placeholders, not the order in which the parts were
    // built above: turbo, repeat and battery come before the clean mode. Only the version is a %d.
    SendJSONMessageToClient(
        JSON_Format("{\"CONNECT_INIT\":[%s,%s%s,%s,%s,%s,%s,{\"NICKNAME\":\"%s\"},{\"VERSION\":\"%d\"},%s,{"
                    "\"DIAGNOSIS\":{"
                    "\"RECENT\":\"%s\"}},%s]}",
                    state.c_str(), cleaningTime.c_str(), turbo.c_str(), repeat.c_str(), battery.c_str(),
                    mode.c_str(), reservation.c_str(), nickname.c_str(), SMARTCONTROL_SOFTWARE_VERSION,
                    m_strRecentBlackBox.c_str(), pcRecent, voice.c_str()));
}

void CStateNormal::SwitchToRegistration() {
    // The mark is cleared before any check, so one client request allows at most one attempt, even
    // if that attempt is refused.
    const bool bAskedByClient = m_bClientAskedRegistration;
    m_bClientAskedRegistration = false;
    // A logged-in client blocks a switch it did not ask for. Without a client, or with its
    // request, only the refusing state stands in the way.
    if ((m_nConnectivity == 1 && !bAskedByClient) || m_eCurrentState == kStateRefusingRegistration) {
        DEBG_Print(eDEBG_WARN, "CStateNormal::Run - Turning into register mode failed\n");
        m_poSmartControlManagerServiceMessage->PublishRegisterMode(5);
        return;
    }
    DEBG_Print(eDEBG_INFO, "CStateNormal::Run - Robot turns into register mode\n");
    // With the flag at 0 the service stays in the normal state and keeps its client; only the jig
    // message goes out.
    if (m_poNFCWriter->GetAccessPointFlag() == 0) {
        m_poSmartControlManagerServiceMessage->PublishJigInfo(eSMARTCONTROLMANAGER_JIG_BEGIN);
        return;
    }
    // The client is dropped before the SSID and the state change, and mode 1 is published last,
    // once the switch has been made. The refusal above publishes 5 instead.
    DropClient();
    CChangeSSID(eSSID_REGISTRATION);
    ChangeState(CStateRegOn::CreateInstance(0));
    m_poSmartControlManagerServiceMessage->PublishRegisterMode(1);
}
