// Translation of keys, remote codes and the phone link's requests into application events.
#include <cstring>

#include "Event/event_service.h"
#include "catalog/application_events.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/input_manager_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "driver/rtc.h"
#include "library/script_runner.h"
#include "osal/debug.h"

namespace {

// The hold count at which a touch key held down takes its second meaning. The repeats are compared
// for equality, so 30 acts and 31 does not act again.
constexpr uint16_t kLongHoldCount = 30;
// Sub-code shared by the hidden touch codes. The remote's hidden keys cannot reach it: their
// highest value is 0xFF - 0x24 = 219.
constexpr uint8_t kHiddenTouchPattern = 0xFF;
constexpr uint8_t kSubCodePauseConfirm = 10;
// A bit of its own beside the four direction bits, so a stop cannot be taken for a direction.
constexpr uint8_t kJoyStop = 0x10;
// Joystick directions of the remote keys 0x13 to 0x16 and of the phone's keys 0 to 7.
const uint8_t kRemoteJoy[4] = {1, 2, 4, 8};
// The last four entries are diagonals, each the sum of two directions: 5 is 1 + 4, 9 is 1 + 8, 6
// is 2 + 4 and 10 is 2 + 8.
const uint8_t kPhoneJoy[8] = {1, 2, 4, 8, 5, 9, 6, 10};
// The first value past the eight table entries, so the range test in HandleSmartControlJoy and
// this one cannot overlap.
constexpr uint8_t kPhoneJoyRelease = 8;
// Spoken commands of the phone, 1 to 5, as the record's smart voice command.
const uint8_t kSmartVoice[6] = {0, 1, 2, 5, 3, 4};

}  // namespace

void CEventService::HandleUserInput(AServiceMessage* message) {
    CInputManagerServiceMessage oInput(message);
    const InputManagerServiceMessageUserData_t* pstKey = oInput.GetUserInputData();
    // A record that is missing or shorter than the structure is ignored as a whole; neither half
    // of it is translated.
    if (pstKey == nullptr || message->GetMessagePayloadLength() < static_cast<int>(sizeof(*pstKey)))
        return;
    // Copied out first, so that both translations work on values that no longer depend on the
    // message's buffer.
    const InputManagerServiceMessageUserData_t stKey = *pstKey;
    // Both translations write the same three input fields of the shared record, so the touch key
    // must be published before the remote key overwrites them. A code of 0 means no key on that
    // side and gives no event.
    TranslateTouch(stKey.m_nTouchKey, stKey.m_nTouchKind, stKey.m_nTouchCount);
    TranslateRemote(stKey.m_nRemoteKey, stKey.m_nRemoteKind, stKey.m_nRemoteCount);
}

