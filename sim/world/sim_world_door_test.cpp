// A door of the room file is an open doorway until its time; then it shuts into a wall as
// soon as the robot is clear of it on the side the room names, never onto the robot's body.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "world/sim_world.h"
#include "world/world_test_support.h"

namespace {

// Two rooms side by side, joined by a 600 mm doorway in the wall at x = 2000.
std::string TwoRooms(double startX, const std::string& door) {
    return "size 4000 2000\nwall 2000 0 2000 700\nwall 2000 1300 2000 2000\n" + door + "\nstart " +
           std::to_string(startX) + " 1000 0\nrobot noise=0\n";
}

TEST(SimWorldDoor, ShutsAtItsTimeOnceTheRobotIsClearAndOnItsSide) {
    struct Case {
        const char* pcName;
        double dStartX;
        std::string strDoor;   // the door line
        std::vector<int> anV;  // a command for one second each
        bool bShut;            // the door is a wall at the end
        bool bBeyond;          // the robot got through to the right room
    };
    const Case cases[] = {
        {"never shuts without a time",
         1000,
         "door 2000 700 2000 1300",
         {200, 200, 200, 200, 200, 200, 200, 200},
         false,
         true},
        {"open until its time",
         1000,
         "door 2000 700 2000 1300 shut=30",
         {200, 200, 200, 200, 200, 200, 200, 200},
         false,
         true},
        {"shut before the robot came",
         1000,
         "door 2000 700 2000 1300 shut=1",
         {0, 200, 200, 200, 200, 200, 200, 200},
         true,
         false},
        {"waits while the robot stands in the doorway",
         2000,
         "door 2000 700 2000 1300 shut=0",
         {0, 0, 0, 200, 200},
         true,
         true},
        // Seen from (2000, 700) towards (2000, 1300) the right room lies on the right.
        {"waits for the robot on the right",
         1000,
         "door 2000 700 2000 1300 shut=0 side=right",
         {200, 200, 200, 200, 200, 200, 200, 200, 0},
         true,
         true},
        {"shuts the robot out on the left",
         1000,
         "door 2000 700 2000 1300 shut=0 side=left",
         {200, 200, 200, 200, 200, 200, 200, 200},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CSimWorld world;
        std::vector<std::string> notes;
        world.SetLogSink([&notes](const std::string& note) { notes.push_back(note); });
        LoadRoom(&world, "door.room", TwoRooms(c.dStartX, c.strDoor));
        for (int v : c.anV) {
            Drive(&world, v, 0, 50);
        }
        const int nDoor = world.Raster().Obstacle(2000, 1000);
        EXPECT_EQ(c.bShut, (nDoor & eSIMCELL_SOLID) != 0);
        EXPECT_EQ(c.bBeyond, world.TruePose().m_dX > 2000.0);
        EXPECT_EQ(0, world.Truth().Penetrations());
        int nShutNotes = 0;
        for (const std::string& note : notes) {
            nShutNotes += note == "door of line 4 shut" ? 1 : 0;
        }
        EXPECT_EQ(c.bShut ? 1 : 0, nShutNotes);
    }
}

// A driver shuts a door at any time (still never onto the body) and opens it again; the
// door's own time is not needed.
TEST(SimWorldDoor, ShutsAndOpensOnCommand) {
    CSimWorld world;
    std::vector<std::string> notes;
    world.SetLogSink([&notes](const std::string& note) { notes.push_back(note); });
    LoadRoom(&world, "door.room", TwoRooms(2000, "door 2000 700 2000 1300 side=right"));
    const auto shut = [&world] { return (world.Raster().Obstacle(2000, 1000) & eSIMCELL_SOLID) != 0; };
    EXPECT_FALSE(world.CommandDoor(2, true)) << "the room has one door";
    EXPECT_TRUE(world.CommandDoor(1, true));
    Drive(&world, 0, 0, 50);
    EXPECT_FALSE(shut()) << "the robot stands in the doorway";
    Drive(&world, 200, 0, 100);
    EXPECT_TRUE(shut()) << "the robot is through, on the door's right";
    EXPECT_TRUE(world.CommandDoor(1, true)) << "shut again: stays shut";
    EXPECT_TRUE(world.CommandDoor(1, false));
    EXPECT_FALSE(shut());
    Drive(&world, -200, 0, 150);
    EXPECT_LT(world.TruePose().m_dX, 2000.0) << "back through the open doorway";
    EXPECT_FALSE(shut()) << "an opened door stays open";
    EXPECT_EQ(0, world.Truth().Penetrations());
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const std::string& n) { return n.find("door of line 4") == 0; }),
              2)
        << "one note as it shut, one as it opened";
}

}  // namespace
