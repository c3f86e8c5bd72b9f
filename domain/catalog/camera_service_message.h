#pragma once
// Requests to the camera service "/Camera" (grab one image, grab continuously, camera settings)
// and its two publications, a grabbed image and the camera state, on topics the caller names.
// Every request is a user frame with parameter 0, sent without a time limit.
#include <cstddef>
#include <cstdint>

#include "message/service_message.h"

enum eCameraServiceMessage_t {
    eCAMERASERVICE_REQUEST_GRAB = 0x903,
    eCAMERASERVICE_REQUEST_CAMSTATE = 0x904,
    eCAMERASERVICE_REQUEST_GRAB_CONTINUOUS = 0x905,
    eCAMERASERVICE_SET_GAIN = 0x906,
    eCAMERASERVICE_SET_CAMPOWER = 0x907,
    eCAMERASERVICE_SET_EXPOSURETIME = 0x908,
    eCAMERASERVICE_PUBLISH_GRABIMAGE = 0x909,
    eCAMERASERVICE_PUBLISH_CAMSTATE = 0x90A,
    eCAMERASERVICE_SET_FRAMERATE = 0x90B,
    eCAMERASERVICE_SET_AVGINTENSITY = 0x90C,
};

constexpr int CAMERA_PAYLOAD_SIZE = 0x25808;
constexpr int CAMERA_IMAGE_WIDTH = 320;
constexpr int CAMERA_IMAGE_HEIGHT = 240;
constexpr int CAMERA_IMAGE_BYTES_PER_PIXEL = 2;

// One grabbed frame of the ceiling camera.
struct CameraServiceGrabImage_t {
    int16_t nWidth;
    int16_t nHeight;
    int16_t nBytesPerPixel;
    uint8_t aucPixel[CAMERA_IMAGE_WIDTH * CAMERA_IMAGE_HEIGHT * CAMERA_IMAGE_BYTES_PER_PIXEL];
};
static_assert(sizeof(CameraServiceGrabImage_t) == 0x25806, "grabbed image record is 153,606 bytes");
static_assert(offsetof(CameraServiceGrabImage_t, aucPixel) == 6, "grabbed image layout");

struct CamearaServiceState_t {
    int16_t nGain;
    int16_t nPower;
    int16_t nExposureTime;
    int16_t nWidth;
    int16_t nHeight;
    int16_t nReserved;
};
static_assert(sizeof(CamearaServiceState_t) == 12, "camera state record is 12 bytes");

class CCameraServiceMessage : public AServiceMessage {
public:
    CCameraServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, CAMERA_PAYLOAD_SIZE) {}
    explicit CCameraServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CCameraServiceMessage() override = default;

    int SendRequestGrab();
    int SendRequestCamState();
    int SendRequestGrabContinuous(int interval);
    // Settings: the 16-bit value in the first two of four payload bytes.
    int SendSetGain(short value);
    int SendSetCamPower(short value);
    int SendSetExposureTime(short value);
    int SendSetFrameRate(short value);
    int SendAvgIntensity(short value);

    // -1 for a null record; an unknown topic publishes nothing.
    int PublishGrabImage(const char* topic, CameraServiceGrabImage_t* image);
    int PublishCameraState(const char* topic, CamearaServiceState_t* state);

    // Readers of a received message; 0 or null when the frame is too short.
    int GetGrabIntevalFromMessage();
    short GetCamPowerFromMessage();
    short GetAvgIntensityFromMessage();
    short GetGainFromMessage();
    short GetExposureTimeFromMessage();
    short GetFrameRateFromMessage();
    CameraServiceGrabImage_t* GetCameraServiceGrabImageMessage();

private:
    int SendRequest(unsigned short id, const void* payload, int length);
    int SendSetting(unsigned short id, short value);
    short GetSettingFromMessage();
};