// Stores the key in the shared record first and then picks the event, because Publish takes no
// data but the event id. Where a key needs other values than those received, they are changed just
// before the Publish call.
void CEventService::TranslateTouch(uint8_t code, uint8_t kind, uint16_t count) {
    EventRobotState_t& stRecord = Record();
    stRecord.m_nInputType = kind;
    stRecord.m_nHoldCount = count;
    stRecord.m_nInputCode = code;
    // Matters for key 4 alone, which then has a second meaning when held.
    const bool bSoundChange = Has(eEVENTFUNC_SNDCHANGE_ENABLE);
    switch (code) {
        case 0:
            return;
        case 1:
            // Only a click and the repeat with count 30 do something here. The start of a long
            // press, the other repeats and the release pass without an event.
            if (kind == eINPUTKIND_CLICK) {
                stRecord.m_nHoldCount = 0;
                Publish(Has(eEVENTFUNC_VOICE_COMMAND) ? eROBOEVENT_COMMAND_TOGGLE_VOICERECOGNITION
                                                      : eROBOEVENT_COMMAND_TOGGLE_TURBOMODE);
            } else if (kind == eINPUTKIND_LONG_REPEAT && count == kLongHoldCount &&
                       m_poSmartControlManagerServiceMessage != nullptr) {
                stRecord.m_nHoldCount = 0;
                DEBG_Print(
                    eDEBG_INFO,
                    "CEventService::m_poSmartControlManagerServiceMessage - "
                    "eSMARTCONTROLMANAGER_COMMAND_REQUEST_ROBOREGONOFF ******************************\n");
                // Goes as a request to the smart control manager and not as an application event.
                // The pointer is null when that service is disabled, and the long hold then does
                // nothing.
                m_poSmartControlManagerServiceMessage->SendSmartControlManagerMessage(
                    eSMARTCONTROLMANAGER_COMMAND_REQUEST_ROBOREGONOFF);
            }
            return;
        case 2:
            // Tells the application which cleaning modes are switched off. With no such function
            // configured the code is 0.
            stRecord.m_nSubCode = static_cast<uint8_t>(CleanDisableCode(m_nFunction));
            Publish(eROBOEVENT_COMMAND_MODE_OR_UP);
            return;
        case 3:
            Publish(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME);
            return;
        case 4:
            // Without the sound function the key has one meaning, so each kind of press is passed
            // on as it comes.
            if (!bSoundChange) {
                Publish(eROBOEVENT_COMMAND_HOMING_OR_DOWN);
            } else if (kind == eINPUTKIND_CLICK ||
                       (kind == eINPUTKIND_LONG_RELEASE && count < kLongHoldCount)) {
                // With the sound function the event waits until the press is known to be short. A
                // release at count 12 is reported here as a plain click; a release at count 35
                // gives nothing, since the repeat at 30 has already changed the sound.
                stRecord.m_nInputType = eINPUTKIND_CLICK;
                stRecord.m_nHoldCount = 0;
                Publish(eROBOEVENT_COMMAND_HOMING_OR_DOWN);
            } else if (kind == eINPUTKIND_LONG_REPEAT && count == kLongHoldCount) {
                stRecord.m_nInputType = eINPUTKIND_CLICK;
                stRecord.m_nHoldCount = 0;
                // The input code becomes 1 instead of the key's own 4, the same value that a voice
                // change from the phone carries. The request 0 names no particular sound setting,
                // whereas the phone sends 1 or 2.
                stRecord.m_nInputCode = 1;
                stRecord.m_nSoundSetRequest = 0;
                Publish(eROBOEVENT_COMMAND_SNDCHANGE);
            }
            return;
        case 5:
            Publish(eROBOEVENT_COMMAND_TOGGLE_KEYLOCK);
            return;
        case 6:
            Publish(eROBOEVENT_COMMAND_SET_BIRTH);
            return;
        case 7:
            Publish(eROBOEVENT_COMMAND_TOGGLE_MUTE);
            return;
        default:
            // Codes 8 to 13 share one hidden event and are told apart by the input code stored
            // above; 14 and higher are ignored.
            if (code <= 13) {
                stRecord.m_nSubCode = kHiddenTouchPattern;
                Publish(eROBOEVENT_COMMAND_HIDDEN);
            }
            return;
    }
}

