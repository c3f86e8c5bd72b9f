#pragma once
// The simulated ceiling camera's geometry: a pinhole looking up with one-parameter division
// distortion (a raw radius rho_d shows the undistorted radius rho = rho_d / (1 - k rho_d^2)),
// mounted on the robot at a pose in the robot frame (x ahead, y to the left), its lens at a
// height above the floor. Pixel (u, v) of the undistorted image sees the point
// ((u - cx) Z / f, (v - cy) Z / f) of the camera frame at height Z above the lens.
constexpr int SIMCAM_WIDTH = 320;
constexpr int SIMCAM_HEIGHT = 240;
constexpr int SIMCAM_PIXELS = SIMCAM_WIDTH * SIMCAM_HEIGHT;
// The YUV 4:2:2 planar frame: the luma plane, then two chroma planes of half the width.
constexpr int SIMCAM_FRAME_BYTES = SIMCAM_PIXELS * 2;

struct SimCameraModel_t {
    double m_dCenterX = 160.0;
    double m_dCenterY = 120.0;
    double m_dFocal = 160.0;  // pixels
    double m_dK = 2.5e-6;     // per square pixel
    double m_dMountX = 80.0;  // mm
    double m_dMountY = 0.0;
    double m_dMountTheta = 0.0;   // degrees
    double m_dLensHeight = 90.0;  // mm above the floor
};
