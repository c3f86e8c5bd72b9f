/*
 * Checks the room text reader, the robot configuration reader, the raster's point lookup and the
 * starter rooms, using GoogleTest. The reader tests hand a short room text to CRoomReader, through
 * a file written by WriteRoomFile or straight to Parse, then compare the fields of the filled
 * CRoom or the whole error text. Messages are compared character by character, so a change of
 * wording, number format or line counting in the reader shows up here. The raster test compiles a
 * parsed room first, and the last test loads whole worlds from the rooms directory.
 */
#include "world/room_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/room_raster.h"

#include "world/world_test_support.h"

namespace {

const char* const GOOD_ROOM = R"(# every item once
size     6000 4500
wall     0 0 6000 0 thick=100
glass    100 100 100 900
box      2000 1500 2600 2100
poly     3000 3000 3400 3000 3200 3400
leg      4200 1200 15
overhang 4500 0 6000 700 clear=80
cliff    0 3500 1200 4500 drop=180
sill     3000 0 3030 4500 h=15   # doorway
carpet   4000 2500 6000 4500
dark     1500 500 2000 1000
dock     300 2250 0 centre=8,1000,3000 side=35,45,800,2500 offset=70 contact=20,40,15
start    850 2250 180
event    t=120.0 lift ; t=125.0 place 1500 1500 90
event    t=60 inject 0xF000 0x4000
event    t=61 uss 2 0 ; t=62 uss auto
keys     t=2.0 touch 0x04 hold=0.5
keys     t=3 remote 0x0E rx=2
robot    radius=175 cliff_left=90,160 noise=0
)";

TEST(RoomReader, ReadsEveryItem) {
    CRoom room;
    std::string error;
    const std::string path = WriteRoomFile("good.room", GOOD_ROOM);
    ASSERT_EQ(0, CRoomReader::ReadFile(path.c_str(), &room, &error)) << error;
    EXPECT_EQ(6000, room.m_dWidth);
    EXPECT_EQ(4500, room.m_dHeight);
    // Ten lines become shapes, kept in file order: wall 0, glass 1, box 2, poly 3, leg 4, overhang
    // 5, cliff 6, sill 7, carpet 8, dark 9. The dock and the start have fields of their own and do
    // not count here.
    ASSERT_EQ(10u, room.m_asShapes.size());
    EXPECT_EQ(eROOMSHAPE_WALL, room.m_asShapes[0].m_eKind);
    EXPECT_EQ(100, room.m_asShapes[0].m_dValue);
    EXPECT_EQ(3, room.m_asShapes[0].m_nLine);
    EXPECT_EQ(50, room.m_asShapes[1].m_dValue) << "default thickness";
    EXPECT_EQ(3u, room.m_asShapes[3].m_asPoints.size());
    // What m_dValue holds depends on the kind: thickness for walls and glass, radius for a leg,
    // clearance for an overhang, depth for a cliff and height for a sill.
    EXPECT_EQ(15, room.m_asShapes[4].m_dValue);
    EXPECT_EQ(80, room.m_asShapes[5].m_dValue);
    EXPECT_EQ(180, room.m_asShapes[6].m_dValue);
    EXPECT_EQ(15, room.m_asShapes[7].m_dValue);
    ASSERT_TRUE(room.m_sDock.m_bPresent);
    EXPECT_EQ(300, room.m_sDock.m_sPose.m_dX);
    // One side= and one offset= describe two mirrored beams. With side=35,45,800,2500 and
    // offset=70, beam 0 sits at +70, while beam 2 gets offset -70 and aim -35. Beam 1 is the
    // centre one, whose far limit of 3000 is the last number of centre=8,1000,3000.
    EXPECT_EQ(70, room.m_sDock.m_asBeam[0].m_dOffset);
    EXPECT_EQ(-70, room.m_sDock.m_asBeam[2].m_dOffset);
    EXPECT_EQ(-35, room.m_sDock.m_asBeam[2].m_dAim);
    EXPECT_EQ(3000, room.m_sDock.m_asBeam[1].m_dFar);
    EXPECT_EQ(180, room.m_sStart.m_dTheta);
    EXPECT_FALSE(room.m_bStartOnDock);
    EXPECT_EQ(175, room.m_oRobot.m_dRadius);
    EXPECT_EQ(90, room.m_oRobot.m_asCliff[0].m_dX);
    EXPECT_FALSE(room.m_oRobot.m_bNoise);

    // Actions come sorted by time.
    ASSERT_EQ(7u, room.m_asActions.size());
    // In the file the lift at 120 s stands before the touch at 2 s. After sorting, the times run
    // 2, 3, 60, 61, 62, 120, 125, so touch has index 0 and place index 6.
    EXPECT_EQ(eSIMACTION_TOUCH, room.m_asActions[0].m_eKind);
    EXPECT_EQ(0x04u, room.m_asActions[0].m_nCode);
    EXPECT_DOUBLE_EQ(0.5, room.m_asActions[0].m_dHold);
    EXPECT_EQ(eSIMACTION_REMOTE, room.m_asActions[1].m_eKind);
    EXPECT_EQ(2, room.m_asActions[1].m_nReceiver);
    EXPECT_EQ(eSIMACTION_INJECT, room.m_asActions[2].m_eKind);
    EXPECT_EQ(0xF000u, room.m_asActions[2].m_nCode);
    EXPECT_EQ(0x4000u, room.m_asActions[2].m_nBits);
    EXPECT_EQ(2, room.m_asActions[3].m_anUssState[0]);
    // "uss auto" is stored as -1, which keeps it apart from a given state such as the 2 in the
    // action before it.
    EXPECT_EQ(-1, room.m_asActions[4].m_anUssState[0]);
    EXPECT_EQ(eSIMACTION_LIFT, room.m_asActions[5].m_eKind);
    EXPECT_EQ(eSIMACTION_PLACE, room.m_asActions[6].m_eKind);
    // The pose after "place" is optional in the format, so a flag tells whether m_sPose was given.
    EXPECT_TRUE(room.m_asActions[6].m_bHasPose);
    EXPECT_EQ(90, room.m_asActions[6].m_sPose.m_dTheta);
}