// The counterpart of TranslateTouch for the remote. Keys whose function is switched off by
// configuration return without an event, and so do unassigned codes.
void CEventService::TranslateRemote(uint8_t code, uint8_t kind, uint16_t count) {
    EventRobotState_t& stRecord = Record();
    stRecord.m_nInputType = kind;
    stRecord.m_nHoldCount = count;
    stRecord.m_nInputCode = code;
    switch (code) {
        case 0:
            return;
        case 0x0E:
            Publish(eROBOEVENT_COMMAND_BEGIN_OR_RESUME);
            return;
        case 0x0F:
            Publish(eROBOEVENT_COMMAND_HOMING);
            return;
        case 0x10:
            stRecord.m_nSubCode = static_cast<uint8_t>(CleanDisableCode(m_nFunction));
            Publish(eROBOEVENT_COMMAND_CHANGE_MODE);
            return;
        case 0x11:
            // 0 asks for a change to the opposite state. The phone sends 1 for off and 2 for on
            // through the same field.
            stRecord.m_nRepeatRequest = 0;
            Publish(eROBOEVENT_COMMAND_TOGGLE_REPEAT);
            return;
        case 0x12:
            // Lets the application tell a pause that is to be confirmed from an ordinary one.
            stRecord.m_nSubCode = Has(eEVENTFUNC_REMOCONPAUSE_CONFIRM) ? kSubCodePauseConfirm : 0;
            Publish(eROBOEVENT_COMMAND_PAUSE);
            return;
        case 0x13:
        case 0x14:
        case 0x15:
        case 0x16:
            // Each event other than the release counts as a press, the repeats included, so a held
            // key goes on sending its direction until the stop.
            if (kind == eINPUTKIND_LONG_RELEASE) {
                stRecord.m_nJoystick = kJoyStop;
                Publish(eROBOEVENT_COMMAND_JOY_RELEASE);
            } else {
                // The case labels keep the index within 0 to 3: key 0x15 takes entry 2, which is
                // direction 4.
                stRecord.m_nJoystick = kRemoteJoy[code - 0x13];
                Publish(eROBOEVENT_COMMAND_JOY_PRESS);
            }
            return;
        case 0x1B:
            // The same flag also switches off the date key, 0x1F.
            if (!Has(eEVENTFUNC_RESERVATION_DISABLE))
                Publish(eROBOEVENT_COMMAND_RESERVATION);
            return;
        case 0x1C:
            if (!Has(eEVENTFUNC_MACROCLEAN_DISABLE))
                Publish(eROBOEVENT_COMMAND_MACRO);
            return;
        case 0x1D:
            Publish(eROBOEVENT_COMMAND_TOGGLE_KEYLOCK);
            return;
        case 0x1E:
            Publish(eROBOEVENT_COMMAND_TOGGLE_MUTE);
            return;
        case 0x1F:
            if (!Has(eEVENTFUNC_RESERVATION_DISABLE))
                Publish(eROBOEVENT_COMMAND_SETDATE);
            return;
        case 0x20:
            stRecord.m_nTurboRequest = 0;
            Publish(eROBOEVENT_COMMAND_TOGGLE_TURBOMODE);
            return;
        case 0x21:
            if (!Has(eEVENTFUNC_DIAGNOSIS_DISABLE))
                Publish(eROBOEVENT_COMMAND_DIAGNOSIS);
            return;
        default:
            break;
    }
    if (code >= 0x22 && code <= 0x27) {
        // Keys 0x22 to 0x27 become hidden keys 1 to 6. The number is the sub-code, and less 1 it
        // is the index into the configured print and script lines: 0x24 is key 3 with index 2.
        const int nHidden = code - 0x21;
        stRecord.m_nSubCode = static_cast<uint8_t>(nHidden);
        // The print and the script belong to the start of a long press, which comes once a hold;
        // tied to the repeats, they would run again and again.
        if (kind == eINPUTKIND_LONG_BEGIN) {
            if (m_apcHiddenPrint[nHidden - 1] != nullptr)
                DEBG_Print(eDEBG_INFO, "%s\n", m_apcHiddenPrint[nHidden - 1]);
            // The configured line runs on the runner's worker, through the OS layer: the service
            // thread goes on at once.
            if (m_apcHiddenScript[nHidden - 1] != nullptr) {
                // A configured script takes the key even when there is no runner: nothing is run
                // then, and no event is published either.
                if (m_poScripts != nullptr)
                    m_poScripts->Run(m_apcHiddenScript[nHidden - 1]);
                return;
            }
        }
        // Reached by the other kinds of press, and by the start of a long one when no script is
        // set.
        Publish(eROBOEVENT_COMMAND_HIDDEN);
    } else if (code >= 0x2B) {
        // Continues the numbering of the first range: 0x27 gave 6 and 0x2B gives 7. Codes 0x28 to
        // 0x2A fall between the ranges and give nothing.
        stRecord.m_nSubCode = static_cast<uint8_t>(code - 0x24);
        Publish(eROBOEVENT_COMMAND_HIDDEN);
    }
}

