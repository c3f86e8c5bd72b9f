/*
 * Turns travel into grab requests and grabbed frames into brightness replies, both through one
 * message object. The two paths share no other state, so a late or failed frame does not hold up
 * the next request.
 */
#include "service/sim_tester_camera.h"

#include <cstdlib>

CSimTesterCamera::CSimTesterCamera(const char* service, int everyMm)
    : m_poCamera(std::make_unique<CCameraServiceMessage>(service, "/Camera")), m_nEveryMm(everyMm) {}

void CSimTesterCamera::OnTravel(int32_t distanceMm) {
    if (!m_bStarted) {
        m_bStarted = true;
        m_nLastDistance = distanceMm;
        m_poCamera->SendRequestGrab();  // the first view, where the robot starts
        ++m_nRequests;
        return;
    }
    // Reversing counts as travel too. Widening before the subtraction keeps a large counter jump
    // from overflowing.
    m_nTravelled += std::abs(static_cast<int64_t>(distanceMm) - m_nLastDistance);
    m_nLastDistance = distanceMm;
    if (m_nTravelled >= m_nEveryMm) {
        // The excess is dropped: with 100 mm wanted and steps of 60, requests come at 120 and 240.
        m_nTravelled = 0;
        m_poCamera->SendRequestGrab();
        ++m_nRequests;
    }
}

int CSimTesterCamera::OnFrame(CCameraServiceMessage* frame) {
    const CameraServiceGrabImage_t* image = frame->GetCameraServiceGrabImageMessage();
    const int mean = image != nullptr ? MeanLuma(*image) : -1;
    if (mean >= 0) {
        m_poCamera->SendAvgIntensity(static_cast<short>(mean));
    }
    return mean;
}

int CSimTesterCamera::MeanLuma(const CameraServiceGrabImage_t& frame) {
    // Bounds the size before the loop below indexes the pixel array with it.
    if (frame.nWidth <= 0 || frame.nHeight <= 0 || frame.nWidth > CAMERA_IMAGE_WIDTH ||
        frame.nHeight > CAMERA_IMAGE_HEIGHT) {
        return -1;
    }
    const int pixels = frame.nWidth * frame.nHeight;
    int64_t sum = 0;
    for (int i = 0; i < pixels; ++i) {
        sum += frame.aucPixel[i];
    }
    return static_cast<int>(sum / pixels);
}