// A recording played in the room, placed from the robot's pose when it starts; the room's tail.
TEST(RoomReader, ReadsSoundsAndAcoustics) {
    CRoom room;
    std::string error;
    // Both events share one line, split by a semicolon, and the later one is written first.
    // Sorting has to swap them, so a.wav at 1 s is expected at index 0 and hello.wav at 4 s at
    // index 1.
    ASSERT_EQ(0, CRoomReader::Parse("size 3000 3000\nstart 1500 1500 0\nacoustics rt60=0.7\n"
                                    "event t=4 sound 2 90 sounds/hello.wav 71.5 ; t=1 sound 1.5 -30 a.wav\n",
                                    "sound.room", &room, &error))
        << error;
    EXPECT_DOUBLE_EQ(0.7, room.m_sAcoustics.m_dRt60);
    ASSERT_EQ(2u, room.m_asActions.size());
    const SimAction_t& first = room.m_asActions[0];
    EXPECT_EQ(eSIMACTION_SOUND, first.m_eKind);
    EXPECT_EQ(1.5, first.m_dDistance);
    EXPECT_EQ(-30, first.m_dBearing);
    EXPECT_EQ(65, first.m_dDb) << "the default level";
    EXPECT_EQ("a.wav", first.m_strFile);
    EXPECT_EQ(4, room.m_asActions[1].m_dTime);
    EXPECT_EQ(71.5, room.m_asActions[1].m_dDb);
    EXPECT_EQ("sounds/hello.wav", room.m_asActions[1].m_strFile);
    // The same room object is parsed into a second time. The 0.7 from the first text must not
    // survive, so this checks the reset of old contents as well as the default.
    ASSERT_EQ(0, CRoomReader::Parse("size 3000 3000\nstart 1500 1500 0\n", "plain.room", &room, &error));
    EXPECT_DOUBLE_EQ(0.4, room.m_sAcoustics.m_dRt60) << "the default tail";
}

// "start dock" gives no coordinates, so the reader records a flag. The dock line is required:
// without one the same start line is an error, as a case in the next test shows.
TEST(RoomReader, StartOnTheDock) {
    CRoom room;
    std::string error;
    ASSERT_EQ(
        0, CRoomReader::Parse("size 3000 3000\ndock 1500 120 90\nstart dock\n", "dock.room", &room, &error))
        << error;
    EXPECT_TRUE(room.m_bStartOnDock);
}

