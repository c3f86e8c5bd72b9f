#pragma once
// Requests of the factory test jig, which tests the robot at the factory (motors, keys and
// display, camera, clock, versions, microphones, product information, black-box set-up, Wi-Fi,
// reboot, access-point mode) and feeds it fake raw sensor data. The jig's service runs outside
// these programs; both sides share these definitions. Every request is a user frame with
// parameter 0 that waits for room in the receiver's mailbox.
//
// The records' contents belong to the jig; only their sizes are fixed here.
#include <cstdint>

#include "catalog/das_records.h"
#include "message/service_message.h"

class IConnect;

enum eJigServiceMessage_t {
    eJIGSERVICE_FAKE_RAW_SENSOR_DATA = 0x304,  // the sensor service's own id for raw data
    eJIGSERVICE_CONNECTOR = 0xC03,
    eJIGSERVICE_START_SEND_SENSOR_DATA = 0xC04,
    eJIGSERVICE_MOTOR_CONTROL = 0xC05,
    eJIGSERVICE_UI_CONTROL = 0xC06,
    eJIGSERVICE_CAMERA_CONTROL = 0xC07,
    eJIGSERVICE_SET_RTC = 0xC08,
    eJIGSERVICE_GET_RTC = 0xC09,
    eJIGSERVICE_GET_VERSION = 0xC0A,
    eJIGSERVICE_GET_CAMERA_RESULT = 0xC0B,
    eJIGSERVICE_GET_CAMERA_IMAGE = 0xC0C,
    eJIGSERVICE_CONNECT_END_MSG = 0xC0D,
    eJIGSERVICE_VOICE_RECORDING_START = 0xC0E,
    eJIGSERVICE_VOICE_SET_NOISE_MODE = 0xC0F,
    eJIGSERVICE_VOICE_SET_SILENCE_MODE = 0xC10,
    eJIGSERVICE_SET_PRODUCT_INFORMATION = 0xC11,
    eJIGSERVICE_INITIALIZE_BLACKBOX = 0xC12,
    eJIGSERVICE_CHECK_NATIONAL = 0xC13,
    eJIGSERVICE_LOCAL_GET_WIFI_INFO = 0xC14,
    eJIGSERVICE_LOCAL_MAKE_JIGOK_FILE = 0xC15,
    eJIGSERVICE_LOCAL_REBOOT = 0xC16,
    eJIGSERVICE_LOCAL_RUN_AP_MODE = 0xC17,
};

struct JigMotorControlData_t {
    uint8_t m_anData[5];
};
struct JigUIControlData_t {
    uint8_t m_anData[2];
};
struct JigCameraControlData_t {
    uint8_t m_anData[4];
};
struct JigRTCData_t {
    uint8_t m_anData[7];
};
static_assert(sizeof(JigMotorControlData_t) == 5, "jig motor record is 5 bytes");
static_assert(sizeof(JigUIControlData_t) == 2, "jig display record is 2 bytes");
static_assert(sizeof(JigCameraControlData_t) == 4, "jig camera record is 4 bytes");
static_assert(sizeof(JigRTCData_t) == 7, "jig clock record is 7 bytes");

class CJigServiceMessage : public AServiceMessage {
public:
    static constexpr int JIG_PAYLOAD_CAPACITY = 160;

    CJigServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, JIG_PAYLOAD_CAPACITY) {}
    explicit CJigServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CJigServiceMessage() override = default;

    // Each record is copied whole; -1 without sending for a null record.
    int JigSendFakeRawSensorData(SensorRawData_t* data);
    int JigSendMotorControl(JigMotorControlData_t* data);
    int JigSendUIControl(JigUIControlData_t* data);
    int JigSendCameraControl(JigCameraControlData_t* data);
    int JigSendSetRTCControl(JigRTCData_t* data);

    // The connector travels as a 32-bit handle, not as its address (which would not fit on a
    // 64-bit machine and means nothing in another process): the id of the node that the local
    // node's direct link with this connector reaches, as the port map names it. -1 without
    // sending for a connector that is no link of the local node.
    int JigSendConnector(IConnect* connector);
    // The received handle as this process's connector of that link; null when there is none.
    IConnect* JigGetConnector();

    int JigGetSetSendData();
    int JigGetRTCDATA();
    int JigGetVERDATA();
    int JigGetCameraResultDATA();
    int JigGetCameraImageDATA();
    int JigConnectEnd();
    int JigVoiceRecordingStart();
    int JigVoiceSetNoiseMode();
    int JigVoiceSetSilenceMode();
    int JigSetProductInformation();
    int JigInitializeBlackBox();
    int JigCheckNational();
    int JigLocalGetWifiInfo();
    int JigLocalMakeJigOkFile();
    int JigLocalReboot();
    int JigLocalRunAPMode();

private:
    int SendRecord(eJigServiceMessage_t id, const void* data, int length);
    int SendRequest(eJigServiceMessage_t id);
};
