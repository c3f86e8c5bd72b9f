#pragma once
// Lens distortion correction of the ceiling camera and the camera model every module of the
// engine reads. The correction is a one-parameter division model: a raw radius rho_d shows the
// undistorted radius rho = rho_d / (1 - k rho_d^2). Lookup tables built once from the camera
// record make each frame one bilinear interpolation per pixel.
#include <cstdint>

struct VSLAM_Camera_Info_t {
    float fCenterX;  // optical centre, pixels
    float fCenterY;
    float fLensDistortion;   // k per square pixel; 0.00005 and above is read in thousandths
    float fLensScaleFactor;  // zoom-out s of the corrected image
    float fFocalLength;      // pixels
    float fCamera2RobotX;    // mounting pose in the robot frame, mm
    float fCamera2RobotY;
    float fCamera2RobotTheta;  // degrees
    int32_t nReserved;
    int32_t nImageWidth;
    int32_t nImageHeight;
};
static_assert(sizeof(VSLAM_Camera_Info_t) == 44, "eleven 32-bit fields");

class CVSLAM_CLDC {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr int kPixels = kWidth * kHeight;

    explicit CVSLAM_CLDC(VSLAM_Camera_Info_t cameraInfo);
    virtual ~CVSLAM_CLDC();
    CVSLAM_CLDC(const CVSLAM_CLDC&) = delete;
    CVSLAM_CLDC& operator=(const CVSLAM_CLDC&) = delete;

    // The process's one instance, built from the record of the first call.
    static CVSLAM_CLDC* GetInstance(VSLAM_Camera_Info_t cameraInfo);
    static VSLAM_Camera_Info_t GetCameraInfo();

    // Rebuilds the centre and the tables from the class-wide camera record.
    void InitializeVariables();
    // Both take and give a 320 x 240 grey image; pixels without a source in the image come out 0.
    void CorrectCameraLensDistortion_Optimization(const unsigned char* in, unsigned char* out) const;
    // The same correction evaluated without the tables.
    void CorrectCameraLensDistortion(const unsigned char* in, unsigned char* out) const;
    // Single points between the distorted image and the corrected grid, by an arc-tangent model.
    void DoForwardMapping(float x, float y, float& outX, float& outY) const;
    void DoReverseMapping(float x, float y, float& outX, float& outY) const;

private:
    friend struct CVSLAM_CLDC_TestAccess;

    float m_afWeightRight[kPixels];
    float m_afWeightLeft[kPixels];
    float m_afWeightDown[kPixels];
    float m_afWeightUp[kPixels];
    int32_t m_anSourceIndex[kPixels];
    float m_fCenterX;
    float m_fCenterY;

    static VSLAM_Camera_Info_t m_stCameraInfo;
};
