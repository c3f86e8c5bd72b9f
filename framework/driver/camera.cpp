/*
 * Runs the camera on top of the port functions: opening with sensor identification, reading frames
 * and carrying out control codes. CAMERA_Open creates the handle and puts a known sensor on its
 * starting level; CAMERA_Read and CAMERA_Control then work only on an open camera with its power
 * on, the power codes excepted; CAMERA_Close frees the handle. The handle keeps the last settings
 * the port accepted, and the getters answer from it without asking the sensor. The lux level and
 * its table are shared by the whole process without a lock, so calls that use them must not
 * overlap.
 */
#include "driver/camera.h"

#include <cstdio>

#include "driver/camera_port.h"
#include "osal/debug.h"
#include "osal/memory.h"

namespace {

constexpr int kLevels = 20;
// The two sensors use the one lux level on different scales: for the OV7675 it is a row of the
// table (0 to 19), for the POA030R it is the gain itself (0 to 70).
constexpr int16_t kOvStartLevel = 10;
constexpr int16_t kPoaStartLevel = 20;
constexpr int16_t kPoaMaxLevel = 70;
constexpr int kMaxGain = 100;
constexpr int kMaxExposure = 512;

struct LuxRow_t {
    int16_t nFrameRate;
    int16_t nExposure;
    int16_t nGain;
};

// Process-wide, as the one camera of the robot: the lux level and the OV7675's table.
int16_t g_nLuxLevel = 0;
LuxRow_t g_astLuxTable[kLevels];

void BuildLuxTable() {
    for (int nLevel = 0; nLevel < kLevels; ++nLevel) {
        LuxRow_t& stRow = g_astLuxTable[nLevel];
        stRow.nFrameRate = nLevel < 10 ? 15 : 30;
        // Exposure starts again at 500 where the frame rate doubles: level 9 has 275 at rate 15,
        // level 10 has 500 at rate 30, and level 19 ends at 50.
        stRow.nExposure = static_cast<int16_t>(nLevel < 10 ? 500 - 25 * nLevel : 500 - 50 * (nLevel - 10));
        // The cast drops the fraction: level 10 gives 60 - 15.79 = 44.21, stored as 44, and level
        // 19 comes out just below 30, stored as 29.
        stRow.nGain = static_cast<int16_t>(60.0f - 1.5789474f * static_cast<float>(nLevel));
    }
}

bool IsOv7675(const CAMERA_T* camera) {
    return camera->nSensorId == CAMERA_SENSOR_OV7675;
}

int camera_GetPower(CAMERA_T* camera, int16_t* argument) {
    if (argument != nullptr)
        *argument = camera->nPower;
    return camera->nPower;
}

// 1 means switched on by this call, 0 that it was on already, -1 that the port failed. nPower
// changes only after the port has agreed, so a failure leaves the recorded state as it was.
int camera_PowerOn(CAMERA_T* camera) {
    if (camera->nPower == 1) {
        printf("\n*** already power on ***\n");
        return 0;
    }
    if (Port_Camera_Clock_Ctrl(camera->nCameraFd, 1) != 0)
        return -1;
    camera->nPower = 1;
    return 1;
}

int camera_PowerOff(CAMERA_T* camera) {
    if (camera->nPower == 0) {
        printf("\n*** already power off ***\n");
        return 0;
    }
    if (Port_Camera_Clock_Ctrl(camera->nCameraFd, 0) != 0)
        return -1;
    camera->nPower = 0;
    return 0;
}

int camera_GetGain(CAMERA_T* camera, int16_t* argument) {
    printf("\n*** camera_GetGain ***\n");
    if (argument != nullptr)
        *argument = camera->nGain;
    return camera->nGain;
}

int camera_SetGain(CAMERA_T* camera, int gain) {
    if (gain < 0 || gain > kMaxGain || Port_Camera_Gain_Set(camera->nCameraFd, gain) != 0)
        return -1;
    // Recorded only once the port has taken it, so the getter does not report a refused gain.
    camera->nGain = static_cast<int16_t>(gain);
    DEBG_Print(eDEBG_INFO, "\n*** Gain == %d ***\n", gain);
    return 0;
}

int camera_GainAuto(CAMERA_T* camera, int on) {
    return Port_Camera_Autogain_Set(camera->nCameraFd, on) != 0 ? -1 : 0;
}

// Codes 7, 8 and 12 belong to the OV7675; any other sensor gets -1 in the argument.
int NotOv7675(int16_t* argument) {
    if (argument != nullptr)
        *argument = -1;
    return -1;
}

int camera_GetExposureTime(CAMERA_T* camera, int16_t* argument) {
    if (!IsOv7675(camera))
        return NotOv7675(argument);
    if (argument != nullptr)
        *argument = camera->nExposureTime;
    return camera->nExposureTime;
}

int camera_SetExposureTime(CAMERA_T* camera, int exposure) {
    if (exposure < 0 || exposure > kMaxExposure || Port_Camera_Expousure_Set(camera->nCameraFd, exposure) < 0)
        return -1;
    camera->nExposureTime = static_cast<int16_t>(exposure);
    DEBG_Print(eDEBG_INFO, "\n*** Exp time == %d ***\n", exposure);
    return 0;
}

int camera_SetFixedFrame(CAMERA_T* camera, int rate) {
    if ((rate != 15 && rate != 30) || Port_Camera_Fixed_Frame_Set(camera->nCameraFd, rate) < 0)
        return -1;
    camera->nFrameRate = static_cast<int16_t>(rate);
    DEBG_Print(eDEBG_INFO, "\n*** Frame rate == %d ***\n", rate);
    return 0;
}

// The three settings stand alone: one that the port refuses keeps its old value in the handle, and
// the others are still tried.
void ApplyLuxRow(CAMERA_T* camera, const LuxRow_t& row) {
    DEBG_Print(eDEBG_INFO, "\n*** CAMERA_SetFixedFrame ***\n");
    camera_SetFixedFrame(camera, row.nFrameRate);
    DEBG_Print(eDEBG_INFO, "\n*** CAMERA_SetExposureTime ***\n");
    camera_SetExposureTime(camera, row.nExposure);
    DEBG_Print(eDEBG_INFO, "\n*** CAMERA_SetGain ***\n");
    camera_SetGain(camera, row.nGain);
}

// The OV7675's level step: darker scenes move toward level 0, brighter toward 19.
int16_t ControlIntensity1of9(int16_t level, int intensity) {
    // Intensities from 55 to 95 keep the level. Outside them it moves one row per call: from 10,
    // an intensity of 40 gives 9 and one of 96 gives 11.
    if (intensity < 55)
        --level;
    else if (intensity >= 96)
        ++level;
    return level < 0 ? 0 : (level >= kLevels ? kLevels - 1 : level);
}

// The POA030R's rule: the level is the gain.
int16_t ControlIntensity1of4(int16_t level, int intensity) {
    // From 50 to 80 the gain stays. The test for 120 must come before the one for 80, which would
    // catch the same values: from 20, an intensity of 30 gives 24, 100 gives 17 and 130 gives 15.
    if (intensity < 50)
        level += 4;
    else if (intensity >= 120)
        level -= 5;
    else if (intensity > 80)
        level -= 3;
    return level < 0 ? 0 : (level > kPoaMaxLevel ? kPoaMaxLevel : level);
}

// Takes one step from the stored level. Any other sensor id is left alone, and the result is 0
// there too.
int camera_ControlIntensity(CAMERA_T* camera, int intensity) {
    const int16_t nOld = g_nLuxLevel;
    if (IsOv7675(camera)) {
        const int16_t nNew = ControlIntensity1of9(nOld, intensity);
        DEBG_Print(eDEBG_SPOT, "Camera control start : (%d)\n", nOld);
        DEBG_Print(eDEBG_SPOT, "Camera control ing : (%d)\n", nNew);
        // The sensor is written only when the level moves, so a steady scene costs no port calls.
        if (nNew != nOld) {
            g_nLuxLevel = nNew;
            // Relies on the table that CAMERA_Open fills for this sensor; the clamped level is a
            // valid row even after CAMERA_SetLuxLevel stored one beyond it.
            ApplyLuxRow(camera, g_astLuxTable[nNew]);
        }
    } else if (camera->nSensorId == CAMERA_SENSOR_POA030R) {
        const int16_t nNew = ControlIntensity1of4(nOld, intensity);
        if (nNew != nOld) {
            g_nLuxLevel = nNew;
            camera_SetGain(camera, nNew);
        }
    }
    return 0;
}

// The value argument of a setting code, or -1 when it is missing.
int ValueOf(const int16_t* argument) {
    // -1 lies outside what the gain, exposure and frame rate setters accept, so they refuse a
    // missing argument before any port call.
    return argument != nullptr ? *argument : -1;
}

}  // namespace