TEST(RoomReader, ReportsFileLineAndReason) {
    struct Case {
        const char* pcText;
        const char* pcError;
    };
    // Many of these texts have no start line, yet only the bad line is expected in the message.
    // The checks on the whole file, such as "no size line" or "no start line", must therefore stay
    // silent once a line has failed. Note also how values are echoed: options appear as typed
    // ("1e9"), while coordinates, radii, headings and times are printed again from the number, so
    // 3e10 becomes 3e+10.
    const Case cases[] = {
        {"size 1000 1000\nstart 500 500 0\nwal 0 0 1 1\n", "bad.room:3: unknown keyword \"wal\""},
        {"size 1000\n", "bad.room:1: expected width height"},
        {"size 1000 1000\nsize 1000 1000\n", "bad.room:2: second size"},
        {"size 40000 1000\n", "bad.room:1: size must be 10 to 30000 mm"},
        {"size 1000 1000\n\n# c\nwall 0 0 10 x\n", "bad.room:4: bad number \"x\""},
        {"size 1000 1000\nwall 0 0 0 0\n", "bad.room:2: segment of zero length"},
        {"size 1000 1000\nwall 0 0 10 10 thickness=4\n", "bad.room:2: unknown option \"thickness\""},
        {"size 1000 1000\nwall 0 0 10 10 thick=0\n", "bad.room:2: bad value \"0\" for \"thick\""},
        {"size 1000 1000\nbox 0 0 0 10\n", "bad.room:2: empty rectangle"},
        {"size 1000 1000\ndoor 0 0 0 0 shut=3\n", "bad.room:2: segment of zero length"},
        {"size 1000 1000\ndoor 0 0 10 10 shut=-1\n", "bad.room:2: bad value \"-1\" for \"shut\""},
        {"size 1000 1000\ndoor 0 0 10 10 side=up\n",
         "bad.room:2: bad value \"up\" for \"side\" (any, left or right)"},
        {"size 1000 1000\nwall 0 0 10 10 shut=3\n", "bad.room:2: unknown option \"shut\""},
        {"size 1000 1000\npoly 0 0 10 10\n", "bad.room:2: expected at least three points x y"},
        {"size 1000 1000\nleg 10 10 -3\n", "bad.room:2: radius must be positive"},
        {"size 1000 1000\ncliff 0 0 10 10 drop=abc\n", "bad.room:2: bad value \"abc\" for \"drop\""},
        {"size 1000 1000\ndock 1 1 0 side=35,45\n",
         "bad.room:2: \"side\" needs aim,half-angle,near,far with 0 < near <= far"},
        {"size 1000 1000\ndock 1 1 0\ndock 2 2 0\n", "bad.room:3: second dock (first on line 2)"},
        {"size 1000 1000\nstart 1 1\n", "bad.room:2: expected x y heading, or \"dock\""},
        {"size 1000 1000\nstart 500 500 0\nevent t=1 lift ; t=2 jump\n",
         "bad.room:3: unknown event \"jump\""},
        {"size 1000 1000\nevent lift now\n", "bad.room:2: expected t=seconds first, not \"lift\""},
        {"size 1000 1000\nevent t=1 inject 0x30\n", "bad.room:2: \"inject\" needs a code and bits"},
        {"size 1000 1000\nkeys t=1 remote 0x0E rx=4\n", "bad.room:2: \"rx\" is 0 to 3"},
        {"size 1000 1000\nkeys t=1 lift\n", "bad.room:2: unknown key action \"lift\""},
        {"size 1000 1000\nrobot radius=-1\n", "bad.room:2: bad value \"-1\" for robot key \"radius\""},
        {"size 1000 1000\nrobot wheels=3\n", "bad.room:2: unknown robot key \"wheels\""},
        {"start 1 1 0\n", "bad.room: no size line"},
        {"size 1000 1000\n", "bad.room: no start line"},
        {"size 1000 1000\nstart dock\n", "bad.room:2: start on the dock, but the room has no dock"},
        {"size 1000 1000\n\nstart 1500 500 0\n", "bad.room:3: start outside the room"},
        // Far-away values would overflow the raster's cells: refused where they stand.
        {"size 99 99\ndock 3e10 9 0\nstart dock\n", "bad.room:2: coordinate 3e+10 is beyond +-60000"},
        {"size 1000 1000\nstart 500 500 0\nevent t=0.1 place 3e10 500 0\n",
         "bad.room:3: coordinate 3e+10 is beyond +-60000"},
        {"size 1000 1000\nwall 100 100 1e12 100\n", "bad.room:2: coordinate 1e+12 is beyond +-60000"},
        {"size 1000 1000\npoly 0 0 10 10 -70000 5\n", "bad.room:2: coordinate -70000 is beyond +-60000"},
        {"size 1000 1000\nleg 500 500 1e12\n", "bad.room:2: radius 1e+12 is beyond 30000"},
        {"size 1000 1000\nstart 500 500 1e9\n", "bad.room:2: heading 1e+09 is beyond +-3600"},
        {"size 1000 1000\nwall 0 0 10 10 thick=1e9\n", "bad.room:2: bad value \"1e9\" for \"thick\""},
        {"size 1000 1000\nsill 0 0 10 10 h=40000\n", "bad.room:2: bad value \"40000\" for \"h\""},
        {"size 1000 1000\nplate 500 500 0\n", "bad.room:2: radius must be positive"},
        {"size 1000 1000\nplate 500 500 200 h=0\n", "bad.room:2: bad value \"0\" for \"h\""},
        {"size 1000 1000\nevent t=1e300 lift\n", "bad.room:2: time 1e+300 is beyond 86400 s"},
        {"size 1000 1000\nkeys t=1 touch 4 hold=1e30\n", "bad.room:2: bad value \"1e30\" for \"hold\""},
        {"size 1000 1000\ndock 1 1 0 centre=8,1000,1e12\n",
         "bad.room:2: \"centre\" needs half-angle,near,far with 0 < near <= far"},
        // Within the bounds, yet outside the room.
        {"size 1000 1000\ndock 5000 500 0\nstart 500 500 0\n", "bad.room:2: dock outside the room"},
        {"size 1000 1000\nstart 500 500 0\nevent t=1 lift ; t=2 place 500 -40 0\n",
         "bad.room:3: place outside the room"},
        {"size 1000 1000\nevent t=1 sound 2 90\n", "bad.room:2: \"sound\" needs DIST BEARING FILE [DB]"},
        {"size 1000 1000\nevent t=1 sound 2 left a.wav\n",
         "bad.room:2: \"sound\" needs DIST BEARING FILE [DB]"},
        {"size 1000 1000\nevent t=1 sound 2 9 a.wav 60 x\n",
         "bad.room:2: \"sound\" needs DIST BEARING FILE [DB]"},
        {"size 1000 1000\nevent t=1 sound -1 9 a.wav\n", "bad.room:2: sound distance -1 is not 0 to 30 m"},
        {"size 1000 1000\nevent t=1 sound 1 9 a.wav 300\n", "bad.room:2: sound level 300 is not 0 to 130 dB"},
        {"size 1000 1000\nacoustics rt60=-1\n", "bad.room:2: bad value \"-1\" for \"rt60\""},
        {"size 1000 1000\nacoustics 0.4\n", "bad.room:2: expected rt60=S"},
        {"size 1000 1000\nacoustics rt60=0.4 t60=1\n", "bad.room:2: unknown option \"t60\""},
    };
    // Each case gets a fresh room and error string, so nothing left by one text can hide or cause
    // a failure in the next.
    for (const Case& c : cases) {
        CRoom room;
        std::string error;
        const std::string path = WriteRoomFile("bad.room", c.pcText);
        EXPECT_EQ(-1, CRoomReader::ReadFile(path.c_str(), &room, &error)) << c.pcText;
        // The reader puts the full path in its message, while the table holds only the file name.
        // Cutting 8 characters, the length of "bad.room", leaves the directory, so /tmp/bad.room
        // turns into /tmp/ followed by the expected text. A new file name above needs a new length
        // here.
        EXPECT_EQ(path.substr(0, path.size() - 8) + c.pcError, error) << c.pcText;
    }
}

