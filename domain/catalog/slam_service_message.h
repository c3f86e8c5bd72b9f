#pragma once
// Requests to the visual SLAM service "/SLAM" (kidnap recovery, map rotation, map reuse,
// loading and storage, wheel slippage, capture distance) and its event publications to the
// event, planning and navigation services. Requests are user frames with parameter 0, sent
// without a time limit.
#include "library/geometry_types.h"
#include "message/service_message.h"

enum eSLAMServiceMessage_t {
    eSLAMSERVICE_REQUEST_KIDNAP_MSG = 0x801,
    eSLAMSERVICE_REQUEST_VC_MAP_ROTATION_MSG = 0x802,
    eSLAMSERVICE_REQUEST_MAP_REUSE_MSG = 0x803,
    eSLAMSERVICE_REQUEST_MAP_REUSE_PROCEED = 0x804,
    eSLAMSERVICE_REQUEST_MAP_LOADING_MSG = 0x805,
    eSLAMSERVICE_REQUEST_MAP_LOADING_MSG2 = 0x806,  // handled like 0x805
    eSLAMSERVICE_REQUEST_MAP_STORAGE_MSG = 0x807,
    eSLAMSERVICE_REQUEST_WHEEL_SLIPPAGE_ERROR_MSG = 0x808,
    eSLAMSERVICE_REQUEST_SETCAPTURE_DISTANCE_MSG = 0x809,
    eSLAMSERVICE_PUBLISH_KR_READY_MSG = 0x80A,
    eSLAMSERVICE_PUBLISH_KR_SUCEESS_MSG = 0x80B,
    eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG = 0x80C,
    eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG = 0x80D,
    eSLAMSERVICE_PUBLISH_MAP_REUSE_SUCEESS_MSG = 0x80E,
    eSLAMSERVICE_PUBLISH_MAP_REUSE_READY_MSG = 0x810,
};

constexpr int SLAM_PAYLOAD_SIZE = 256;
// Largest capture distance a request carries.
constexpr float SLAM_MAX_CAPTURE_DISTANCE = 250000.0f;

// Event data of 0x80C: the map-rotation transform (x, y in mm, theta in degrees).
using SLAMServiceUserData_t = XYThetaFloat32_t;
static_assert(sizeof(SLAMServiceUserData_t) == 12, "SLAM event data is 12 bytes");

class CSLAMServiceMessage : public AServiceMessage {
public:
    CSLAMServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, SLAM_PAYLOAD_SIZE) {}
    explicit CSLAMServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CSLAMServiceMessage() override = default;

    // Any id with a 256-byte payload. Map reuse (0x803) and storage (0x807) carry `path` with
    // its zero at the payload start and are refused (-1) without a path or for one that does
    // not fit; other ids ignore `path`.
    int RequestSLAMEvent(int id, const char* path);
    // Distances above 250,000 are sent as 250,000.
    int RequestSLAMCaptureDistance(float distance);

    // Publishes the event on its topic; 0x80C carries `data` (-1 when null). Ids that are not
    // events publish nothing and return 0.
    int PublishSLAMEvent(int id, SLAMServiceUserData_t* data);

    // Readers of a received message; null when the frame is too short.
    SLAMServiceUserData_t* GetVCMapRotationReadyMessage();
    const char* GetFilePathName();
};
