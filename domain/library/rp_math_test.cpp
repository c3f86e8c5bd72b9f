/*
 * Runs the pose arithmetic over tables of worked cases and checks the same result by more than one
 * route: a composition is undone by its inverse, and a point is compared with its turned and
 * oppositely rotated forms. Float results are compared within a tolerance, integer results
 * exactly, because truncation toward zero is part of what is tested. The Gaussian tests share one
 * process-wide generator, so both seed it before drawing.
 */
#include "library/rp_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// In mm. Floats near 1000 lie about 0.00006 apart, so this leaves room for several roundings.
constexpr float POS_TOL = 1e-3f;
constexpr float DEG_TOL = 1e-3f;
const float INF = std::numeric_limits<float>::infinity();
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Headings near 0 and 360 are the same direction.
void ExpectPose(const XYThetaFloat32_t& expected, const XYThetaFloat32_t& actual) {
    EXPECT_NEAR(expected.fXmm, actual.fXmm, POS_TOL);
    EXPECT_NEAR(expected.fYmm, actual.fYmm, POS_TOL);
    // Takes the shorter way round the circle: 359.9999 against 0 differs by 359.9999, and 360
    // minus that is about 0.0001, which passes.
    const float dt = std::fabs(expected.fTheta - actual.fTheta);
    EXPECT_LT(std::min(dt, 360.0f - dt), DEG_TOL) << expected.fTheta << " vs " << actual.fTheta;
    // The comparison above would also accept 360 where 0 is expected, so the half-open range is
    // checked separately.
    EXPECT_GE(actual.fTheta, 0.0f);
    EXPECT_LT(actual.fTheta, 360.0f);
}

TEST(RPMathConstant, DegreesToRadiansIsTheSystemFloat) {
    uint32_t bits;
    // Comparing bit patterns admits no neighbouring float; memcpy reads the bits without breaking
    // the aliasing rules.
    memcpy(&bits, &CRPMath::DEG2RAD, sizeof(bits));
    EXPECT_EQ(0x3C8EFA35u, bits);
}

