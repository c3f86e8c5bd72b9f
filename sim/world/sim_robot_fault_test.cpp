// A floor sensor broken by the room's robot line ("cliff_fault") reads 0 in the diagnosis
// record, so the self-diagnosis finds it, while the floor words the board derives stay as the
// floor is.
#include <gtest/gtest.h>

#include <string>

#include "world/sim_world.h"
#include "world/world_test_support.h"

namespace {

TEST(SimRobotFaults, ABrokenFloorSensorReadsZeroInTheDiagnosisRecordOnly) {
    struct Case {
        const char* pcFault;
        int anExpected[3];
    };
    const Case cases[] = {
        {"none", {35, 35, 35}},
        {"centre", {35, 0, 35}},
        {"left,right", {0, 35, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcFault);
        CSimWorld world;
        LoadRoom(
            &world, "fault.room",
            std::string("size 4000 4000\nstart 2000 2000 0\nrobot noise=0 cliff_fault=") + c.pcFault + "\n");
        std::vector<SimTick_t> ticks;
        Drive(&world, 0, 0, 5, &ticks);
        ASSERT_TRUE(ticks.back().m_bExtSensorDue);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.anExpected[i], ticks.back().m_sExtSensor.m_anCliff[i]);
            EXPECT_EQ(0, ticks.back().m_sSensor.m_anFloor[i] & 0x01) << "the floor words see no cliff";
        }
    }
    CRobotGeometry robot;
    std::string error;
    EXPECT_EQ(-1, robot.SetKey("cliff_fault", "middle", &error));
    EXPECT_NE(std::string::npos, error.find("cliff_fault"));
}

}  // namespace
