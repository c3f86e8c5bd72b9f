#pragma once
// What "/SLAM" will do with the ceiling camera, done by the scenario driver until it exists:
// a grab request to "/Camera" every so many millimetres travelled (the sensor packets' travel
// counter), and each grabbed frame's average intensity sent back, so the camera's exposure
// control runs as on the robot.
#include <cstdint>
#include <memory>

#include "catalog/camera_service_message.h"

class CSimTesterCamera {
public:
    CSimTesterCamera(const char* service, int everyMm);

    void OnTravel(int32_t distanceMm);
    // A publication on the grab topic: its mean luma goes back; -1 for a failed grab.
    int OnFrame(CCameraServiceMessage* frame);
    int Requests() const { return m_nRequests; }

    // The mean of the luma plane of a grabbed frame, or -1 when it holds no image.
    static int MeanLuma(const CameraServiceGrabImage_t& frame);

private:
    std::unique_ptr<CCameraServiceMessage> m_poCamera;
    int m_nEveryMm;
    bool m_bStarted = false;
    int32_t m_nLastDistance = 0;
    int64_t m_nTravelled = 0;
    int m_nRequests = 0;
};
