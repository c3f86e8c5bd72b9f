#pragma once
// Messages of the sound coordinator "/Sound": the application sets its actuation mode and hears
// back one voice code per utterance on "SoundAck"; the controls are passed on to the voice
// services. Requests are sent with time-out 0: a full mailbox loses them.
#include <cstddef>
#include <cstdint>

#include "message/service_message.h"

enum eSoundServiceMessage_t {
    eSOUNDSERVICE_SET_ACTUATIONMODE = 0x1331,
    eSOUNDSERVICE_PUBLISH_VR_RESULT = 0x1332,
    eSOUNDSERVICE_PUBLISH_MIC_STATUS = 0x1333,
    eSOUNDSERVICE_REQUEST_JIG_CHECK_MIC = 0x1334,
    eSOUNDSERVICE_CONTROL_KEYWORDSERVICE = 0x1335,
    eSOUNDSERVICE_CONTROL_VRSERVICE = 0x1336,
    eSOUNDSERVICE_CONTROL_SSLSERVICE = 0x1337,
    eSOUNDSERVICE_CONTROL_RECORDSERVICE = 0x1338,
    eSOUNDSERVICE_REQUEST_TEST = 0x1339,
};

// Payload of 0x1331: where the robot is used and whether it cleans.
enum eMessageActuationMode {
    eACTUATIONMODE_HOME_STOP = 0x1310,
    eACTUATIONMODE_HOME_CLEANING = 0x1311,
    eACTUATIONMODE_SHOP_STOP = 0x1312,
    eACTUATIONMODE_SHOP_CLEANING = 0x1313,
};

// Voice codes of 0x1332.
enum eVRCommand_t {
    eVR_COMMAND_COME_HERE = 0x1320,           // with a valid angle
    eVR_COMMAND_COME_HERE_NO_ANGLE = 0x1321,  // direction not valid
    eVR_COMMAND_CLEAN_START = 0x1322,
    eVR_COMMAND_CLEAN_STOP = 0x1323,
    eVR_COMMAND_CHARGE = 0x1324,
    eVR_COMMAND_CLEAN_HERE = 0x1325,
    eVR_COMMAND_PAUSE_FOR_A_MOMENT = 0x1326,
    eVR_COMMAND_TIMEOUT = 0x1327,
    eVR_COMMAND_NOMATCH = 0x1328,
    eVR_COMMAND_REJECTED = 0x1329,
    eVR_COMMAND_RECOVERY = 0x132A,
    eVR_COMMAND_REQUEST_ACTUATIONMODE = 0x132B,
    eVR_COMMAND_REQUEST_MIC_LED_OFF = 0x132D,
    eVR_COMMAND_LISTENING = 0x132F,
};

#pragma pack(push, 1)
// Payload of 0x1332.
struct SoundVRResult_t {
    int32_t m_nVoiceCode;  // eVRCommand_t
    int16_t m_nAngle;      // degrees; 0 but for the come-here codes
    int16_t m_nReserved;
};
#pragma pack(pop)
static_assert(sizeof(SoundVRResult_t) == 8, "voice result is 8 bytes");
static_assert(offsetof(SoundVRResult_t, m_nAngle) == 4, "voice result layout");

class CSoundServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 32;

    CSoundServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CSoundServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CSoundServiceMessage() override = default;

    int SetActuationMode(int mode);
    int RequestJigCheckMic();
    // The value is a message id of the keyword, voice-recognition, localisation or (through the
    // keyword service) recording control.
    int RequestControlKeyword(int value);
    int RequestControlVR(int value);
    int RequestControlSSL(int value);
    int RequestControlRecord(int value);
    int RequestTest();

    int PublishVRResult(int code, short angle);
    // Four energies and four powers; -1 when either is null.
    int PublishMICStatus(int* energy, int* power);

private:
    int SendRequest(unsigned short id, int value);
};
