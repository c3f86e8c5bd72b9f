// The bumper shell stays pressed while the body rests against what it pushed, whatever the
// wheels do meanwhile: one contact gives one press (and the board's repeats), never a burst.
#include <gtest/gtest.h>

#include <vector>

#include "world/sim_world.h"
#include "world/world_test_support.h"

namespace {

struct Phase_t {
    int nV;
    int nW;
    int nTicks;
};

TEST(SimWorldShell, RestingAgainstAnObstacleKeepsTheShellPressedUntilTheBodyMovesAway) {
    struct Case {
        const char* pcName;
        const char* pcRoom;
        int nPush;         // mm/s into the obstacle
        uint32_t nBumper;  // the shell that meets it
        int nContactSide;  // trace side of that shell
    };
    const Case cases[] = {
        {"wall ahead", "size 4000 4000\nstart 3000 2000 0\nrobot noise=0\n", 200, SIMBUMP_FRONT, 1},
        {"wall behind", "size 4000 4000\nstart 1000 2000 0\nrobot noise=0\n", -200, SIMBUMP_REAR, 2},
        {"low bed ahead",
         "size 4000 4000\noverhang 3000 0 4000 4000 clear=50\nstart 2000 2000 0\nrobot noise=0\n", 200,
         SIMBUMP_FRONT, 1},
        {"noisy robot at a wall", "size 4000 4000\nstart 3000 2000 0\n", 200, SIMBUMP_FRONT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CSimWorld world;
        LoadRoom(&world, "shell.room", c.pcRoom);
        std::vector<SimTick_t> ticks;
        Drive(&world, c.nPush, 0, 400, &ticks);
        // At rest, then pushing and stopping on alternate ticks, then a slow turn on the spot
        // (the shell rubs along the obstacle), then a long rest.
        const std::vector<Phase_t> resting = {{0, 0, 60},          {c.nPush / 2, 0, 1}, {0, 0, 1},
                                              {c.nPush / 2, 0, 1}, {0, 0, 1},           {c.nPush / 4, 0, 1},
                                              {0, 0, 1},           {0, 15, 20},         {0, 0, 100}};
        const size_t nRestStart = ticks.size();
        for (const Phase_t& p : resting) {
            Drive(&world, p.nV, p.nW, p.nTicks, &ticks);
        }
        const size_t nRestEnd = ticks.size();
        Drive(&world, -c.nPush, 0, 50, &ticks);

        int nOnset = -1;
        std::vector<int> presses;
        for (const SimTick_t& t : ticks) {
            if (CountEvents(t.m_asEvents, eDASEVENT_BUMPER, c.nBumper) > 0) {
                presses.push_back(static_cast<int>(t.m_nTick));
            }
        }
        ASSERT_FALSE(presses.empty());
        nOnset = presses[0];
        ASSERT_LT(nOnset, static_cast<int>(nRestStart)) << "the push reached the obstacle";
        for (size_t i = nOnset; i < nRestEnd; ++i) {
            ASSERT_EQ(c.nContactSide, ticks[i].m_sTrace.m_nContactSide) << "released at tick " << i;
        }
        for (int nTick : presses) {
            if (nTick < static_cast<int>(nRestEnd)) {
                EXPECT_EQ(0, (nTick - nOnset) % CEventEdges::BUMPER_REPEAT_TICKS)
                    << "a press at tick " << nTick << " that is no repeat of the one contact";
            }
        }
        EXPECT_EQ(0, ticks.back().m_sTrace.m_nContactSide) << "backed away: released";
        EXPECT_LT(presses.back(), static_cast<int>(nRestEnd) + 2) << "no press once backing away";
        EXPECT_EQ(0, world.Truth().Penetrations());
    }
}

// Coming within the shell's travel of an obstacle without pushing it presses nothing: a robot
// that drives along a wall at a hair's distance, or stops just short of it, has no bump.
TEST(SimWorldShell, OnlyAPushPressesTheShell) {
    CSimWorld world;
    LoadRoom(&world, "shell.room", "size 4000 4000\nstart 2000 170.5 0\nrobot noise=0\n");
    const std::vector<DasEvent_t> events = Drive(&world, 200, 0, 200);
    EXPECT_EQ(0, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_FRONT));
    EXPECT_EQ(0, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_REAR));
    EXPECT_GT(world.TruePose().m_dX, 2500.0);
}

}  // namespace
