/*
 * Turns robot reports and cleaning reservations into small fixed JSON texts. The operations first
 * have Refused check the output string, then map their number through a table or a short choice
 * and fill a literal template, mostly through JSON_Format. State names and mode texts handed in by
 * the caller pass through JSON_Escaped on the way; the literals need no escaping. Nothing is kept
 * between calls: the current clean mode lives in a buffer of the caller, which the clean mode and
 * reservation operations may update and print.
 */
#include "SmartControl/json/json_synthesizer.h"

#include <cstring>

#include "SmartControl/json/json_text.h"
#include "catalog/smart_control_manager_service_message.h"
#include "osal/debug.h"

namespace {

// True means there is nowhere to write and the operation has been logged; callers must then leave
// at once, since their next step dereferences `out`.
bool Refused(const std::string* out, const char* operation) {
    if (out != nullptr)
        return false;
    DEBG_Print(eDEBG_ERROR, "CStateNormal %s : NULL pointer error - szMessageBuf \n", operation);
    return true;
}

void SetMode(char* currentMode, const char* text) {
    if (currentMode != nullptr) {
        // strncpy writes no terminator when the text fills the count and pads with zeros when it
        // is shorter, so the last byte is set by hand and the buffer must really have all 16
        // bytes.
        strncpy(currentMode, text, SMARTCONTROL_CLEAN_MODE_TEXT - 1);
        currentMode[SMARTCONTROL_CLEAN_MODE_TEXT - 1] = '\0';
    }
}

// "1"/"2" style answers shared by turbo, repeat and voice.
std::string TwoWay(const char* key, int value, const char* one, const char* two) {
    // Values other than 1 and 2, zero included, read "UNKNOWN", so an unset value is never
    // reported as one of the two answers.
    const char* pcValue = value == 1 ? one : value == 2 ? two : "UNKNOWN";
    return JSON_Format("{\"%s\":\"%s\"}", key, pcValue);
}

}  // namespace

void CJSONSynthesizer::SwitchRobotStateMessageToJSON(int, int emergency, std::string* out, int*,
                                                     const char* name) const {
    if (Refused(out, "SwitchRobotStateMessageToJSON"))
        return;
    // Only the name "EMERGENCY" makes use of the number; another name is sent as the state itself,
    // and a null name gives an empty state text.
    if (name == nullptr || strcmp(name, "EMERGENCY") != 0) {
        *out = JSON_Format("{\"ROBOT_STATE\":\"%s\"}", JSON_Escaped(name).c_str());
        return;
    }
    struct Kind {
        int nKind;
        const char* pcText;
    };
    static const Kind kKinds[] = {{0, "NONE"},
                                  {1, "ROBOT_LIFT"},
                                  {2, "AGITATOR_STUCK"},
                                  {3, "SUCTION_STUCK"},
                                  {4, "DUSTBIN_OFF"},
                                  {5, "DUSTBIN_FULL"},
                                  {6, "BATTERY_MOVELESS"},
                                  {7, "ROBOT_STUCK"},
                                  {16, "WHEELLEFT_STUCK"},
                                  {32, "WHEELRIGHT_STUCK"},
                                  {64, "WHEEL_ENCODERERR"}};
    // The number has to equal a row, it is not tested bit by bit: 64 gives WHEEL_ENCODERERR, while
    // 8 or a sum such as 48 finds no row and ends in the ERROR text below.
    for (const Kind& stKind : kKinds) {
        if (stKind.nKind == emergency) {
            *out = JSON_Format("{\"ROBOT_STATE\":{\"EMERGENCY\":\"%s\"}}", stKind.pcText);
            return;
        }
    }
    *out = "{\"ROBOT_STATE\":{\"ERROR\":\"NONE\"}}";
}

void CJSONSynthesizer::SwitchCleanModeMessageToJSON(int mode, std::string* out, char* currentMode) const {
    if (Refused(out, "SwitchCleanModeMessageToJSON"))
        return;
    static const char* const kModes[] = {"SB", "ZZ", "SPOT", "MACRO", "MACRO_SECTOR"};
    // Modes count from 1 and the table from 0, so mode 5 reads kModes[4], MACRO_SECTOR. Outside 1
    // to 5 the caller's buffer stays as it is and its present text is reported.
    if (mode >= 1 && mode <= 5) {
        SetMode(currentMode, kModes[mode - 1]);
        *out = JSON_Format("{\"MODE\":\"%s\"}", kModes[mode - 1]);
        return;
    }
    *out = JSON_Format("{\"MODE\":\"%s\"}", JSON_Escaped(currentMode).c_str());
}

