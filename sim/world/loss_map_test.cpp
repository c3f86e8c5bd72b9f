#include "world/loss_map.h"

#include <gtest/gtest.h>

#include "world/world_test_support.h"

namespace {

// A 3 x 2 m room swept by hand: lanes along x from x = 150 to 1700 at y = 300 ... 1700 but
// for the first 700 mm of the lane at 1100 and a gap in the two lanes beside a box in the room; nothing was
// swept beyond x = 1700.
class LossMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadRoom(&m_oWorld, "loss.room",
                 "size 3000 2000\nbox 1000 1350 1200 1450\nstart 500 500 0\nrobot noise=0\n");
        CRobotGeometry robot;  // brush 250 mm, radius 170 mm
        m_oTruth.Init(&m_oWorld.Raster(), robot, m_oWorld.StartPose());
        for (int y = 300; y <= 1700; y += 200) {
            if (y == 1300 || y == 1500) {
                m_oTruth.Sweep({150.0, double(y), 0.0}, {850.0, double(y), 0.0});
                m_oTruth.Sweep({1350.0, double(y), 0.0}, {1700.0, double(y), 0.0});
            } else {
                m_oTruth.Sweep({y == 1100 ? 850.0 : 150.0, double(y), 0.0}, {1700.0, double(y), 0.0});
            }
        }
        m_anClasses = CLossMap::Classify(m_oWorld.Raster(), m_oTruth, 0.0);
    }

    eSimLoss_t At(double x, double y) const {
        int c = 0, r = 0;
        EXPECT_TRUE(m_oWorld.Raster().CellOf(x, y, &c, &r));
        return static_cast<eSimLoss_t>(m_anClasses[static_cast<size_t>(r) * m_oWorld.Raster().Columns() + c]);
    }

    CSimWorld m_oWorld;
    CGroundTruth m_oTruth;
    std::vector<uint8_t> m_anClasses;
};

TEST_F(LossMapTest, PutsEachMissedCellWhereItWasLost) {
    struct Case {
        double m_dX, m_dY;
        eSimLoss_t m_eKind;
        const char* m_pcWhy;
    };
    const Case cases[] = {
        {500, 1100, eSIMLOSS_OPEN, "the skipped lane: 150 mm between two brushed strips"},
        {100, 900, eSIMLOSS_WALL_LANE_END, "the left wall ends the lanes"},
        {1000, 100, eSIMLOSS_WALL_LANE_SIDE, "the bottom wall runs beside the first lane"},
        {930, 1400, eSIMLOSS_OBSTACLE_LANE_END, "left of the box"},
        {1100, 1520, eSIMLOSS_OBSTACLE_LANE_SIDE, "above the box"},
        {2500, 1000, eSIMLOSS_UNENTERED, "the right part was never driven"},
        {1800, 1100, eSIMLOSS_UNENTERED, "the edge of that hole"},
        {1000, 900, eSIMLOSS_NONE, "brushed"},
        {10, 1000, eSIMLOSS_NONE, "beyond the brush's reach along the wall"},
        {1100, 1400, eSIMLOSS_NONE, "inside the box"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int(c.m_eKind), int(At(c.m_dX, c.m_dY))) << c.m_pcWhy << " at " << c.m_dX << ", " << c.m_dY;
    }
}

// Ends and sides follow the lanes: a robot that started facing +y or -y lays them along y.
TEST_F(LossMapTest, LaneEndsFollowTheStartHeading) {
    for (const double heading : {90.0, -90.0}) {
        const std::vector<uint8_t> classes = CLossMap::Classify(m_oWorld.Raster(), m_oTruth, heading);
        int c = 0, r = 0;
        ASSERT_TRUE(m_oWorld.Raster().CellOf(100, 900, &c, &r));
        EXPECT_EQ(eSIMLOSS_WALL_LANE_SIDE, classes[static_cast<size_t>(r) * m_oWorld.Raster().Columns() + c]);
        ASSERT_TRUE(m_oWorld.Raster().CellOf(1000, 100, &c, &r));
        EXPECT_EQ(eSIMLOSS_WALL_LANE_END, classes[static_cast<size_t>(r) * m_oWorld.Raster().Columns() + c]);
    }
}

TEST_F(LossMapTest, SharesAddUpToTheMissedFloor) {
    const SimLossFigures_t f = CLossMap::Figures(m_oWorld.Raster(), m_oTruth, m_anClasses);
    const double missed = 1.0 - m_oTruth.Coverage(eSIMCOVERAGE_BRUSH);
    EXPECT_NEAR(missed, f.m_adShare[eSIMLOSS_NONE], 1e-9);
    double byKind = 0.0, byBand = 0.0;
    for (int k = eSIMLOSS_UNENTERED; k < eSIMLOSS_KINDS; ++k) {
        byKind += f.m_adShare[k];
    }
    for (const double share : f.m_adBandShare) {
        byBand += share;
    }
    EXPECT_NEAR(missed, byKind, 1e-9);
    EXPECT_NEAR(missed, byBand, 1e-9);
    // The hole beyond x = 1700 is most of it: about 1.2 m of the room's 2.9 m width.
    EXPECT_GT(f.m_adShare[eSIMLOSS_UNENTERED], 0.3);
    EXPECT_LT(f.m_adShare[eSIMLOSS_UNENTERED], 0.5);
    const std::string json = CLossMap::Json(f);
    EXPECT_NE(std::string::npos, json.find("\"unentered_percent\": "));
    EXPECT_NE(std::string::npos, json.find("\"missed_by_distance_mm\": [{\"from\": 0, "));
}

// A room without furniture has no blocking cell inside its raster: its outline is the wall.
TEST(LossMap, TheOutlineOfAnEmptyRoomIsItsWall) {
    CSimWorld world;
    LoadRoom(&world, "empty.room", "size 1000 1000\nstart 500 500 0\nrobot noise=0\n");
    CGroundTruth truth;
    truth.Init(&world.Raster(), CRobotGeometry(), world.StartPose());
    for (int y = 200; y <= 800; y += 200) {
        truth.Sweep({200.0, double(y), 0.0}, {800.0, double(y), 0.0});
    }
    const SimLossFigures_t f =
        CLossMap::Figures(world.Raster(), truth, CLossMap::Classify(world.Raster(), truth, 0.0));
    // Bands of 45 to 195 mm at the lanes' ends and of 45 to 75 mm beside them, all within
    // 200 mm of the outline.
    EXPECT_GT(f.m_adShare[eSIMLOSS_NONE], 0.3);
    EXPECT_NEAR(f.m_adShare[eSIMLOSS_NONE],
                f.m_adShare[eSIMLOSS_WALL_LANE_END] + f.m_adShare[eSIMLOSS_WALL_LANE_SIDE], 1e-9);
    double near = 0.0;
    for (size_t b = 0; b < 8; ++b) {
        near += f.m_adBandShare[b];
    }
    EXPECT_NEAR(f.m_adShare[eSIMLOSS_NONE], near, 1e-9);
}

}  // namespace
