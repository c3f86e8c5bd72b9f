// Every room of sim/rooms reads and compiles, with the robot fitting at its start; the
// furnished ones hold the obstacles they are there for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "world/sim_world.h"
#include "world/world_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(SimRooms, EveryRoomLoadsWithTheRobotFittingAtItsStart) {
    int rooms = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(SIM_ROOMS_DIR)) {
        if (entry.path().extension() != ".room") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        CSimWorld world;
        std::string error;
        // Load also fails where the body overlaps an obstacle at the start, so 0 covers reading,
        // compiling and fitting.
        EXPECT_EQ(0, world.Load(entry.path().c_str(), 1, &error)) << error;
        ++rooms;
    }
    // Without a lower bound a directory with no rooms in it would pass.
    EXPECT_GE(rooms, 9);
}

int CountShapes(const CRoom& room, eRoomShape_t kind) {
    int n = 0;
    for (const RoomShape_t& shape : room.m_asShapes) {
        n += shape.m_eKind == kind ? 1 : 0;
    }
    return n;
}

// The counts are lower bounds, so a room may gain furniture without breaking the test.
TEST(SimRooms, FurnishedRoomsHoldWhatTheyAreFor) {
    struct Case {
        const char* pcFile;
        eRoomShape_t eKind;
        int nAtLeast;
    };
    const Case cases[] = {
        {"r6_dining.room", eROOMSHAPE_LEG, 15},
        {"r7_kitchen.room", eROOMSHAPE_DARK, 1},
        {"r8_bedroom.room", eROOMSHAPE_OVERHANG, 1},
        {"r14_pedestal.room", eROOMSHAPE_PLATE, 1},
        {"r15_pedestal_kitchen.room", eROOMSHAPE_PLATE, 1},
        {"r16_dining_long.room", eROOMSHAPE_LEG, 16},
        {"r17_dining_bar.room", eROOMSHAPE_LEG, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcFile);
        CSimWorld world;
        std::string error;
        // A failed load ends the test and the later cases are not tried; a count that falls short
        // lets them run.
        ASSERT_EQ(0, world.Load((std::string(SIM_ROOMS_DIR) + "/" + c.pcFile).c_str(), 1, &error)) << error;
        EXPECT_GE(CountShapes(world.Room(), c.eKind), c.nAtLeast);
    }
}

TEST(SimRooms, TheLowBedStopsTheRobotWithItsBumperPressed) {
    CSimWorld world;
    std::string error;
    ASSERT_EQ(0, world.Load(SIM_ROOMS_DIR "/r8_bedroom.room", 1, &error)) << error;
    // Straight up from the start (2500, 800) towards the bed's edge at y = 2200.
    const std::vector<DasEvent_t> events = Drive(&world, 200, 0, 600);
    // The centre stops one body radius, 170 mm, short of the edge: at y = 2030, after 1230 mm of
    // travel.
    EXPECT_NEAR(2200.0 - 170.0, world.TruePose().m_dY, 5.0);
    // The bed has to press the front of the bumper; an overhang that the bumper misses would stop
    // the robot without this event.
    EXPECT_GE(CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_FRONT), 1);
    EXPECT_EQ(0, world.Truth().Penetrations());
}

}  // namespace