TEST(RoomReader, ReportsEveryBadLine) {
    CRoom room;
    std::string error;
    EXPECT_EQ(-1, CRoomReader::Parse("size 1000 1000\nwal 1\nstart 500 500 0\nleg 1 1 0\n", "my.room", &room,
                                     &error));
    EXPECT_EQ("my.room:2: unknown keyword \"wal\"\nmy.room:4: radius must be positive", error);
}

// Points anywhere, however far, fall in no cell or in a cell of the raster (10 x 10 cells here).
TEST(RoomRaster, CellOfIsSafeForAnyPoint) {
    CRoom room;
    std::string error;
    ASSERT_EQ(0, CRoomReader::Parse("size 99 99\nstart 50 50 0\n", "small.room", &room, &error)) << error;
    CRoomRaster raster;
    ASSERT_EQ(0, raster.Compile(room, &error)) << error;
    // In 10 mm cells, 3e10 is cell 3e9, more than a 32-bit int holds, and converting such a double
    // to int is undefined in C++. NAN makes every ordered comparison false, so a test that only
    // looks for "too small or too large" would let it pass. At the edge, 100.0 falls in column 10,
    // which does not exist, while 99.99 is in column 9 and counts as inside although the room ends
    // at 99.
    const double points[][2] = {{3e10, 9},     {9, 3e10},   {-3e10, 9},     {1e300, 1e300}, {NAN, 9},
                                {INFINITY, 9}, {100.0, 50}, {99.99, 99.99}, {0, 0}};
    const bool inside[] = {false, false, false, false, false, false, false, true, true};
    for (size_t i = 0; i < sizeof(inside) / sizeof(inside[0]); ++i) {
        // Starting from -1 makes the range check below fail if CellOf returns true without setting
        // both outputs.
        int column = -1, row = -1;
        EXPECT_EQ(inside[i], raster.CellOf(points[i][0], points[i][1], &column, &row)) << i;
        if (inside[i]) {
            EXPECT_TRUE(column >= 0 && column < raster.Columns() && row >= 0 && row < raster.Rows()) << i;
        }
        // A point outside the raster must read as solid, while the two points inside lie in an
        // empty room and have no obstacle bits.
        EXPECT_EQ(inside[i] ? 0 : eSIMCELL_SOLID, raster.Obstacle(points[i][0], points[i][1])) << i;
    }
    EXPECT_EQ(0.0, raster.CastRay({-3e10, 50}, {1, 0}, 1000, SIMCELL_BODY)) << "outside is wall";
}