int CAMERA_Open(CAMERA_T** handle, const char* device, const char* initFile, const CameraInfo_t* info) {
    if (handle == nullptr || info == nullptr)
        return -1;
    *handle = nullptr;
    CAMERA_T* pstCamera = static_cast<CAMERA_T*>(MMRY_Alloc(sizeof(CAMERA_T)));
    if (pstCamera == nullptr) {
        DEBG_AssertFailed("poCamera", "CAMERA_Open", __LINE__);
        return -1;
    }
    *pstCamera = {-1, 0, 0, 0, 0, 0, 0};
    if (device == nullptr)
        DEBG_AssertFailed("pszDeviceName", "CAMERA_Open", __LINE__);
    // A missing name takes the same way out as a device that does not open.
    pstCamera->nCameraFd = device != nullptr ? Port_Camera_Open(device) : -1;
    if (pstCamera->nCameraFd == -1) {
        printf("\n*** Camera Open Failed ***\n");
        MMRY_Free(pstCamera);
        return -1;
    }
    printf("CAMERA DEVICE VALUE start");
    // Must be known before the starting level is chosen below; the sensor-specific control codes
    // depend on it as well.
    pstCamera->nSensorId = static_cast<int16_t>(Get_CameraID());
    printf("CAMERA DEVICE VALUE (%d)", pstCamera->nSensorId);
    pstCamera->nPower = 1;
    // A device that refuses its set-up is no camera: the open fails, the process goes on.
    if (Port_Camera_Init(pstCamera->nCameraFd, info->nWidth, info->nHeight, info->nFormat) != 0 ||
        Port_Camera_Init_INI(pstCamera->nCameraFd, initFile) != 0) {
        printf("\n*** Camera Open Failed ***\n");
        // From the successful open on, a failure has to give back both the device and the record.
        Port_Camera_Close(pstCamera->nCameraFd);
        MMRY_Free(pstCamera);
        return -1;
    }
    DEBG_Print(eDEBG_INFO, "\n*** CAMERA_Open ***\n");
    DEBG_Print(eDEBG_INFO, "\n*** CAMERA_Initialize_Intensity ***\n");
    // The table is built before its row is applied. Level 10 starts the sensor at rate 30,
    // exposure 500 and gain 44.
    if (IsOv7675(pstCamera)) {
        BuildLuxTable();
        g_nLuxLevel = kOvStartLevel;
        ApplyLuxRow(pstCamera, g_astLuxTable[kOvStartLevel]);
    } else if (pstCamera->nSensorId == CAMERA_SENSOR_POA030R) {
        g_nLuxLevel = kPoaStartLevel;
        camera_SetGain(pstCamera, kPoaStartLevel);
    }
    *handle = pstCamera;
    return 0;
}

