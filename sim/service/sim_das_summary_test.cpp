#include "service/sim_das_summary.h"

#include <gtest/gtest.h>

#include "world/sim_world.h"

// The picture's result line gives the moment the run ended for its reason: a docked run waits
// for the loudspeaker after docking, so its line gives the docking time, every other end the
// run's last tick.
TEST(SimPictureCaption, TheResultLineGivesTheTimeOfTheEndItNames) {
    CSimWorld world;
    for (int tick = 0; tick < 100; ++tick)
        world.Step();
    const double runEnd = world.Ticks() * CSimWorld::TICK_SECONDS;
    ASSERT_GT(runEnd, 1.5);
    struct Case {
        const char* pcReason;
        double dDocked;
        std::string strStarts;
    };
    const Case cases[] = {{"docked", 1.36, "docked at 1.4 s:"},
                          {"time limit", 1.36, "time limit at 2.0 s:"},
                          {"fall", -1.0, "fall at 2.0 s:"}};
    for (const Case& c : cases) {
        SimRunFacts_t facts;
        facts.m_strRoom = "rooms/r1.room";
        facts.m_strEndReason = c.pcReason;
        facts.m_dDockedSeconds = c.dDocked;
        const std::string line = SIM_PictureCaption(facts, world).m_strResult;
        EXPECT_EQ(c.strStarts, line.substr(0, c.strStarts.size())) << line;
    }
}
