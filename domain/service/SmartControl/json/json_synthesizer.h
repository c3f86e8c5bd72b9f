#pragma once
// The robot's reports as the fixed JSON texts the phone application reads. No data of its own;
// each operation writes one text into `out` (nothing, after a message, for a null `out`).
#include <string>

struct SmartControlManagerPublishReservationData_t;

class CJSONSynthesizer {
public:
    virtual ~CJSONSynthesizer() {}

    void SwitchRobotStateMessageToJSON(int state, int emergency, std::string* out, int* currentState,
                                       const char* name) const;
    // Known modes also become the current mode text (16 bytes).
    void SwitchCleanModeMessageToJSON(int mode, std::string* out, char* currentMode) const;
    void SwitchTurboModeMessageToJSON(int value, std::string* out) const;
    void SwitchRepeatModeMessageToJSON(int value, std::string* out) const;
    void SwitchBatteryLevelMessageToJSON(int level, std::string* out, signed char* store) const;
    void SwitchVoiceModeMessageToJSON(int value, std::string* out) const;
    void SwitchDiagnosisErrorMessageToJSON(int value, std::string* out) const;
    void MakeJSONFromReservationData(unsigned short word, int mode, std::string* out,
                                     char* currentMode) const;
    // "false" without entries, one entry as its array, several as an array of their arrays.
    void MakeJSONFromReservationList(std::string* out, int count,
                                     const SmartControlManagerPublishReservationData_t* entries,
                                     const char* modeText) const;
};

// Size of the current clean mode text.
constexpr int SMARTCONTROL_CLEAN_MODE_TEXT = 16;
