// A slow push into an obstacle loads the wheels in the tick the bumper closes, so the bumper
// event carries the wheel-current bit as the board reports it; glancing and fast contacts do not.
#include <gtest/gtest.h>

#include "world/sim_world.h"
#include "world/world_test_support.h"

namespace {

// The first bumper event that has a bumper bit, and the number of them.
struct FirstBump_t {
    int nCount;
    uint32_t nBits;
};

FirstBump_t FirstBump(const std::vector<DasEvent_t>& events) {
    FirstBump_t first{0, 0};
    for (const DasEvent_t& e : events) {
        if (e.m_nEventType == eDASEVENT_BUMPER && (e.m_nEventParam & (SIMBUMP_FRONT | SIMBUMP_REAR))) {
            first.nBits = first.nCount == 0 ? e.m_nEventParam : first.nBits;
            ++first.nCount;
        }
    }
    return first;
}

TEST(SimWorldPush, SlowHeadOnPushGivesBumperAndWheelCurrentInOneEvent) {
    struct Case {
        const char* pcName;
        const char* pcRoom;
        int nV;
        uint32_t nExpected;  // bits of the first bumper event
    };
    const char* const wall = "size 4000 4000\nstart 3500 2000 0\nrobot noise=0\n";
    const char* const backWall = "size 4000 4000\nstart 500 2000 0\nrobot noise=0\n";
    const char* const slanted = "size 4000 4000\nstart 3500 1000 70\nrobot noise=0\n";
    const char* const dock = "size 4000 4000\ndock 3950 2000 180\nstart 3400 2000 0\nrobot noise=0\n";
    const Case cases[] = {
        {"wall at 80 mm/s", wall, 80, SIMBUMP_FRONT | SIMBUMP_WHEEL_CURRENT},
        {"wall at 150 mm/s", wall, 150, SIMBUMP_FRONT | SIMBUMP_WHEEL_CURRENT},
        {"dock at 100 mm/s", dock, 100, SIMBUMP_FRONT | SIMBUMP_WHEEL_CURRENT},
        {"backing into a wall", backWall, -90, SIMBUMP_REAR | SIMBUMP_WHEEL_CURRENT},
        {"wall at 300 mm/s", wall, 300, SIMBUMP_FRONT},
        {"glancing at 20 degrees", slanted, 100, SIMBUMP_FRONT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CSimWorld world;
        LoadRoom(&world, "push.room", c.pcRoom);
        const FirstBump_t first = FirstBump(Drive(&world, c.nV, 0, 1000));
        ASSERT_GE(first.nCount, 1);
        EXPECT_EQ(c.nExpected, first.nBits);
        EXPECT_EQ(0, world.Truth().Penetrations());
    }
}

}  // namespace
