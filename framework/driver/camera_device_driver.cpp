/*
 * Adapts the CAMERA_ functions to the IDeviceDriver interface around a single camera handle,
 * m_pstCamera. The three-argument Open fills the handle, Read and Control pass it on, and Close
 * clears it. Negative results are logged and, except from Open, returned unchanged.
 */
#include "driver/camera_device_driver.h"

#include "osal/debug.h"

// Inside a destructor the virtual call reaches this class's own Close, not an override in a
// derived class.
CCameraDeviceDriver::~CCameraDeviceDriver() {
    if (m_pstCamera != nullptr)
        Close();
}

int CCameraDeviceDriver::Open(char const*, int) {
    return 0;
}

int CCameraDeviceDriver::Open(char const* device, char const* initFile, CameraInfo_t const* info) {
    // A second open would leave the first device behind.
    if (m_pstCamera != nullptr)
        Close();
    if (CAMERA_Open(&m_pstCamera, device, initFile, info) != 0) {
        DEBG_Print(eDEBG_ERROR, "\n*** CameraDeviceDriver Open Failed ***\n");
        return -1;
    }
    return 0;
}

int CCameraDeviceDriver::Close() {
    const int nResult = CAMERA_Close(m_pstCamera);
    // The handle is dropped even when the close failed, so the destructor or a later Open does not
    // close it a second time.
    m_pstCamera = nullptr;
    if (nResult < 0)
        DEBG_Print(eDEBG_ERROR, "\n*** CameraDeviceDriver Close Error ***\n");
    return nResult;
}

int CCameraDeviceDriver::Read(char* buffer, unsigned int length, int) {
    const int nResult = CAMERA_Read(m_pstCamera, buffer, static_cast<int>(length));
    if (nResult < 0)
        DEBG_Print(eDEBG_ERROR, "\n*** CameraDeviceDriver Read Error ***\n");
    return nResult;
}

int CCameraDeviceDriver::Write(char*, unsigned int, int) {
    DEBG_Print(eDEBG_INFO, "\n*** CameraDeviceDriver Write ***\n");
    return 0;
}

int CCameraDeviceDriver::Control(unsigned int code, void* argument) {
    // The pointer is reinterpreted without a check, so the caller must pass the address of an
    // int16_t.
    const int nResult = CAMERA_Control(m_pstCamera, static_cast<int>(code), static_cast<int16_t*>(argument));
    if (nResult < 0)
        DEBG_Print(eDEBG_ERROR, "\n*** CameraDeviceDriver Control Error ***\n");
    return nResult;
}

int CCameraDeviceDriver::Wait(int) {
    DEBG_Print(eDEBG_INFO, "\n*** CameraDeviceDriver Wait ***\n");
    return 0;
}