TEST(RPMathPose, FloatComposition) {
    struct Case {
        XYThetaFloat32_t pose, local, expected;
    };
    // First row: a quarter turn takes (100, 0) to (0, 100), giving (1000, 100), and 90 + 300 = 390
    // wraps to 30. Fifth row: 270 degrees takes (100, 50) to (50, -100), giving (-450, 200).
    const Case cases[] = {
        {{1000, 0, 90}, {100, 0, 300}, {1000, 100, 30}},
        {{0, 0, 0}, {10, 20, 30}, {10, 20, 30}},
        {{100, 200, 180}, {10, 0, 0}, {90, 200, 180}},
        {{0, 0, 350}, {0, 0, 20}, {0, 0, 10}},
        {{-500, 300, 270}, {100, 50, -100}, {-450, 200, 170}},
        {{0, 0, 30}, {1000, 0, 0}, {866.0254f, 500, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pose.fTheta << " + " << c.local.fTheta);
        XYThetaFloat32_t out;
        CRPMath::TransformLocal2GlobalPose(c.pose, c.local, &out);
        ExpectPose(c.expected, out);
        // The motion applied to a pose is the same composition.
        CRPMath::GetTransformedPosbyMotion(c.local, c.pose, &out);
        // Same expected pose although the arguments are swapped: this function takes the motion
        // first and the pose second.
        ExpectPose(c.expected, out);
        // Inversion gives back the local pose (heading in [0, 360)).
        XYThetaFloat32_t back;
        CRPMath::TransformGlobal2LocalPose(c.pose, c.expected, &back);
        // The inverse returns headings in [0, 360), while the table also holds others: -100 has to
        // become 260 before the two can be compared.
        XYThetaFloat32_t local = c.local;
        CRPMath::SetDegRange_360(&local.fTheta);
        ExpectPose(local, back);
        // Here the reference pose comes first, and the motion from it to the current pose is the
        // local pose again.
        CRPMath::GetMotionbetweenReftoCurrent(c.pose, c.expected, &back);
        ExpectPose(local, back);
    }
}

TEST(RPMathPose, IntegerCompositionTruncatesTowardZero) {
    struct Case {
        XYThetaInt32_t pose, local, expected;
    };
    // Sine and cosine of the single-precision angle miss the exact values by a hair: truncation
    // toward zero turns -999.999... into -999 and -0.00004 into 0.
    const Case cases[] = {
        {{0, 0, 18000}, {1000, 0, 0}, {-999, 0, 18000}},
        {{0, 0, 27000}, {0, 1000, 100}, {999, 0, 27100}},
        {{10, 20, 4500}, {1000, 0, 0}, {717, 727, 4500}},
        {{0, 0, 35000}, {0, 0, 2000}, {0, 0, 1000}},
        {{0, 0, -9000}, {0, 0, 0}, {0, 0, 27000}},
        // A heading sum beyond the i32 range still wraps.
        {{0, 0, INT32_MAX}, {0, 0, INT32_MAX}, {0, 0, 23294}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pose.nTheta << " + " << c.local.nTheta);
        XYThetaInt32_t out;
        CRPMath::TransformLocal2GlobalPose(c.pose, c.local, &out);
        // Exact comparison, since a tolerance would hide the truncation: in the 45 degree row 10 +
        // 707.1 gives 717 and 20 + 707.1 gives 727. In the last row the headings add up to
        // 4294967294, which leaves 23294 after whole turns of 36000.
        EXPECT_EQ(c.expected.nXmm, out.nXmm);
        EXPECT_EQ(c.expected.nYmm, out.nYmm);
        EXPECT_EQ(c.expected.nTheta, out.nTheta);
    }
}

TEST(RPMathPose, IntegerInversion) {
    struct Case {
        XYThetaInt32_t pose, global, expected;
    };
    // First row: turning (0, 1000) back by 90 degrees gives just under 1000, cut to 999. Second
    // row: 500 - 1000 = -500 wraps to 35500. Last row: the difference is 4294967295, which
    // saturates at INT32_MAX.
    const Case cases[] = {
        {{0, 0, 9000}, {0, 1000, 9000}, {999, 0, 0}},
        {{0, 0, 1000}, {0, 0, 500}, {0, 0, 35500}},
        {{100, 100, 0}, {50, 300, 0}, {-50, 200, 0}},
        // The differences are formed as integers first: no overflow at the ends of the range.
        {{INT32_MIN, 0, 0}, {INT32_MAX, 0, 0}, {INT32_MAX, 0, 0}},
    };
    for (const Case& c : cases) {
        XYThetaInt32_t out;
        CRPMath::TransformGlobal2LocalPose(c.pose, c.global, &out);
        EXPECT_EQ(c.expected.nXmm, out.nXmm);
        EXPECT_EQ(c.expected.nYmm, out.nYmm);
        EXPECT_EQ(c.expected.nTheta, out.nTheta);
    }
}

TEST(RPMathPoint, RobotToMapAndBack) {
    struct Case {
        XYFloat32_t robot;
        XYThetaFloat32_t pose;
        XYFloat32_t map;
    };
    // Last row: x is 300 cos 30 + 200 sin 30 = 259.8076 + 100, and y is 300 sin 30 - 200 cos 30 =
    // 150 - 173.2051, each added to the pose's position.
    const Case cases[] = {
        {{100, 0}, {1000, 2000, 90}, {1000, 2100}},
        {{100, 50}, {0, 0, 0}, {100, 50}},
        {{100, 0}, {0, 0, 180}, {-100, 0}},
        {{0, 100}, {-50, -50, 90}, {-150, -50}},
        {{300, -200}, {10, 20, 30}, {10 + 259.8076f + 100, 20 + 150 - 173.2051f}},
    };
    for (const Case& c : cases) {
        XYFloat32_t map;
        CRPMath::Transform2DPoint(c.robot, c.pose, &map);
        EXPECT_NEAR(c.map.fXmm, map.fXmm, POS_TOL);
        EXPECT_NEAR(c.map.fYmm, map.fYmm, POS_TOL);
        // Rotating back about the pose's position undoes the rotation.
        XYFloat32_t back;
        CRPMath::Transform2DPointCoordinate2(map, c.pose, &back);
        // The rotation is about the pose's position and does not subtract it, so the robot point
        // comes back shifted by that position: the first row gives (1100, 2000), not (100, 0).
        EXPECT_NEAR(c.robot.fXmm + c.pose.fXmm, back.fXmm, POS_TOL);
        EXPECT_NEAR(c.robot.fYmm + c.pose.fYmm, back.fYmm, POS_TOL);
        // The turned form is the point mirrored through the pose.
        XYFloat32_t turned;
        CRPMath::Transform2DPoint2(c.robot, c.pose, &turned);
        // In the first row the map point has y = 2100, so its mirror image through y = 2000 lies
        // at 1900.
        EXPECT_NEAR(2 * c.pose.fXmm - map.fXmm, turned.fXmm, POS_TOL);
        EXPECT_NEAR(2 * c.pose.fYmm - map.fYmm, turned.fYmm, POS_TOL);
        // The coordinate form rotates the other way before moving.
        XYFloat32_t inverse;
        XYThetaFloat32_t opposite = c.pose;
        opposite.fTheta = -c.pose.fTheta;
        CRPMath::Transform2DPointCoordinate(c.robot, c.pose, &inverse);
        // Overwrites map, so this has to come after the checks above that still read the first
        // transform's result.
        CRPMath::Transform2DPoint(c.robot, opposite, &map);
        EXPECT_NEAR(map.fXmm, inverse.fXmm, POS_TOL);
        EXPECT_NEAR(map.fYmm, inverse.fYmm, POS_TOL);
    }
}

TEST(RPMathPoint, IntegerPointTruncatesAndSaturates) {
    struct Case {
        XYInt32_t p;
        XYThetaFloat32_t pose;
        XYInt32_t expected;
    };
    // First row: the cosine of the float quarter turn is slightly negative, so y is 24.999999 and
    // becomes 24, while x is -25.000001 and becomes -25. A position of 3e9 lies beyond the i32
    // range and saturates; a NaN heading makes both coordinates NaN, which convert to 0.
    const Case cases[] = {
        {{25, 25}, {0, 0, 90}, {-25, 24}},          {{25, 25}, {1000, -500, 0}, {1025, -475}},
        {{-75, -75}, {0, 0, 0}, {-75, -75}},        {{0, 0}, {3e9f, -3e9f, 0}, {INT32_MAX, INT32_MIN}},
        {{100, 100}, {0, 0, NOT_A_NUMBER}, {0, 0}},
    };
    for (const Case& c : cases) {
        XYInt32_t out;
        CRPMath::Transform2DPoint(c.p, c.pose, &out);
        EXPECT_EQ(c.expected.nXmm, out.nXmm);
        EXPECT_EQ(c.expected.nYmm, out.nYmm);
    }
}

TEST(RPMathPoint, MultiPointTransforms) {
    const XYThetaFloat32_t pose = {100, -200, 30};
    XYFloat32_t in[3] = {{0, 0}, {100, 0}, {-50, 70}};
    XYFloat32_t out[3];
    // A marker that shows whether a count of zero or below leaves the output alone.
    const XYFloat32_t untouched = {12345, 6789};
    for (XYFloat32_t& o : out)
        o = untouched;
    CRPMath::Transform2DMultiPoint(in, 0, pose, out);
    CRPMath::Transform2DMultiPoint(in, -1, pose, out);
    EXPECT_EQ(untouched.fXmm, out[0].fXmm);
    CRPMath::Transform2DMultiPoint(in, 3, pose, out);
    for (int i = 0; i < 3; ++i) {
        XYFloat32_t single;
        CRPMath::Transform2DPoint(in[i], pose, &single);
        // Allows four float steps, so the batch form need not match the single form bit for bit.
        EXPECT_FLOAT_EQ(single.fXmm, out[i].fXmm);
        EXPECT_FLOAT_EQ(single.fYmm, out[i].fYmm);
    }

    // Sensed points keep their kind; coordinates are truncated toward zero.
    MapPoint_t points[2] = {{100, 0, 7}, {-100, 50, 0x20}};
    MapPoint_t moved[2];
    const XYThetaFloat32_t quarter = {0, 0, 90};
    // Must run before the next call, which transforms points in place and would otherwise hand
    // over already turned input.
    CRPMath::MapPointTransform(moved, points, 2, quarter);
    CRPMath::ObstaclePointTransform(points, 2, quarter);
    const MapPoint_t expected[2] = {{0, 100, 7}, {-49, -100, 0x20}};  // -49.999996 -> -49
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(expected[i].nXmm, points[i].nXmm);
        EXPECT_EQ(expected[i].nYmm, points[i].nYmm);
        EXPECT_EQ(expected[i].nKind, points[i].nKind);
        // Comparing raw memory works because the struct is three 32-bit integers in 12 bytes, with
        // no padding.
        EXPECT_EQ(0, memcmp(&points[i], &moved[i], sizeof(MapPoint_t)));
    }
}

