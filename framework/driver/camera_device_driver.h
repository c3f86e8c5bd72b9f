#pragma once
// The ceiling camera as a device driver: a thin object over the CAMERA_ functions.
#include "driver/camera.h"
#include "driver/idevice_driver.h"

class CCameraDeviceDriver : public IDeviceDriver {
public:
    CCameraDeviceDriver() : m_pstCamera(nullptr) {}
    ~CCameraDeviceDriver() override;
    CCameraDeviceDriver(const CCameraDeviceDriver&) = delete;
    CCameraDeviceDriver& operator=(const CCameraDeviceDriver&) = delete;

    int Open(char const* name, int parameter) override;  // 0, no effect
    int Close() override;
    // The whole frame of `length` bytes: 0, or negative (camera.h).
    int Read(char* buffer, unsigned int length, int parameter) override;
    int Write(char* buffer, unsigned int length, int parameter) override;  // 0
    // code: eCameraControl_t; argument: an int16_t.
    int Control(unsigned int code, void* argument) override;
    int Wait(int timeout) override;  // 0
    // 0, or -1 when the camera cannot be opened.
    virtual int Open(char const* device, char const* initFile, CameraInfo_t const* info);

private:
    CAMERA_T* m_pstCamera;
};