// Sorts the messages of the phone link by their id. Most cases fill the fields they need in the
// shared record, publish and set them back to 0, so that a later event from another source does
// not carry the phone's values.
void CEventService::HandleSmartControl(AServiceMessage* message) {
    static const struct {
        int nId;
        const char* pcLine;
    } kDisabledLines[] = {
        {eSMARTCONTROLMANAGER_PUBLISH_SYSTEM,
         "CEventService - HandleSmartControl : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_COMMAND,
         "CEventService - HandleSmartControlCommand : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_JOY,
         "CEventService - HandleSmartControlJoy : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_TIMESET,
         "CEventService - HandleSmartControlRequestTimeset : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_VOICE_CHANGE,
         "CEventService - HandleSmartControlVoiceChange : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION,
         "CEventService - HandleSmartControlNetworkConnection : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE,
         "CEventService - HandleSmartControlRegisterMode : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_REQUEST_TOTAL_ROBOT_STATE,
         "CEventService - HandleSmartControlRequestTotalRobotState : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_SMART_VOICE_COMMAND,
         "CEventService - HandleSmartVoiceCommand : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_UPDATE_NOTICE,
         "CEventService - HandleSmartControlUpdate : But SmartControl Service is Disabled\n"},
        {eSMARTCONTROLMANAGER_PUBLISH_JIG_INFO,
         "CEventService - HandleSmartControlJigMessage : SmartControl Service is Disabled\n"},
    };
    const int nId = message->GetMessageType();
    const int nParam = message->GetMessageParam();
    // Handled before the check for a disabled service, so reservations are taken even without the
    // smart control manager.
    if (nId == eSMARTCONTROLMANAGER_PUBLISH_RESERVATION) {
        HandleSmartControlReservation(message);
        return;
    }
    // A null pointer stands for the disabled service. A known request then leaves its own line in
    // the log, an unknown one leaves nothing, and no event is published in either case.
    if (m_poSmartControlManagerServiceMessage == nullptr) {
        for (const auto& stLine : kDisabledLines) {
            if (stLine.nId == nId)
                DEBG_Print(eDEBG_INFO, "%s", stLine.pcLine);
        }
        return;
    }
    EventRobotState_t& stRecord = Record();
    switch (nId) {
        case eSMARTCONTROLMANAGER_PUBLISH_SYSTEM:
            HandleSmartControlSystem(nParam);
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_COMMAND:
            // Set around the call because HandleSmartControlCommand publishes from the same record
            // and does not name the source itself.
            stRecord.m_nInputType = eROBOINPUT_PHONE;
            HandleSmartControlCommand(nParam);
            stRecord.m_nInputType = 0;
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_JOY:
            stRecord.m_nInputType = eROBOINPUT_PHONE;
            HandleSmartControlJoy(message);
            stRecord.m_nInputType = 0;
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_TIMESET:
            if (nParam == eSMARTCONTROLMANAGER_TIMESET)
                HandleSmartControlTimeset(message);
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_VOICE_CHANGE:
            // Other parameters publish nothing, but the fields below are cleared all the same.
            if (nParam == 1 || nParam == 2) {
                stRecord.m_nInputType = eROBOINPUT_PHONE;
                stRecord.m_nHoldCount = 0;
                stRecord.m_nInputCode = 1;
                stRecord.m_nSoundSetRequest = static_cast<uint8_t>(nParam);
                Publish(eROBOEVENT_COMMAND_SNDCHANGE);
            }
            stRecord.m_nInputType = 0;
            stRecord.m_nInputCode = 0;
            stRecord.m_nHoldCount = 0;
            stRecord.m_nSoundSetRequest = 0;
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION:
            // Only the low byte of the parameter fits into the field.
            stRecord.m_nNetworkConnection = static_cast<uint8_t>(nParam);
            Publish(eROBOEVENT_NOTICE_CONNECTION);
            stRecord.m_nNetworkConnection = 0;
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE:
            stRecord.m_nRegisterMode = static_cast<uint8_t>(nParam);
            Publish(eROBOEVENT_NOTICE_REGISTERMODE);
            stRecord.m_nRegisterMode = 0;
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_REQUEST_TOTAL_ROBOT_STATE:
            Publish(eROBOEVENT_NOTICE_REQUEST_TOTAL_ROBOT_STATE);
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_SMART_VOICE_COMMAND:
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleSmartVoiceCommand ***  \n");
            stRecord.m_nInputType = eROBOINPUT_PHONE;
            stRecord.m_nAngle = 0;
            stRecord.m_nSubCode = 8;
            stRecord.m_nInputCode = 2;
            // Command 3 becomes 5, 4 becomes 3 and 5 becomes 4, while 1 and 2 stay as they are. A
            // number outside 1 to 5 becomes 0, which also keeps the table access within bounds,
            // and the event is published even then.
            stRecord.m_nSmartVoiceCommand = nParam >= 1 && nParam <= 5 ? kSmartVoice[nParam] : 0;
            Publish(eROBOEVENT_COMMAND_FROM_SOUND);
            stRecord.m_nSubCode = 0;
            stRecord.m_nInputType = 0;
            stRecord.m_nInputCode = 0;
            stRecord.m_nAngle = 0;
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_UPDATE_NOTICE:
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleSmartControlUpdate ***  \n");
            // Parameters other than 1 and 2 are logged by the line above but cause no event.
            if (nParam == 1)
                Publish(eROBOEVENT_NOTICE_SMART_UPDATE_START);
            else if (nParam == 2)
                Publish(eROBOEVENT_NOTICE_SMART_UPDATE_STOP);
            break;
        case eSMARTCONTROLMANAGER_PUBLISH_JIG_INFO:
            // Forwards the parameter as it is, in a message of its own and not through the record.
            m_poEventServiceMessage->PublishSmartJigInformation(nParam);
            break;
        default:
            break;
    }
}

