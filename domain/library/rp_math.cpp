/*
 * Rigid 2D transforms for points and poses, plus angle wrapping, distances and a Gaussian random
 * source. Headings are degrees in the float records and hundredths of a degree in the integer
 * ones. Each transform takes the sine and cosine of the pose heading once, rotates, and shifts by
 * the pose position; integer results then pass through TruncateToInt32, and composed headings
 * through a wrap function. Only the random source keeps state between calls, in one file-wide
 * object, so every caller draws from the same sequence.
 */
#include "library/rp_math.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float HUNDREDTH = 0.01f;
constexpr float INV_RAND_MAX = 3.051851e-05f;  // 1 / 32767

// Heading of an integer record as the angle in radians, formed in single precision.
float IntHeadingToRad(int32_t theta) {
    // 9000 is 90 degrees, giving about 1.5708.
    return static_cast<float>(theta) * CRPMath::DEG2RAD * HUNDREDTH;
}

// Rotates an integer point in single precision and moves it; the kind word is the caller's.
void TransformMapPoint(const MapPoint_t& in, float c, float s, const XYThetaFloat32_t& pose,
                       MapPoint_t* out) {
    // A float holds whole numbers exactly only up to 16777216, so larger coordinates are rounded
    // here.
    const float x = static_cast<float>(in.nXmm);
    const float y = static_cast<float>(in.nYmm);
    const float nx = x * c - y * s + pose.fXmm;
    const float ny = x * s + y * c + pose.fYmm;
    out->nXmm = CRPMath::TruncateToInt32(nx);
    out->nYmm = CRPMath::TruncateToInt32(ny);
    out->nKind = in.nKind;
}

// State of the Gaussian generator: the uniform integers come from the classic portable C
// generator (0 to 32767), so a seed gives the same sequence on the robot and on a host.
struct GaussianState {
    uint32_t nNext = 1;
    float fU = 0.0f;
    float fW = 0.0f;
    float fS = 0.0f;
    // 0 means a new pair must be drawn; 1 means fW and fS still hold the unused half of the last
    // pair.
    int nPhase = 0;
};
GaussianState s_stGaussian;

int NextUniform() {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 1 the next
    // state is 1103527590, and the value returned is 16838.
    s_stGaussian.nNext = s_stGaussian.nNext * 1103515245u + 12345u;
    return static_cast<int>((s_stGaussian.nNext / 65536u) % 32768u);
}

}  // namespace

// Turns the point counterclockwise by the heading, then adds the pose position: (100, 0) with pose
// (10, 20, 90 degrees) gives about (10, 120).
void CRPMath::Transform2DPoint(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out) {
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    out->fXmm = p.fXmm * c - p.fYmm * s + pose.fXmm;
    out->fYmm = p.fXmm * s + p.fYmm * c + pose.fYmm;
}

void CRPMath::Transform2DPoint(XYInt32_t p, XYThetaFloat32_t pose, XYInt32_t* out) {
    const double a = pose.fTheta * DEG2RAD;
    const double c = cos(a);
    const double s = sin(a);
    const double x = p.nXmm;
    const double y = p.nYmm;
    // The fraction is dropped, not rounded, so a result just under 100 becomes 99.
    out->nXmm = TruncateToInt32(x * c - y * s + pose.fXmm);
    out->nYmm = TruncateToInt32(x * s + y * c + pose.fYmm);
}

// Negates the point before rotating, which equals Transform2DPoint with the heading turned by a
// further 180 degrees. With pose (10, 20, 0), (100, 0) becomes (-90, 20).
void CRPMath::Transform2DPoint2(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out) {
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    out->fXmm = -p.fXmm * c + p.fYmm * s + pose.fXmm;
    out->fYmm = -p.fXmm * s - p.fYmm * c + pose.fYmm;
}

// Rotates by minus the heading and then adds the position. This does not undo Transform2DPoint,
// which would need the position subtracted first. (100, 0) with pose (10, 20, 90) gives about (10,
// -80).
void CRPMath::Transform2DPointCoordinate(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out) {
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    out->fXmm = p.fXmm * c + p.fYmm * s + pose.fXmm;
    out->fYmm = -p.fXmm * s + p.fYmm * c + pose.fYmm;
}