void CJSONSynthesizer::SwitchTurboModeMessageToJSON(int value, std::string* out) const {
    if (!Refused(out, "SwitchTurboModeMessageToJSON"))
        *out = TwoWay("TURBO", value, "false", "true");
}

void CJSONSynthesizer::SwitchRepeatModeMessageToJSON(int value, std::string* out) const {
    if (!Refused(out, "SwitchRepeatModeMessageToJSON"))
        *out = TwoWay("REPEAT", value, "false", "true");
}

void CJSONSynthesizer::SwitchVoiceModeMessageToJSON(int value, std::string* out) const {
    if (!Refused(out, "SwitchVoiceModeMessageToJSON"))
        *out = TwoWay("VOICEMODE", value, "MALE", "FEMALE");
}

void CJSONSynthesizer::SwitchBatteryLevelMessageToJSON(int level, std::string* out,
                                                       signed char* store) const {
    if (Refused(out, "SwitchBatteryLevelMessageToJSON"))
        return;
    // The level itself goes to `store`, but the text shows it less 2: level 2 is stored as 2 and
    // sent as "0". An unknown level is stored as -1.
    const bool bKnown = level >= 0 && level <= 7;
    if (store != nullptr)
        *store = static_cast<signed char>(bKnown ? level : -1);
    *out = bKnown ? JSON_Format("{\"BATT\":\"%d\"}", level - 2) : std::string("{\"BATT\":\"UNKNOWN\"}");
}

void CJSONSynthesizer::SwitchDiagnosisErrorMessageToJSON(int value, std::string* out) const {
    if (Refused(out, "SwitchDiagnosisErrorMessageToJSON"))
        return;
    static const char* const kErrors[] = {"BATTERY_LOW", "DUST_BIN_OFF", "MOP_ON", "LIFT", "NOT_DOCKED"};
    const char* pcError = value >= 1 && value <= 5 ? kErrors[value - 1] : "UNKNOWN";
    *out = JSON_Format("{\"DIAGNOSIS\":{\"ERROR\":\"%s\"}}", pcError);
}

void CJSONSynthesizer::MakeJSONFromReservationData(unsigned short word, int mode, std::string* out,
                                                   char* currentMode) const {
    if (Refused(out, "MakeJSONFromReservationData"))
        return;
    // The top bit says whether there is a reservation at all; without it the other bits are
    // ignored. For example 0xC91E has it set and gives "9" from bits 8 to 12, "30" from the low
    // byte and "true" from bit 0x4000.
    if ((word & 0x8000) == 0) {
        *out = "{\"RESERVATION\":{\"RESP_RSVSTATE\":\"false\"}}";
        return;
    }
    // This must come before the text is built, which prints the buffer: modes 1 and 2 replace its
    // content, other modes report what it already held.
    if (mode == 1)
        SetMode(currentMode, "SB");
    else if (mode == 2)
        SetMode(currentMode, "ZZ");
    *out = JSON_Format(
        "{\"RESERVATION\":{\"RESP_RSVSTATE\":[\"0\",\"%d\",\"%d\",\"OOOOOOO\",\"%s\",\"%s\",\"true\"]}}",
        (word >> 8) & 0x1F, word & 0xFF, JSON_Escaped(currentMode).c_str(),
        (word & 0x4000) != 0 ? "true" : "false");
}

void CJSONSynthesizer::MakeJSONFromReservationList(std::string* out, int count,
                                                   const SmartControlManagerPublishReservationData_t* entries,
                                                   const char* modeText) const {
    if (Refused(out, "MakeJSONFromReservationList"))
        return;
    if (count <= 0 || entries == nullptr) {
        *out = "false";
        return;
    }
    const std::string mode = JSON_Escaped(modeText);
    std::string list;
    for (int i = 0; i < count; ++i) {
        const SmartControlManagerPublishReservationData_t& stEntry = entries[i];
        char acDays[8] = {};
        // The first letter stands for bit 6 and the last for bit 0, so 0x40 gives "OXXXXXX". The
        // eighth byte of acDays stays zero and ends the text.
        for (int k = 0; k < 7; ++k)
            acDays[k] = (stEntry.m_nWeekdays & (1u << (6 - k))) != 0 ? 'O' : 'X';
        list +=
            JSON_Format("%s[\"%d\",\"%d\",\"%d\",\"%s\",\"%s\",\"%s\",\"%s\"]", i > 0 ? "," : "", i,
                        stEntry.m_nHour, stEntry.m_nMinute, acDays, mode.c_str(),
                        stEntry.m_nRepeat == 1 ? "true" : "false", stEntry.m_nEnable == 1 ? "true" : "false");
    }
    *out = count == 1 ? list : "[" + list + "]";
}