int CAMERA_Close(CAMERA_T* camera) {
    if (camera == nullptr) {
        printf("\n*** Already Closed at CAMERA_Close ***\n");
        return -1;
    }
    // The result is kept because the record is freed before the return; the caller must not use
    // the handle again, whatever the result.
    const int nResult = Port_Camera_Close(camera->nCameraFd);
    MMRY_Free(camera);
    DEBG_Print(eDEBG_INFO, "\n*** CAMERA_Close ***\n");
    return nResult == 0 ? 0 : -1;
}

int CAMERA_Read(CAMERA_T* camera, void* buffer, int length) {
    if (camera == nullptr || camera->nCameraFd == -1) {
        printf("\n*** Wrong nCameraFd at CAMERA_Read ***\n");
        return -1;
    }
    if (camera->nPower == 0) {
        printf("\n*** CameraPower Off at CAMERA_Read ***\n");
        return -1;
    }
    // A null buffer never reaches the port and gives CAMERA_READ_FAILED, not -1.
    if (buffer == nullptr || Port_Camera_Read(camera->nCameraFd, buffer, length) != ePORTCAM_FRAME) {
        printf("\n*** CAMERA_Read Failed***\n");
        return CAMERA_READ_FAILED;
    }
    return 0;
}

int CAMERA_Control(CAMERA_T* camera, int code, int16_t* argument) {
    if (camera == nullptr || camera->nCameraFd == -1) {
        printf("\n*** Wrong nCameraFd at CAMERA_Control == %d ***\n", code);
        return -1;
    }
    // The power codes pass while the power is off; without them the camera could not be switched
    // on again.
    if (camera->nPower == 0 && code != eCAMERA_GET_POWER && code != eCAMERA_POWER_ON &&
        code != eCAMERA_POWER_OFF) {
        printf("\n*** CameraPower Off at CAMERA_Control == %d ***\n", code);
        return -1;
    }
    switch (code) {
        case eCAMERA_GET_POWER:
            return camera_GetPower(camera, argument);
        case eCAMERA_POWER_ON:
            return camera_PowerOn(camera);
        case eCAMERA_POWER_OFF:
            return camera_PowerOff(camera);
        case eCAMERA_GET_GAIN:
            return camera_GetGain(camera, argument);
        case eCAMERA_SET_GAIN:
            return camera_SetGain(camera, ValueOf(argument));
        case eCAMERA_GAIN_AUTO_ON:
            return camera_GainAuto(camera, 1);
        case eCAMERA_GAIN_AUTO_OFF:
            return camera_GainAuto(camera, 0);
        case eCAMERA_GET_EXPOSURE:
            return camera_GetExposureTime(camera, argument);
        case eCAMERA_SET_EXPOSURE:
            // On another sensor NotOv7675 also writes -1 over the value the caller passed in.
            return IsOv7675(camera) ? camera_SetExposureTime(camera, ValueOf(argument)) : NotOv7675(argument);
        case eCAMERA_EXPOSURE_AUTO_ON:
        case eCAMERA_EXPOSURE_AUTO_OFF:
            // Accepted for either sensor, with nothing sent to the port.
            return 0;
        case eCAMERA_SET_FRAME_RATE:
            return IsOv7675(camera) ? camera_SetFixedFrame(camera, ValueOf(argument)) : NotOv7675(argument);
        case eCAMERA_CONTROL_INTENSITY:
            return argument != nullptr ? camera_ControlIntensity(camera, *argument) : -1;
        default:
            printf("\n*** Wrong nControl at CAMERA_Control == %d ***\n", code);
            return -1;
    }
}

int16_t CAMERA_GetLuxLevel() {
    return g_nLuxLevel;
}

// Stores the level and leaves the sensor as it is until an intensity step changes the level. On an
// OV7675, 15 followed by an intensity of 70 writes nothing, while 50 is clamped to 19 and that row
// applied.
void CAMERA_SetLuxLevel(int16_t level) {
    g_nLuxLevel = level;
}