// Rotates by minus the heading about the pose position, so a point at that position stays where it
// is.
void CRPMath::Transform2DPointCoordinate2(XYFloat32_t p, XYThetaFloat32_t pose, XYFloat32_t* out) {
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    const float dx = p.fXmm - pose.fXmm;
    const float dy = p.fYmm - pose.fYmm;
    out->fXmm = dx * c + dy * s + pose.fXmm;
    out->fYmm = -dx * s + dy * c + pose.fYmm;
}

void CRPMath::Transform2DMultiPoint(XYFloat32_t* in, int count, XYThetaFloat32_t pose, XYFloat32_t* out) {
    if (count <= 0)
        return;
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    for (int i = 0; i < count; ++i) {
        // The copy lets in and out be the same array: fXmm is written before the fYmm formula
        // reads the old x.
        const XYFloat32_t p = in[i];
        out[i].fXmm = p.fXmm * c - p.fYmm * s + pose.fXmm;
        out[i].fYmm = p.fXmm * s + p.fYmm * c + pose.fYmm;
    }
}

void CRPMath::ObstaclePointTransform(MapPoint_t* points, int count, XYThetaFloat32_t pose) {
    // MapPointTransform takes the output first, the reverse of Transform2DMultiPoint. Passing one
    // array twice works because it copies each element before writing.
    MapPointTransform(points, points, count, pose);
}

void CRPMath::MapPointTransform(MapPoint_t* out, MapPoint_t* in, int count, XYThetaFloat32_t pose) {
    if (count <= 0)
        return;
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    for (int i = 0; i < count; ++i) {
        const MapPoint_t p = in[i];
        TransformMapPoint(p, c, s, pose, &out[i]);
    }
}

// Expresses a pose given in the frame of another pose in the outer frame. Pose (100, 0, 90) with
// local (50, 0, 300) gives about (100, 50), and heading 390 wraps to 30.
void CRPMath::TransformLocal2GlobalPose(XYThetaFloat32_t pose, XYThetaFloat32_t local,
                                        XYThetaFloat32_t* out) {
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    out->fXmm = pose.fXmm + local.fXmm * c - local.fYmm * s;
    out->fYmm = pose.fYmm + local.fXmm * s + local.fYmm * c;
    out->fTheta = pose.fTheta + local.fTheta;
    SetDegRange_360(&out->fTheta);
}

void CRPMath::TransformLocal2GlobalPose(XYThetaInt32_t pose, XYThetaInt32_t local, XYThetaInt32_t* out) {
    const double a = IntHeadingToRad(pose.nTheta);
    const double c = cos(a);
    const double s = sin(a);
    const double lx = local.nXmm;
    const double ly = local.nYmm;
    out->nXmm = TruncateToInt32(pose.nXmm + lx * c - ly * s);
    out->nYmm = TruncateToInt32(pose.nYmm + lx * s + ly * c);
    // The sum is formed in 64 bits so it cannot overflow before wrapping: 35000 + 2000 becomes
    // 1000.
    out->nTheta = WrapHeading36000(static_cast<int64_t>(pose.nTheta) + local.nTheta);
}

// Inverse of TransformLocal2GlobalPose: the position is subtracted before rotating back. Pose
// (100, 0, 90) and global (100, 50, 30) give about (50, 0), with heading -60 wrapped to 300.
void CRPMath::TransformGlobal2LocalPose(XYThetaFloat32_t pose, XYThetaFloat32_t global,
                                        XYThetaFloat32_t* out) {
    const float a = pose.fTheta * DEG2RAD;
    const float c = cosf(a);
    const float s = sinf(a);
    const float dx = global.fXmm - pose.fXmm;
    const float dy = global.fYmm - pose.fYmm;
    out->fXmm = dx * c + dy * s;
    out->fYmm = -dx * s + dy * c;
    out->fTheta = global.fTheta - pose.fTheta;
    SetDegRange_360(&out->fTheta);
}

void CRPMath::TransformGlobal2LocalPose(XYThetaInt32_t pose, XYThetaInt32_t global, XYThetaInt32_t* out) {
    const double a = IntHeadingToRad(pose.nTheta);
    const double c = cos(a);
    const double s = sin(a);
    // Two int32 coordinates can differ by more than int32 holds, so the subtraction is widened
    // first.
    const double dx = static_cast<double>(static_cast<int64_t>(global.nXmm) - pose.nXmm);
    const double dy = static_cast<double>(static_cast<int64_t>(global.nYmm) - pose.nYmm);
    out->nXmm = TruncateToInt32(dx * c + dy * s);
    out->nYmm = TruncateToInt32(-dx * s + dy * c);
    out->nTheta = WrapHeading36000(static_cast<int64_t>(global.nTheta) - pose.nTheta);
}