TEST(RPMathDistance, IgnoresHeadings) {
    XYThetaFloat32_t a = {0, 0, 10};
    XYThetaFloat32_t b = {3, -4, 200};
    // Offsets 3 and -4 give 5, and below 6 and 8 give 10; headings of 10 and 200 must add nothing.
    EXPECT_FLOAT_EQ(5.0f, CRPMath::GetDistanceBetweenPose(&a, &b));
    XYFloat32_t p = {-1, -1};
    XYFloat32_t q = {5, 7};
    EXPECT_FLOAT_EQ(10.0f, CRPMath::GetDistanceBetweenPoint(&p, &q));
}

TEST(RPMathWrap, Ranges) {
    struct Case {
        float in, to360, to180;
    };
    // The upper ends are excluded: 540 less one turn is 180, which the signed range writes as
    // -180. 1e10 is exact as a float and leaves 280 after 27777777 turns, or -80 in the signed
    // range.
    const Case cases[] = {
        {0, 0, 0},
        {360, 0, 0},
        {180, 180, -180},
        {-180, 180, -180},
        {540, 180, -180},
        {-190, 170, 170},
        {-720, 0, 0},
        {720.5f, 0.5f, 0.5f},
        {359.5f, 359.5f, -0.5f},
        {-0.5f, 359.5f, -0.5f},
        {179.5f, 179.5f, 179.5f},
        // Adding a full turn to a tiny negative angle rounds to 360: still kept in range.
        {-1e-8f, 0, -1e-8f},
        // Far beyond any turn count a loop could take: the exact remainder.
        {1e10f, 280, -80},
        {-1e10f, 80, 80},
        // Not finite: defined, in range.
        {INF, 0, 0},
        {-INF, 0, 0},
        {NOT_A_NUMBER, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        float a = c.in;
        CRPMath::SetDegRange_360(&a);
        EXPECT_FLOAT_EQ(c.to360, a);
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
        // Both functions wrap in place, so the second starts from a fresh copy of the input.
        float b = c.in;
        CRPMath::SetDegRange_180(&b);
        EXPECT_FLOAT_EQ(c.to180, b);
        // The float comparison tolerates a few steps, so a value just below -180 would pass it;
        // the bounds are checked strictly.
        EXPECT_GE(b, -180.0f);
        EXPECT_LT(b, 180.0f);
    }
    // Huge finite angles come out in range too.
    for (float huge : {3.4e38f, -3.4e38f, 1e30f}) {
        float a = huge;
        CRPMath::SetDegRange_360(&a);
        // Checks just the range, not a value; a NaN would fail both comparisons.
        EXPECT_TRUE(a >= 0.0f && a < 360.0f) << huge;
    }
    // A pose composed with a non-finite heading ends with a defined heading.
    XYThetaFloat32_t out;
    CRPMath::TransformLocal2GlobalPose(XYThetaFloat32_t{0, 0, INF}, XYThetaFloat32_t{0, 0, 0}, &out);
    // The sine and cosine of an infinite angle are NaN, so the heading alone is checked here.
    EXPECT_EQ(0.0f, out.fTheta);
}

TEST(RPMathGaussian, SeededSequenceRepeats) {
    CRPMath::SetGaussianRandomSeed(42);
    std::vector<float> first;
    // The polar method yields numbers in pairs, so an odd count leaves one half unused. A seed
    // that kept this half would shift the second run by one.
    for (int i = 0; i < 101; ++i)
        first.push_back(CRPMath::GetGaussianRandom());
    // Seeding in the middle of a pair starts over at the first half of a pair.
    CRPMath::SetGaussianRandomSeed(42);
    for (int i = 0; i < 101; ++i)
        EXPECT_EQ(first[i], CRPMath::GetGaussianRandom()) << i;
    CRPMath::SetGaussianRandomSeed(43);
    EXPECT_NE(first[0], CRPMath::GetGaussianRandom());
}

TEST(RPMathGaussian, StandardNormal) {
    // A fixed seed gives the same sample on each run, so the bounds below cannot fail by chance.
    CRPMath::SetGaussianRandomSeed(7);
    const int n = 40000;
    double sum = 0, squares = 0;
    int withinOne = 0;
    for (int i = 0; i < n; ++i) {
        const double g = CRPMath::GetGaussianRandom();
        // Stops at once, since a single NaN or infinity would spoil both sums.
        ASSERT_TRUE(std::isfinite(g));
        sum += g;
        squares += g * g;
        withinOne += std::fabs(g) < 1.0;
    }
    const double mean = sum / n;
    // The mean of 40000 draws has a standard error of 1/200 = 0.005, so the bound is six of them
    // wide.
    EXPECT_NEAR(0.0, mean, 0.03);
    // Variance as the mean of the squares less the square of the mean.
    EXPECT_NEAR(1.0, std::sqrt(squares / n - mean * mean), 0.03);
    // About 68.27 percent of a normal distribution lies within one deviation, which checks the
    // shape as well as the spread.
    EXPECT_NEAR(0.6827, static_cast<double>(withinOne) / n, 0.02);
}

}  // namespace