// No line was read, so the message has the path and the reason but no line number.
TEST(RoomReader, MissingFile) {
    CRoom room;
    std::string error;
    EXPECT_EQ(-1, CRoomReader::ReadFile("/nonexistent/x.room", &room, &error));
    EXPECT_EQ("/nonexistent/x.room: cannot open", error);
}

// The good file writes its keys in three ways, "key = value", "key value" and "key=value", and all
// of them must be accepted. Keys that are not mentioned must be left alone.
TEST(RobotConf, ReadsKeysAndReportsBadLines) {
    CRobotGeometry robot;
    std::string error;
    const std::string good =
        WriteRoomFile("robot.conf", "# build\nradius = 160\nuss_left 150,100\nir_look=40,-40,90,-90\n");
    ASSERT_EQ(0, robot.ReadConf(good.c_str(), &error)) << error;
    EXPECT_EQ(160, robot.m_dRadius);
    EXPECT_EQ(100, robot.m_asUltrasonic[0].m_dY);
    EXPECT_EQ(40, robot.m_adReceiverLook[0]);
    EXPECT_EQ(235, robot.m_dWheelBase) << "untouched keys keep their defaults";

    const std::string bad = WriteRoomFile("bad.conf", "radius = 160\n\npsd_left = 1\n");
    EXPECT_EQ(-1, robot.ReadConf(bad.c_str(), &error));
    EXPECT_EQ(bad + ":3: robot key \"psd_left\" needs x,y", error);
}

TEST(StarterRooms, AllCompileAndTheRobotFitsAtTheStart) {
    const char* const rooms[] = {"r0_empty.room", "r1_lshape.room", "r2_floors.room",
                                 "r3_dock.room",  "r4_trap.room",   "r5_large.room"};
    for (const char* name : rooms) {
        CSimWorld world;
        std::string error;
        const std::string path = std::string(SIM_ROOMS_DIR) + "/" + name;
        // A room that fails to load ends the whole test, as the checks below would have no world
        // to ask. Those two only record a failure and let the loop go on to the next room.
        ASSERT_EQ(0, world.Load(path.c_str(), 1, &error)) << error;
        // 1e6 square millimetres is one square metre.
        EXPECT_GT(world.Truth().ReachableAreaMM2(), 1e6) << name;
        EXPECT_GT(world.Truth().LowerBoundSeconds(), 10.0) << name;
    }
}

}  // namespace