void CRPMath::GetTransformedPosbyMotion(XYThetaFloat32_t motion, XYThetaFloat32_t pose,
                                        XYThetaFloat32_t* out) {
    // The motion is in the frame of the starting pose, so it goes in as the local argument.
    TransformLocal2GlobalPose(pose, motion, out);
}

void CRPMath::GetMotionbetweenReftoCurrent(XYThetaFloat32_t reference, XYThetaFloat32_t current,
                                           XYThetaFloat32_t* out) {
    // Applying the result to reference with GetTransformedPosbyMotion gives current again, up to
    // rounding and heading wrap.
    TransformGlobal2LocalPose(reference, current, out);
}

float CRPMath::GetDistanceBetweenPose(XYThetaFloat32_t* a, XYThetaFloat32_t* b) {
    const float dx = a->fXmm - b->fXmm;
    const float dy = a->fYmm - b->fYmm;
    return sqrtf(dx * dx + dy * dy);
}

float CRPMath::GetDistanceBetweenPoint(XYFloat32_t* a, XYFloat32_t* b) {
    const float dx = a->fXmm - b->fXmm;
    const float dy = a->fYmm - b->fYmm;
    return sqrtf(dx * dx + dy * dy);
}

// Marsaglia polar method: each accepted pair of uniforms yields two standard normal values,
// returned by successive calls.
float CRPMath::GetGaussianRandom() {
    GaussianState& g = s_stGaussian;
    float value;
    if (g.nPhase == 0) {
        // Redraws until the point lies inside the unit circle and off its centre; a zero fS would
        // break the logarithm and the division.
        do {
            g.fU = 2.0f * static_cast<float>(NextUniform()) * INV_RAND_MAX - 1.0f;
            g.fW = 2.0f * static_cast<float>(NextUniform()) * INV_RAND_MAX - 1.0f;
            g.fS = g.fU * g.fU + g.fW * g.fW;
        } while (g.fS >= 1.0f || g.fS == 0.0f);
        // With fU = fW = 0.5, fS is 0.5 and the value is about 0.833.
        value = static_cast<float>(g.fU * sqrt(-2.0 * log(static_cast<double>(g.fS)) / g.fS));
    } else {
        value = static_cast<float>(g.fW * sqrt(-2.0 * log(static_cast<double>(g.fS)) / g.fS));
    }
    g.nPhase = 1 - g.nPhase;
    return value;
}

void CRPMath::SetGaussianRandomSeed(uint32_t seed) {
    // Resetting the whole state also discards a pending second value, so the same seed always
    // restarts the same sequence.
    s_stGaussian = GaussianState();
    s_stGaussian.nNext = seed;
}

// The remainder of a finite float by 360 is exact, so it gives what subtracting or adding full
// turns one at a time gives, without looping for ever on angles too large to change by 360.
void CRPMath::SetDegRange_360(float* angle) {
    if (!std::isfinite(*angle)) {
        *angle = 0.0f;
        return;
    }
    // fmodf keeps the sign of its input: -450 leaves -90, which becomes 270. The result lies in
    // [0, 360).
    float a = fmodf(*angle, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    // A tiny negative angle plus a full turn rounds to 360.
    if (a >= 360.0f || a == 0.0f)
        a = 0.0f;
    *angle = a;
}

// Wraps into [-180, 180), so 180 becomes -180 and 270 becomes -90. Non-finite input gives 0.
void CRPMath::SetDegRange_180(float* angle) {
    if (!std::isfinite(*angle)) {
        *angle = 0.0f;
        return;
    }
    float a = fmodf(*angle, 360.0f);
    if (a >= 180.0f)
        a -= 360.0f;
    else if (a < -180.0f)
        a += 360.0f;
    // Replaces negative zero, which fmodf returns for -360, with plain zero.
    if (a == 0.0f)
        a = 0.0f;
    *angle = a;
}

int32_t CRPMath::WrapHeading36000(int64_t heading) {
    // The remainder takes the sign of the heading, so -100 stays -100 and needs a full turn added,
    // giving 35900.
    int64_t h = heading % 36000;
    if (h < 0)
        h += 36000;
    return static_cast<int32_t>(h);
}

// Converting NaN or an out-of-range double to int32_t is undefined, so NaN becomes 0 and large
// values stop at the int32 limits. Anything else is cut toward zero: -10.9 gives -10.
int32_t CRPMath::TruncateToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
