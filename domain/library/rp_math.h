#pragma once
// Planar pose arithmetic shared by the services: points and poses between the robot's frame and
// the map's frame, pose composition and inversion, distances and heading ranges.
// Float headings are degrees, integer headings hundredths of a degree; a rotation by theta is
// counter-clockwise with x to the right and y upward. Integer results are truncated toward zero.
#include <cstdint>

#include "library/geometry_types.h"

// A sensed point of the navigation map: position in mm and the point's kind, carried unchanged.
struct MapPoint_t {
    int32_t nXmm;
    int32_t nYmm;
    int32_t nKind;
};
static_assert(sizeof(MapPoint_t) == 12, "MapPoint_t is 12 bytes");

class CRPMath {
public:
    CRPMath() = delete;

    // Degrees to radians, as the float the whole system uses.
    static constexpr float DEG2RAD = 0.017453292f;

    // Local to global: R(P.theta) p + (P.x, P.y).
    static void Transform2DPoint(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out);
    static void Transform2DPoint(XYInt32_t p, XYThetaFloat32_t pose, XYInt32_t* out);
    // As Transform2DPoint with the heading turned by 180 degrees.
    static void Transform2DPoint2(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out);
    // R(-P.theta) p + (P.x, P.y).
    static void Transform2DPointCoordinate(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out);
    // p rotated by -P.theta about (P.x, P.y).
    static void Transform2DPointCoordinate2(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out);
    static void Transform2DMultiPoint(XYFloat32_t* in, int count, XYThetaFloat32_t pose, XYFloat32_t* out);
    static void ObstaclePointTransform(MapPoint_t* points, int count, XYThetaFloat32_t pose);
    static void MapPointTransform(MapPoint_t* out, MapPoint_t* in, int count, XYThetaFloat32_t pose);

    // Composition P (+) L: a pose given relative to P, expressed in P's frame of reference.
    static void TransformLocal2GlobalPose(XYThetaFloat32_t pose, XYThetaFloat32_t local,
                                          XYThetaFloat32_t* out);
    static void TransformLocal2GlobalPose(XYThetaInt32_t pose, XYThetaInt32_t local, XYThetaInt32_t* out);
    // Inverse composition P^-1 (+) G: a pose expressed relative to P.
    static void TransformGlobal2LocalPose(XYThetaFloat32_t pose, XYThetaFloat32_t global,
                                          XYThetaFloat32_t* out);
    static void TransformGlobal2LocalPose(XYThetaInt32_t pose, XYThetaInt32_t global, XYThetaInt32_t* out);
    static void GetTransformedPosbyMotion(XYThetaFloat32_t motion, XYThetaFloat32_t pose,
                                          XYThetaFloat32_t* out);
    static void GetMotionbetweenReftoCurrent(XYThetaFloat32_t reference, XYThetaFloat32_t current,
                                             XYThetaFloat32_t* out);

    static float GetDistanceBetweenPose(XYThetaFloat32_t* a, XYThetaFloat32_t* b);
    static float GetDistanceBetweenPoint(XYFloat32_t* a, XYFloat32_t* b);

    // Standard normal numbers (polar Box-Muller). The generator is process-wide state for one
    // thread at a time; it starts from seed 1, and a seed restarts the sequence.
    static float GetGaussianRandom();
    static void SetGaussianRandomSeed(uint32_t seed);

    // Wrap into [0, 360) and [-180, 180). An infinite or NaN angle becomes 0.
    static void SetDegRange_360(float* angle);
    static void SetDegRange_180(float* angle);
    // Truncation toward zero into an i32; saturates beyond its range, NaN gives 0.
    static int32_t TruncateToInt32(double value);

private:
    // Integer heading (hundredths of a degree) into [0, 36000).
    static int32_t WrapHeading36000(int64_t heading);
};
