#pragma once
// The ceiling camera's functions (CAMERA_): open with the sensor's identification, capture
// format and initialisation file, one frame per read, and the control codes for power, gain,
// exposure, frame rate and the intensity control that steps the sensor settings from the
// average intensity the camera service reports. Two sensors: OV7675 (id 118), POA030R (id 160).
#include <cstdint>

constexpr int16_t CAMERA_SENSOR_OV7675 = 118;
constexpr int16_t CAMERA_SENSOR_POA030R = 160;
// CAMERA_Read: the port's read failed or brought less than a frame.
constexpr int CAMERA_READ_FAILED = -20;

struct CAMERA_T {
    int32_t nCameraFd;  // -1 when the open failed
    int16_t nGain;
    int16_t nPower;  // 1 on, 0 off
    int16_t nExposureTime;
    int16_t nSpare;
    int16_t nFrameRate;
    int16_t nSensorId;
};

struct CameraInfo_t {
    int16_t nWidth;
    int16_t nHeight;
    int16_t nFormat;  // 0 YUV 4:2:2 planar, 1 YUV 4:2:0 planar
};

enum eCameraControl_t {
    eCAMERA_GET_POWER = 0,
    eCAMERA_POWER_ON = 1,
    eCAMERA_POWER_OFF = 2,
    eCAMERA_GET_GAIN = 3,
    eCAMERA_SET_GAIN = 4,
    eCAMERA_GAIN_AUTO_ON = 5,
    eCAMERA_GAIN_AUTO_OFF = 6,
    eCAMERA_GET_EXPOSURE = 7,
    eCAMERA_SET_EXPOSURE = 8,
    eCAMERA_EXPOSURE_AUTO_ON = 9,
    eCAMERA_EXPOSURE_AUTO_OFF = 10,
    eCAMERA_SET_FRAME_RATE = 12,
    eCAMERA_CONTROL_INTENSITY = 13,
};

// 0, or -1 (the handle is then null).
int CAMERA_Open(CAMERA_T** handle, const char* device, const char* initFile, const CameraInfo_t* info);
// 0; -1 for a null handle or a failing close (the handle is freed either way).
int CAMERA_Close(CAMERA_T* camera);
// 0 with a whole frame in the buffer; -1 not open or powered off; CAMERA_READ_FAILED.
int CAMERA_Read(CAMERA_T* camera, void* buffer, int length);
// The result of the code (table in eCameraControl_t's users); -1 refused or failed.
int CAMERA_Control(CAMERA_T* camera, int code, int16_t* argument);

// The intensity control's lux level (process-wide), for the engineers' tools and tests.
int16_t CAMERA_GetLuxLevel();
void CAMERA_SetLuxLevel(int16_t level);
