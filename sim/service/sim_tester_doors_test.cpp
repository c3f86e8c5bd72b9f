/*
 * Checks the door list in two parts: which texts are accepted, and at which packet each accepted
 * step comes out.
 */
#include "service/sim_tester_doors.h"

#include <gtest/gtest.h>

namespace {

TEST(SimTesterDoors, StepTextIsAListOfSecondsActionAndDoor) {
    const struct {
        const char* pcText;
        bool bOk;
    } cases[] = {{"", true},
                 {"40:shut:1", true},
                 {"0.5:open:2  40:shut:1", true},
                 {"40:close:1", false},
                 {"40:shut", false},
                 {"40:shut:0", false},
                 {"-1:shut:1", false},
                 {"40:shut:1x", false},
                 {"shut:1", false},
                 {"40;shut;1", false},
                 {"100000:shut:1", false}};
    // A fresh object per case keeps one text's steps from affecting the next. The last case fails
    // on the limit of one day, 86400 seconds.
    for (const auto& c : cases) {
        CSimTesterDoors doors;
        EXPECT_EQ(doors.SetSteps(c.pcText), c.bOk) << c.pcText;
    }
}

// Steps come in time order whatever their order in the text, each once, at its packet.
TEST(SimTesterDoors, StepsFallDueAtTheirPacketInTimeOrder) {
    CSimTesterDoors doors;
    ASSERT_TRUE(doors.SetSteps("1:open:1 0.1:shut:2 1:shut:3"));
    std::vector<std::pair<int, int>> due;  // packet, door
    for (int packet = 1; packet <= 200; ++packet)
        for (const SimDoorStep_t& step : doors.Step())
            due.emplace_back(packet, step.m_bShut ? step.m_nDoor : -step.m_nDoor);
    // 0.1 s is packet 5 and 1 s is packet 50. A negative number marks an opening; door 1 precedes
    // door 3 as in the text.
    EXPECT_EQ(due, (std::vector<std::pair<int, int>>{{5, 2}, {50, -1}, {50, 3}}));
}

}  // namespace
