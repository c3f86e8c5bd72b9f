/*
 * Checks the narrow-place decision, the flags it replaces and its configurable limits on hand-made
 * sensor packets. Readings sit right at or next to a limit, so that a change between "below" and
 * "at most" shows up. The flag is set through the same calls the motions use, since there is no
 * direct setter.
 */
#include "Motion/narrow_area.h"

#include <gtest/gtest.h>

#include "Motion/motion_service_test_support.h"

using motion_test::ClearPacket;

namespace {

// A packet with the two ultrasonic and the two distance-sensor ranges.
SensorData_t Ranges(int leftUltrasonic, int rightUltrasonic, int leftPSD, int rightPSD) {
    SensorData_t s = ClearPacket();
    s.m_anUltrasonic[0] = static_cast<int16_t>(leftUltrasonic);
    s.m_anUltrasonic[1] = static_cast<int16_t>(rightUltrasonic);
    s.m_anPSDRangemm[0] = static_cast<int16_t>(leftPSD);
    s.m_anPSDRangemm[1] = static_cast<int16_t>(rightPSD);
    return s;
}

TEST(NarrowArea, NarrowByTheDistanceSensorOfASide) {
    CMotionDecideNarrowArea oNarrow;
    oNarrow.Initialize();
    EXPECT_FALSE(oNarrow.IsNarrow());
    // With the default decision distance of 100, the left reading of 100 is just narrow and the
    // right one of 101 just not.
    const SensorData_t s = Ranges(250, 250, 100, 101);
    EXPECT_TRUE(oNarrow.IsThisNarrowArea(&s, 0));
    EXPECT_FALSE(oNarrow.IsThisNarrowArea(&s, 1));
    // The right sensor's answer has replaced the left one's, although the packet is the same.
    EXPECT_FALSE(oNarrow.IsNarrow());
    // The wall follower's run-on and arc search count as narrow; other states leave it as it is.
    EXPECT_EQ(0, oNarrow.IsObstacleSearchingMode(2));
    EXPECT_FALSE(oNarrow.IsNarrow());
    EXPECT_EQ(1, oNarrow.IsObstacleSearchingMode(4));
    EXPECT_EQ(1, oNarrow.IsObstacleSearchingMode(5));
    EXPECT_TRUE(oNarrow.IsNarrow());
    int u = 0;
    int t = 0;
    // These are the built-in defaults, as this test sets no parameter keys.
    oNarrow.GetNarrowBandSensorLimit(u, t);
    EXPECT_EQ(80, u);
    EXPECT_EQ(20, t);
}

// In a narrow place the three obstacle flags become the narrow-band tests of the side; the
// margin is taken off the far side's ultrasonic limit.
TEST(NarrowArea, NarrowBandReplacesTheFlags) {
    const struct {
        const char* pcName;
        bool bNarrow;
        bool bMargin;
        int nSide;
        SensorData_t stData;
        int nResult;
        bool a, b, c;
    } cases[] = {
        {"not narrow", false, false, 0, Ranges(10, 10, 10, 10), 0, true, true, true},
        {"side 2", true, false, 2, Ranges(10, 10, 10, 10), 0, true, true, true},
        {"side 0", true, false, 0, Ranges(79, 79, 300, 19), 1, true, true, true},
        {"side 0 at the limits", true, false, 0, Ranges(80, 80, 19, 20), 1, false, false, false},
        {"side 0 with margin", true, true, 0, Ranges(79, 1, 300, 300), 1, true, false, false},
        {"side 1", true, false, 1, Ranges(79, 79, 19, 300), 1, true, true, true},
        {"side 1 with margin", true, true, 1, Ranges(1, 79, 300, 300), 1, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionDecideNarrowArea oNarrow;
        oNarrow.Initialize();
        // Mode 4 makes the place narrow whatever the ranges are, which leaves the packet free for
        // the band tests.
        if (c.bNarrow)
            oNarrow.IsObstacleSearchingMode(4);
        // Starting from true tells flags left alone, as in the rows with result 0, from flags that
        // were tested and cleared.
        bool a = true;
        bool b = true;
        bool d = true;
        EXPECT_EQ(c.nResult, oNarrow.UsingNarrowBand(c.bMargin, c.nSide, &a, &b, &d, &c.stData));
        EXPECT_EQ(c.a, a);
        EXPECT_EQ(c.b, b);
        EXPECT_EQ(c.c, d);
    }
}

TEST(NarrowArea, LimitsFromTheParameterKeys) {
    // The bench supplies the keys, so it has to exist before Initialize reads them. Keys not
    // listed keep their defaults.
    motion_test::CMotionServiceBench bench({{"WALLAREA_ESC_DECISION_DIST", "150"},
                                            {"NARROW_AREA_SONAR_BUMPING", "90"},
                                            {"NARROW_AREA_PSD", "25"}});
    CMotionDecideNarrowArea oNarrow;
    oNarrow.Initialize();
    // A reading of 150 is narrow only under the configured distance; the default of 100 would
    // reject it.
    const SensorData_t s = Ranges(250, 250, 150, 300);
    EXPECT_TRUE(oNarrow.IsThisNarrowArea(&s, 0));
    int u = 0;
    int t = 0;
    oNarrow.GetNarrowBandSensorLimit(u, t);
    EXPECT_EQ(90, u);
    EXPECT_EQ(25, t);
}

}  // namespace
