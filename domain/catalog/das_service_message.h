#pragma once
// Messages of the sensor/actuator service "/DAS", which fronts the main board: the robot program
// sends it wheel velocities, poses, suction and display commands, and receives its sensor
// packets and events on topics. Requests are user frames sent with time-out -1.
#include "catalog/das_records.h"
#include "message/service_message.h"

enum eDasServiceMessage_t {
    eDASSERVICE_PUBLISH_SENSORDATA = 0x303,
    eDASSERVICE_PUBLISH_SENSORRAWDATA = 0x304,
    eDASSERVICE_PUBLISH_TIMETICK = 0x305,
    eDASSERVICE_PUBLISH_EVENT = 0x306,
    eDASSERVICE_PUBLISH_ACCBUMPERSENSORDATA = 0x307,
    eDASSERVICE_BUMP_EVENT = 0x308,
    eDASSERVICE_DO_ACQUISITION = 0x309,
    eDASSERVICE_WHEEL_VELOCITY = 0x30A,
    eDASSERVICE_POSE = 0x30B,
    eDASSERVICE_POSE_CORRECTION = 0x30C,
    eDASSERVICE_AGITATOR_AND_SUCTION = 0x30D,
    eDASSERVICE_DASHBOARD_PACKET = 0x30E,
    eDASSERVICE_REQUEST_CURRENT_STATE = 0x30F,
    eDASSERVICE_SET_RTC_DATE = 0x310,
    eDASSERVICE_PUBLISH_EXTRASENSORDATA = 0x312,
    eDASSERVICE_SENSOR_INIT = 0x313,
    eDASSERVICE_SET_FUSION_MODE = 0x314,
    eDASSERVICE_TRIGGER_INTERNAL_USING = 0x315,
};

class CDataAccessServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 160;

    CDataAccessServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    // Reads a received message in place.
    explicit CDataAccessServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CDataAccessServiceMessage() override = default;

    // Publications of "/DAS" itself; each copies its record and returns -1 for a null one.
    int DasPublishSensorData(const SensorData_t* data);
    int DasPublishSensorRawData(const SensorRawData_t* data);
    int DasPublishTimetick();
    int DasPublishEvent(const DasEvent_t* event);
    int DasPublishAccBumperSensorData(const AccBumperSensorData_t* data);
    int DasPublishExtraSensorData(const SensorRawDataForDiagnosis_t* data);

    int DasSendBumpEvent(int value);
    int DasSendDoAcquisition();
    // v in mm/s, w in degrees per second.
    int DasSendWheelVelocity(int v, int w);
    // The pose "/DAS" adopts: mm, mm, degrees.
    int DasSendPose(float x, float y, float theta);
    int DasSendPoseCorrection(float x, float y, float theta);
    int DasSendAgitatorAndSuctionCommand(short agitatorOn, short agitatorSpeed, short suctionOn,
                                         short suctionSpeed);
    // Copies the 13-byte display packet; -1 for a null packet.
    int DasSendPacketToDashboard(const signed char* packet, int value);
    // Answered by a "DasEvent" of type eDASEVENT_RESPONSE_STATE.
    int DasSendRequestCurrentState();
    // -1 for a null date.
    int DasSendSetRTCDate(const RtcTimeDate_t* date);
    // The pose modes carry `pose` (550, 50, 0 when null); the gyro-only, map-reuse and mop modes
    // carry nothing; any other mode sends nothing and returns -1.
    int DasRequestSensorInit(int mode, const PoseData_t* pose);
    int DasSendSetFusionMode(int mode);
    int DasTriggerInternalUsing();

    // Of a received message: the payload as the record, or null when the frame is too short
    // to hold it.
    SensorData_t* DasGetSensorData();
    DasEvent_t* DasGetEvent();
    PoseData_t* DasGetPoseData();
    signed char* DasGetPacketForSendingDashboard();
    RtcTimeDate_t* DasGetRTCData();

private:
    int SendRequest(int id, int param, const void* payload, int length);
    int PublishRecord(const char* topic, int id, const void* record, int length);
    int SendFloats(int id, float x, float y, float theta);
};
