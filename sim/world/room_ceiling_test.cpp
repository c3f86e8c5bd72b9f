/*
 * Feeds room text with ceiling and tabletop lines through CRoomReader::Parse and compares the
 * ceiling that comes out, or the reason for refusing it. One table drives the test: a row with an
 * empty reason must parse and match its values, and the other rows must fail.
 */
#include "world/room_ceiling.h"

#include <gtest/gtest.h>

#include "world/room_reader.h"

namespace {

TEST(RoomCeiling, LinesGiveTheCeilingAndItsTableTopsOrTheirReason) {
    struct Case {
        const char* pcLines;
        const char* pcReason;  // empty: read
        eCeilingFinish_t eFinish = eCEILING_PLASTER;
        double dHeight = 0, dAngle = 0, dLight = 0;
        int nLamps = 0, nVents = 0, nBeams = 0;
        size_t nTops = 0;
    };
    // The first row has no ceiling line, so its values are the defaults: height 2400, light 1 and
    // -1 lamps. A blank ceiling differs with 0 lamps.
    const Case cases[] = {
        {"", "", eCEILING_PLASTER, 2400, 0, 1, -1, 0, 0, 0},
        {"ceiling tiles height=2600 angle=15 lamps=0", "", eCEILING_TILES, 2600, 15, 1, 0, 0, 0, 0},
        {"ceiling blank", "", eCEILING_BLANK, 2400, 0, 1, 0, 0, 0, 0},
        {"ceiling boards light=0.5 vents=2 beams=1\ntabletop 10 20 900 800 h=700\ntabletop 0 0 5 5", "",
         eCEILING_BOARDS, 2400, 0, 0.5, -1, 2, 1, 2},
        {"ceiling marble", "expected plaster, boards, tiles or blank"},
        {"ceiling plaster height=100", "bad value \"100\" for \"height\""},
        {"ceiling plaster colour=3", "unknown option \"colour\""},
        {"ceiling plaster\nceiling tiles", "second ceiling"},
        {"tabletop 0 0 0 5", "empty rectangle"},
        {"tabletop 0 0 5", "expected x0 y0 x1 y1 [h=H]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcLines);
        // Each case gets a fresh room, and the size and start lines are there because Parse
        // refuses a room without them.
        CRoom room;
        std::string error;
        const int result = CRoomReader::Parse(
            std::string("size 3000 3000\nstart 1500 1500 0\n") + c.pcLines + "\n", "t", &room, &error);
        if (*c.pcReason != '\0') {
            EXPECT_EQ(result, -1);
            EXPECT_NE(error.find(c.pcReason), std::string::npos) << error;
            continue;
        }
        // ASSERT leaves the whole test, so later rows do not run after an unexpected refusal.
        ASSERT_EQ(result, 0) << error;
        const RoomCeiling_t& ceiling = room.m_sCeiling;
        EXPECT_EQ(ceiling.m_eFinish, c.eFinish);
        EXPECT_EQ(ceiling.m_dHeight, c.dHeight);
        EXPECT_EQ(ceiling.m_dAngle, c.dAngle);
        EXPECT_EQ(ceiling.m_dLight, c.dLight);
        EXPECT_EQ(ceiling.m_nLamps, c.nLamps);
        EXPECT_EQ(ceiling.m_nVents, c.nVents);
        EXPECT_EQ(ceiling.m_nBeams, c.nBeams);
        EXPECT_EQ(ceiling.m_asTableTops.size(), c.nTops);
    }
}

}  // namespace