// The first four commands are passed on as separate messages that take nothing from the shared
// record. The stop of the diagnosis and the new nickname are ordinary application events.
void CEventService::HandleSmartControlSystem(int command) {
    DEBG_Print(eDEBG_INFO, "CEventService - HandleSmartControl : MsgParam (%d)\n", command);
    switch (command) {
        case eSMARTCONTROLMANAGER_SYSTEM_SHUTDOWN:
            m_poEventServiceMessage->PublishShutDown();
            break;
        case eSMARTCONTROLMANAGER_SYSTEM_REQUEST_UPDATE:
            m_poEventServiceMessage->PublishSmartUpdateRequest();
            break;
        case eSMARTCONTROLMANAGER_SYSTEM_REQUEST_DIAGNOSIS_INNER_STATE:
            m_poEventServiceMessage->PublishSmartDiagnosisInnerStateRequest();
            break;
        case eSMARTCONTROLMANAGER_SYSTEM_REQUEST_CLEANING_TIME:
            m_poEventServiceMessage->PublishCleaningTimeRequest();
            break;
        case eSMARTCONTROLMANAGER_SYSTEM_DIAGNOSIS_STOP:
            Publish(eROBOEVENT_NOTICE_DIAGNOSIS_STOP);
            break;
        case eSMARTCONTROLMANAGER_SYSTEM_NICKNAME_CHANGED:
            Publish(eROBOEVENT_NOTICE_NICKNAME_CHANGED);
            break;
        default:
            break;
    }
}

// Expects the caller to have marked the phone as the input in the shared record, and to clear that
// mark afterwards. The commands lead to the same events as the keys, so the application handles
// both alike.
void CEventService::HandleSmartControlCommand(int command) {
    EventRobotState_t& stRecord = Record();
    switch (command) {
        case eSMARTCONTROLMANAGER_COMMAND_CLEAN_START:
            Publish(eROBOEVENT_COMMAND_BEGIN_OR_RESUME);
            break;
        case eSMARTCONTROLMANAGER_COMMAND_HOMING:
            Publish(eROBOEVENT_COMMAND_HOMING);
            break;
        case eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_SB:
        case eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_ZZ:
        case eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_SPOT:
            // The sub-code counts up from 11 for the SB mode. This relies on the three enumerators
            // following one another, which makes ZZ 12 and SPOT 13. The mode key of the remote
            // uses the same event with the disable code in this field instead.
            stRecord.m_nSubCode =
                static_cast<uint8_t>(11 + command - eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_SB);
            Publish(eROBOEVENT_COMMAND_CHANGE_MODE);
            break;
        case eSMARTCONTROLMANAGER_COMMAND_PAUSE:
            Publish(eROBOEVENT_COMMAND_PAUSE);
            break;
        case eSMARTCONTROLMANAGER_COMMAND_TURBO_ON:
        case eSMARTCONTROLMANAGER_COMMAND_TURBO_OFF:
            // The phone names the state it wants, 2 for on and 1 for off, so repeating the command
            // does not switch back; the remote's 0 toggles.
            stRecord.m_nTurboRequest = command == eSMARTCONTROLMANAGER_COMMAND_TURBO_ON ? 2 : 1;
            Publish(eROBOEVENT_COMMAND_TOGGLE_TURBOMODE);
            break;
        case eSMARTCONTROLMANAGER_COMMAND_REPEAT_ON:
        case eSMARTCONTROLMANAGER_COMMAND_REPEAT_OFF:
            stRecord.m_nRepeatRequest = command == eSMARTCONTROLMANAGER_COMMAND_REPEAT_ON ? 2 : 1;
            Publish(eROBOEVENT_COMMAND_TOGGLE_REPEAT);
            break;
        case eSMARTCONTROLMANAGER_COMMAND_DIAGNOSIS:
            // Bound to the same flag as the remote's diagnosis key, so the phone cannot get round
            // the setting.
            if (!Has(eEVENTFUNC_DIAGNOSIS_DISABLE))
                Publish(eROBOEVENT_COMMAND_DIAGNOSIS);
            break;
        default:
            break;
    }
}

void CEventService::HandleSmartControlJoy(AServiceMessage* message) {
    // Both the announced length and the real capacity must cover the one byte that is read.
    if (message->GetMessagePayloadLength() < 1 || message->GetPayloadCapacity() < 1)
        return;
    // Converted to unsigned before the comparison, as a plain char can be negative: a byte of 0x80
    // then counts as 128 and is ignored.
    const uint8_t nKey = static_cast<uint8_t>(message->GetPayload()[0]);
    // The table has one byte an entry, so its size is also its number of keys. Key 4 gives 5, the
    // diagonal of directions 1 and 4; keys above 8 fall through both tests.
    if (nKey < sizeof(kPhoneJoy)) {
        Record().m_nJoystick = kPhoneJoy[nKey];
        Publish(eROBOEVENT_COMMAND_JOY_PRESS);
    } else if (nKey == kPhoneJoyRelease) {
        Record().m_nJoystick = kJoyStop;
        Publish(eROBOEVENT_COMMAND_JOY_RELEASE);
    }
}

void CEventService::HandleSmartControlTimeset(AServiceMessage* message) {
    RtcTimeDate_t stDate = {};
    // A message too short for the whole date is dropped before anything is set, so neither clock
    // gets half a date.
    if (message->GetMessagePayloadLength() < static_cast<int>(sizeof(stDate)) ||
        message->GetPayloadCapacity() < static_cast<int>(sizeof(stDate)))
        return;
    // Copied instead of cast, since the payload need not be aligned for the structure.
    memcpy(&stDate, message->GetPayload(), sizeof(stDate));
    // The same date goes to "/DAS" and, below, to the robot clock, so that the two agree. Changing
    // one call without the other would let them drift apart.
    m_poDASMessage->DasSendSetRTCDate(&stDate);
    // The clock of this machine is never set: the OS layer moves the robot clock's offset.
    RTC_Write(0, reinterpret_cast<const char*>(&stDate), RTC_RECORD_LENGTH, 0);
    DEBG_Print(
        eDEBG_INFO,
        "CEventService::HandleSmartControlRequestTimeset - Time Set : Y:%d M:%d D:%d H:%d M:%d S:%d W:%d\n",
        stDate.nYear, stDate.nMonth, stDate.nDay, stDate.nHour, stDate.nMinute, stDate.nSecond,
        stDate.nWeekDay);
}
