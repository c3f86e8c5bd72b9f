/*
 * Drives a simulated robot through small rooms described in text and compares its sensor packets
 * and events with its true pose and the ground-truth record. The usual path is to load a room, let
 * Drive run a number of steps under one command while collecting ticks and events, and then look
 * up when something first happened. One step is 20 ms, so 200 mm/s is 4 mm a tick, and many
 * expected positions follow from that. Lengths are in millimetres, and the packets give headings
 * in hundredths of a degree. Tests share no world, so each can run alone.
 */
#include "world/sim_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "world/sim_random.h"
#include "world/world_test_support.h"

namespace {

// Switching the noise off lets tests demand exact packet values or sub-millimetre positions. The
// third start value is the heading in degrees, 0 along +x and counter-clockwise positive.
const char* const OPEN_ROOM = "size 4000 4000\nstart 2000 2000 0\nrobot noise=0\n";
// Without noise=0 the reported odometry carries errors, so tests in this room allow it a margin,
// such as 20 mm in 1000.
const char* const NOISY_ROOM = "size 4000 4000\nstart 1000 2000 0\n";

double Distance(const SimPose_t& a, double x, double y) {
    return std::hypot(a.m_dX - x, a.m_dY - y);
}

TEST(SimWorldClock, FiftyPacketsPerSimulatedSecondAndExtSensorEveryFifth) {
    CSimWorld world;
    LoadRoom(&world, "open.room", OPEN_ROOM);
    int ext = 0;
    double last = -1.0;
    for (int i = 0; i < 50; ++i) {
        const SimTick_t& tick = world.Step();
        EXPECT_EQ(static_cast<uint32_t>(i), tick.m_nTick);
        last = tick.m_dTime;
        ext += tick.m_bExtSensorDue ? 1 : 0;
    }
    EXPECT_NEAR(0.98, last, 1e-9) << "the 51st packet starts the next second";
    EXPECT_EQ(10, ext);
    EXPECT_EQ(50u, world.Ticks());
}

TEST(SimWorldMotion, StraightCommandMovesOneMetreIn250Steps) {
    CSimWorld world;
    LoadRoom(&world, "noisy.room", NOISY_ROOM, 11);
    std::vector<SimTick_t> ticks;
    Drive(&world, 200, 0, 250, &ticks);
    EXPECT_NEAR(2000.0, world.TruePose().m_dX, 5.0);
    EXPECT_NEAR(2000.0, world.TruePose().m_dY, 0.5);
    // Dead reckoning starts at the origin and carries this robot's errors.
    const SensorData_t& s = ticks.back().m_sSensor;
    EXPECT_NEAR(1000, s.m_nDistancemm, 20);
    EXPECT_NEAR(1000, s.m_nOdometryXmm, 20);
    EXPECT_EQ(s.m_nOdometryXmm, s.m_nPoseXmm) << "no correction yet";
    EXPECT_GT(s.m_anAcceleration[2], 9000000) << "gravity keeps the touch guard positive";
    EXPECT_EQ(1, s.m_nSlipState);
    EXPECT_EQ(0, world.Truth().Penetrations());
}

TEST(SimWorldMotion, TurningCommandTracesACircleOfRadiusVOverOmega) {
    CSimWorld world;
    LoadRoom(&world, "open.room", OPEN_ROOM);
    // v / omega with omega in radians: 200 / 0.7854 = 254.6 mm. A positive turn from heading 0
    // curves to the left, so the circle's centre lies one radius up in y from the start, at about
    // (2000, 2254.6).
    const double radius = 200.0 / (45.0 * M_PI / 180.0);
    std::vector<SimTick_t> ticks;
    Drive(&world, 200, 45, 400, &ticks);  // 8 s: one full turn
    for (const SimTick_t& t : ticks) {
        EXPECT_NEAR(radius, Distance(t.m_sTrace.m_sTruePose, 2000.0, 2000.0 + radius), 0.5);
    }
    EXPECT_NEAR(0.0, Distance(world.TruePose(), 2000.0, 2000.0), 1.0);
    EXPECT_NEAR(36000, ticks.back().m_sSensor.m_nAccumulatedTheta, 1);
}

TEST(SimWorldMotion, AccumulatedHeadingFollowsTurnsWhileThePoseWraps) {
    CSimWorld world;
    LoadRoom(&world, "noisy.room", NOISY_ROOM, 3);
    std::vector<SimTick_t> ticks;
    // 90 degrees a second for 600 * 0.02 = 12 s makes 1080 degrees, or 108000. The 400 ticks back
    // take off 720 degrees and leave 36000, so the accumulated heading is signed and not a total
    // of all turning.
    Drive(&world, 0, 90, 600, &ticks);  // three turns counter-clockwise
    EXPECT_NEAR(108000, ticks.back().m_sSensor.m_nAccumulatedTheta, 40);
    Drive(&world, 0, -90, 400, &ticks);  // two back
    EXPECT_NEAR(36000, ticks.back().m_sSensor.m_nAccumulatedTheta, 60);
    for (const SimTick_t& t : ticks) {
        EXPECT_GT(t.m_sSensor.m_nPoseTheta, -18000);
        EXPECT_LE(t.m_sSensor.m_nPoseTheta, 18000);
        EXPECT_GT(t.m_sSensor.m_nOdometryTheta, -18000);
        EXPECT_LE(t.m_sSensor.m_nOdometryTheta, 18000);
    }
    EXPECT_NEAR(0.0, Distance(world.TruePose(), 1000.0, 2000.0), 1e-6) << "turning on the spot";
}

// Runs the same push forwards and backwards and checks its timeline by tick: a contact bump at the
// onset, a wheel-current bump 10 ticks later and the repeated contact bump at 25. Reaching the
// wall takes 1830 mm at 4 mm a tick, about 458 of the 600 ticks, which leaves enough pushing time
// for all of them.
TEST(SimWorldCollision, BumperFiresOnceAtContactOnsetThenRepeatsEvery25Ticks) {
    struct Case {
        const char* pcName;
        int nSpeed;
        uint32_t nBumper;
        double dContactX;
    };
    const Case cases[] = {
        {"front", 200, SIMBUMP_FRONT, 4000.0 - 170.0},
        {"rear", -200, SIMBUMP_REAR, 170.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CSimWorld world;
        LoadRoom(&world, "open.room", OPEN_ROOM);
        world.SetFusionMode(1);  // the wheels' odometry alone: the distance is the encoders' count
        std::vector<SimTick_t> ticks;
        Drive(&world, c.nSpeed, 0, 600, &ticks);
        int onset = -1;
        std::vector<int> bumps, stalls;
        for (const SimTick_t& t : ticks) {
            for (const DasEvent_t& e : t.m_asEvents) {
                if (e.m_nEventType != eDASEVENT_BUMPER) {
                    continue;
                }
                if (e.m_nEventParam & (SIMBUMP_FRONT | SIMBUMP_REAR)) {
                    EXPECT_EQ(c.nBumper, e.m_nEventParam & (SIMBUMP_FRONT | SIMBUMP_REAR));
                    bumps.push_back(static_cast<int>(t.m_nTick));
                }
                if (e.m_nEventParam & SIMBUMP_WHEEL_CURRENT) {
                    EXPECT_EQ(SIMBUMP_WHEEL_CURRENT | SIMBUMP_FLOOR_SENSOR, e.m_nEventParam);
                    stalls.push_back(static_cast<int>(t.m_nTick));
                }
            }
        }
        // Stops here when there was no bump, since bumps[0] is used as an index next. A tick
        // number can index ticks because the recording starts with this world's first step, tick
        // 0.
        ASSERT_FALSE(bumps.empty());
        onset = bumps[0];
        EXPECT_NEAR(c.dContactX, ticks[onset].m_sTrace.m_sTruePose.m_dX, 0.5) << "bump at the contact itself";
        // In the front case 457 steps reach 3828, 2 mm short of contact; the next full step would
        // give 3832 and is cut off at 3830. So the tick before the onset is still clearly outside
        // the 0.5 mm band.
        EXPECT_GT(std::fabs(ticks[onset - 1].m_sTrace.m_sTruePose.m_dX - c.dContactX), 0.5)
            << "no bump before the contact";
        ASSERT_GE(bumps.size(), 2u);
        EXPECT_EQ(onset + 25, bumps[1]);
        ASSERT_EQ(1u, stalls.size()) << "one stall bump per pushing episode";
        EXPECT_EQ(onset + 10, stalls[0]);
        const SensorData_t& pushing = ticks[onset + 5].m_sSensor;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(pushing.m_anFloor[i] & 0x40) << "floor sensors see the floor stand still";
        }
        EXPECT_EQ(0, pushing.m_nSlipState);
        // The comparison is the same for the rear case at -200, so the distance counts path length
        // and grows in either direction.
        EXPECT_GT(pushing.m_nDistancemm, ticks[onset].m_sSensor.m_nDistancemm)
            << "slipping encoders count on";
        EXPECT_NEAR(c.dContactX, world.TruePose().m_dX, 0.5);
        EXPECT_EQ(0, world.Truth().Penetrations());
        EXPECT_EQ(static_cast<size_t>(bumps.size() + stalls.size()), world.Truth().Bumps().size());
    }
}

TEST(SimWorldCollision, FusionCountsTheTrueTravelWhileTheWheelsSlipUnlessTheRobotLeavesTheFloorSensorOut) {
    // The board fuses the floor-tracking sensor by default and in mode 0; mode 1 (sent while the
    // robot backs off) leaves it out, so the slipping encoders' count goes into the distance.
    struct Case {
        const char* szName;
        std::vector<int> vecModes;  // sent in this order before the push
        int nGrowth;                // distance counted over 50 ticks of pushing at 200 mm/s
    };
    const Case cases[] = {
        {"no mode sent", {}, 0},
        {"mode 0", {0}, 0},
        {"mode 1", {1}, 60},
        {"mode 1, then 0", {1, 0}, 0},
        {"mode 0, then 1", {0, 1}, 60},
    };
    for (const Case& c : cases) {
        CSimWorld world;
        LoadRoom(&world, "open.room", "size 4000 4000\nstart 3700 2000 0\nrobot noise=0\n");
        for (int mode : c.vecModes) {
            world.SetFusionMode(mode);
        }
        Drive(&world, 200, 0, 50);  // at the wall after 33 ticks
        std::vector<SimTick_t> ticks;
        Drive(&world, 200, 0, 50, &ticks);
        // Between the first and last of 50 packets lie 49 intervals, 196 mm at the commanded
        // speed. The expected 60 mm is thus a slipping count of about 1.2 mm a tick, and the
        // tolerance of 2 absorbs the missing interval.
        EXPECT_NEAR(c.nGrowth, ticks.back().m_sSensor.m_nDistancemm - ticks.front().m_sSensor.m_nDistancemm,
                    2)
            << c.szName;
    }
}

// At 30 degrees the speed splits into 173 mm/s towards the wall and 200 * sin(30) = 100 mm/s along
// it. Contact comes after 330 mm in x, in the 96th step (tick 95). Repeats at 120 and 145 fit into
// the 150 ticks and the next at 170 does not, hence three bumps.
TEST(SimWorldCollision, SlidesAlongAWallAtAnAngleWithoutPenetrating) {
    CSimWorld world;
    LoadRoom(&world, "slide.room", "size 4000 4000\nstart 3500 1000 30\nrobot noise=0\n");
    std::vector<SimTick_t> ticks;
    const std::vector<DasEvent_t> events = Drive(&world, 200, 0, 150, &ticks);
    EXPECT_NEAR(3830.0, world.TruePose().m_dX, 0.5);
    std::vector<int> bumps;
    for (const SimTick_t& t : ticks) {
        if (CountEvents(t.m_asEvents, eDASEVENT_BUMPER, SIMBUMP_FRONT)) {
            bumps.push_back(static_cast<int>(t.m_nTick));
        }
    }
    ASSERT_EQ(3u, bumps.size()) << "sliding keeps the bumper pressed";
    EXPECT_EQ(bumps[0] + 25, bumps[1]);
    EXPECT_EQ(bumps[0] + 50, bumps[2]);
    const double slid = world.TruePose().m_dY - ticks[bumps[0]].m_sTrace.m_sTruePose.m_dY;
    EXPECT_NEAR((149 - bumps[0]) * 100.0 * 0.02, slid, 2.0) << "half the speed along the wall";
    EXPECT_EQ(0, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_WHEEL_CURRENT)) << "sliding is moving";
    EXPECT_EQ(0, world.Truth().Penetrations());
}

TEST(SimWorldCollision, LowOverhangPressesTheBumperShellButEchoesNoRange) {
    CSimWorld world;
    LoadRoom(&world, "sofa.room",
             "size 4000 4000\noverhang 3000 0 4000 4000 clear=50\nstart 2000 2000 0\nrobot noise=0\n");
    std::vector<SimTick_t> ticks;
    const std::vector<DasEvent_t> events = Drive(&world, 200, 0, 300, &ticks);
    EXPECT_NEAR(2830.0, world.TruePose().m_dX, 0.5);
    ASSERT_GE(CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_FRONT), 1) << "the bed's edge meets the shell";
    int onset = -1;
    for (const SimTick_t& t : ticks) {
        if (onset < 0 && CountEvents(t.m_asEvents, eDASEVENT_BUMPER, SIMBUMP_FRONT)) {
            onset = static_cast<int>(t.m_nTick);
        }
    }
    EXPECT_NEAR(2830.0, ticks[onset].m_sTrace.m_sTruePose.m_dX, 0.5) << "pressed at the contact itself";
    EXPECT_EQ(1, ticks[onset].m_sTrace.m_nContactSide);
    EXPECT_EQ(0, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_ACCELERATION)) << "the bumper felt it";
    EXPECT_EQ(250, ticks.back().m_sSensor.m_anUltrasonic[0]);
    EXPECT_EQ(0, ticks.back().m_sSensor.m_anUltrasonic[2]);
    EXPECT_EQ(300, ticks.back().m_sSensor.m_anPSDRangemm[0]);

    // A robot with less height passes under it.
    CSimWorld low;
    // A height of 45 mm fits under the 50 mm clearance, so the robot covers the full 300 * 4 =
    // 1200 mm.
    LoadRoom(
        &low, "sofa.room",
        "size 4000 4000\noverhang 3000 0 4000 4000 clear=50\nstart 2000 2000 0\nrobot height=45 noise=0\n");
    Drive(&low, 200, 0, 300);
    EXPECT_NEAR(3200.0, low.TruePose().m_dX, 1.0);
}

// Raised floor too high to climb, a sill or a pedestal's round base plate, passes under the
// shell: the wheels stall at its edge and nothing presses the bumper.
TEST(SimWorldCollision, RaisedFloorTooHighToClimbStopsTheWheelsUnderTheBumper) {
    struct Case {
        const char* pcName;
        const char* pcShape;
    };
    // All three shapes have their near edge at x = 3000 on the robot's path (for the plates 3250 -
    // 250), so one expected stop at 3000 - 170 = 2830 serves them all. The column's surface is at
    // 3210, too far in for the shell to touch it from there.
    const Case cases[] = {
        {"sill", "sill 3000 0 3100 4000 h=40"},
        {"base plate", "plate 3250 2000 250"},
        {"base plate with its column", "plate 3250 2000 250 h=25\nleg 3250 2000 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CSimWorld world;
        LoadRoom(&world, "step.room",
                 std::string("size 4000 4000\n") + c.pcShape + "\nstart 2000 2000 0\nrobot noise=0\n");
        const std::vector<DasEvent_t> events = Drive(&world, 200, 0, 300);
        EXPECT_NEAR(2830.0, world.TruePose().m_dX, 0.5);
        EXPECT_EQ(0, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_FRONT));
        // With no pressed shell to report the contact, the impact shows as an acceleration bump
        // and the blocked wheels as a stall bump, one each for the whole push.
        EXPECT_EQ(1, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_ACCELERATION));
        EXPECT_EQ(1, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_WHEEL_CURRENT | SIMBUMP_FLOOR_SENSOR));
        EXPECT_EQ(0, world.Truth().Penetrations());
    }
    // A plate low enough to climb is driven over.
    CSimWorld world;
    LoadRoom(&world, "low.room",
             "size 4000 4000\nplate 3000 2000 250 h=10\nstart 2000 2000 0\nrobot noise=0\n");
    Drive(&world, 200, 0, 300);
    EXPECT_GT(world.TruePose().m_dX, 3100.0);
}

TEST(SimWorldCollision, ACommandedTurnThatDoesNotTurnGivesOneGyroBump) {
    CSimWorld world;
    LoadRoom(&world, "open.room", OPEN_ROOM);
    world.Inject(eDASEVENT_WHEEL_STUCK, 0x300);  // both wheels jammed
    const std::vector<DasEvent_t> events = Drive(&world, 0, 60, 40);
    EXPECT_EQ(1, CountEvents(events, eDASEVENT_WHEEL_STUCK, 0x300)) << "the injection is published";
    EXPECT_EQ(1, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_GYRO));
    EXPECT_EQ(0x04000000u | 0x300u, world.CurrentState().m_nEventParam);
    world.Inject(eDASEVENT_WHEEL_STUCK, 0x300000);
    Drive(&world, 0, 60, 10);
    // The new wheel-stuck value replaces the jam bits in the state word instead of adding to them:
    // 0x300 is gone and 0x300000 is set, which is also the value a freshly loaded world gives.
    EXPECT_EQ(0x04300000u, world.CurrentState().m_nEventParam);
    EXPECT_GT(std::fabs(world.TruePose().m_dTheta), 5.0);
}

TEST(SimWorldFloor, CentreOverADropIsAFall) {
    CSimWorld world;
    LoadRoom(&world, "stairs.room",
             "size 3000 2000\ncliff 2000 0 3000 2000 drop=200\nstart 1000 1000 0\nrobot noise=0\n");
    std::vector<SimTick_t> ticks;
    const std::vector<DasEvent_t> events = Drive(&world, 200, 0, 400, &ticks);
    ASSERT_TRUE(world.HasFallen());
    ASSERT_EQ(1u, world.Truth().Falls().size());
    EXPECT_NEAR(2000.0, world.Truth().Falls()[0].m_sPoint.m_dX, 5.0);
    // The fall comes as the centre passes x = 2000, after about 250 of the 400 ticks. Without the
    // stop the robot would run on to 2600.
    EXPECT_NEAR(2005.0, world.TruePose().m_dX, 5.0) << "a fallen robot moves no more";
    EXPECT_EQ(1, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_LEFT_DROPPED | SIMBUMP_RIGHT_DROPPED));
    int firstCliff = -1, fall = -1;
    for (const SimTick_t& t : ticks) {
        // Both cliff bits, 0x01 and 0x04, must be set together. Index 1 is the centre sensor, 170
        // mm ahead of the robot's centre, so it meets the edge at x = 1830, about 42 ticks before
        // the fall.
        if (firstCliff < 0 && (t.m_sSensor.m_anFloor[1] & 0x05) == 0x05) {
            firstCliff = static_cast<int>(t.m_nTick);
        }
        if (fall < 0 && (t.m_sTrace.m_nFlags & SIMTRACE_FALLEN)) {
            fall = static_cast<int>(t.m_nTick);
        }
    }
    EXPECT_NEAR(1830.0, ticks[firstCliff].m_sTrace.m_sTruePose.m_dX, 5.0)
        << "the centre sensor sees it first";
    EXPECT_LT(firstCliff, fall);
}

TEST(SimWorldFloor, AWheelOverADropDropsAndComesBack) {
    CSimWorld world;
    // The drop takes up y below 1000 from x = 1500 on. Driving along y = 1060 with heading 0, the
    // robot keeps its centre 60 mm clear of it, while the right wheel, on the low y side, runs out
    // over the drop.
    LoadRoom(&world, "edge.room",
             "size 3000 2000\ncliff 1500 0 3000 1000 drop=100\nstart 500 1060 0\nrobot noise=0\n");
    std::vector<SimTick_t> ticks;
    std::vector<DasEvent_t> events = Drive(&world, 200, 0, 300, &ticks);
    EXPECT_FALSE(world.HasFallen());
    EXPECT_EQ(1, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_RIGHT_DROPPED));
    EXPECT_EQ(0, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_LEFT_DROPPED));
    int cliff = -1, drop = -1;
    for (const SimTick_t& t : ticks) {
        if (cliff < 0 && (t.m_sSensor.m_anFloor[2] & 0x01)) {
            cliff = static_cast<int>(t.m_nTick);
        }
        for (const DasEvent_t& e : t.m_asEvents) {
            if (e.m_nEventType == eDASEVENT_BUMPER && (e.m_nEventParam & SIMBUMP_RIGHT_DROPPED)) {
                drop = static_cast<int>(t.m_nTick);
                EXPECT_NEAR(1500.0, t.m_sTrace.m_sTruePose.m_dX, 5.0);
            }
        }
    }
    EXPECT_GE(cliff, 0);
    EXPECT_LT(cliff, drop) << "the right floor sensor sees the edge before the wheel drops";
    EXPECT_EQ(0, ticks.back().m_sSensor.m_anFloor[0] & 0x01) << "the left sensor stays over the floor";
    // The way back is as long as the way out, 1200 mm, so the wheel crosses x = 1500 again and
    // finds the floor.
    events = Drive(&world, -200, 0, 300);
    EXPECT_EQ(1, CountEvents(events, eDASEVENT_BUMPER, SIMBUMP_RIGHT_BACK));
}

TEST(SimWorldFloor, SillBitsAndEdgesAtEachSensor) {
    CSimWorld world;
    LoadRoom(&world, "sill.room",
             "size 4000 2000\nsill 2000 0 2030 2000 h=15\nstart 1000 1000 0\nrobot noise=0\n");
    std::vector<SimTick_t> ticks;
    Drive(&world, 100, 0, 750, &ticks);
    EXPECT_NEAR(2500.0, world.TruePose().m_dX, 1.0) << "a low sill does not stop the robot";
    int rising[3] = {-1, -1, -1}, falling[3] = {-1, -1, -1}, risingCount[3] = {0}, fallingCount[3] = {0},
        sill[3] = {0};
    for (const SimTick_t& t : ticks) {
        for (int i = 0; i < 3; ++i) {
            const int16_t word = t.m_sSensor.m_anFloor[i];
            EXPECT_EQ(0, word & 0x45) << "no cliff, no deep cliff, no slip";
            // 0x08 marks the step up onto the sill and 0x10 the step down from it, each in a
            // single packet; 0x02 stays set while the sensor is over the sill. The tick arrays
            // keep the last hit only, so the counts of 1 checked below are what make the
            // differences meaningful.
            if (word & 0x08) {
                rising[i] = static_cast<int>(t.m_nTick);
                ++risingCount[i];
            }
            if (word & 0x10) {
                falling[i] = static_cast<int>(t.m_nTick);
                ++fallingCount[i];
            }
            sill[i] += (word & 0x02) ? 1 : 0;
        }
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1, risingCount[i]);
        EXPECT_EQ(1, fallingCount[i]);
        EXPECT_NEAR(15, falling[i] - rising[i], 1) << "30 mm at 2 mm per tick";
        EXPECT_NEAR(15, sill[i], 1);
    }
    EXPECT_NEAR(35, rising[0] - rising[1], 1) << "the centre sensor sits 70 mm further ahead";
    EXPECT_EQ(rising[0], rising[2]);
}

TEST(SimWorldFloor, CarpetEventsWithHysteresisAndSlipByte) {
    CSimWorld world;
    LoadRoom(&world, "carpet.room",
             "size 5000 2000\ncarpet 2000 0 3000 2000\nstart 1000 1000 0\nrobot noise=0\n");
    std::vector<SimTick_t> ticks;
    Drive(&world, 200, 0, 600, &ticks);
    std::vector<std::pair<uint32_t, double>> floorEvents;
    for (const SimTick_t& t : ticks) {
        for (const DasEvent_t& e : t.m_asEvents) {
            if (e.m_nEventType == eDASEVENT_FLOOR) {
                floorEvents.push_back({e.m_nEventParam, t.m_sTrace.m_sTruePose.m_dX});
            }
        }
        if (t.m_sTrace.m_nFlags & SIMTRACE_CARPET) {
            EXPECT_EQ(2, t.m_sSensor.m_nSlipState);
        }
    }
    ASSERT_EQ(2u, floorEvents.size());
    EXPECT_EQ(SIM_CARPET, floorEvents[0].first);
    // Both changes are reported about 17 mm past the carpet's edge, on the way in and on the way
    // out: with this hysteresis the state does not flip exactly at an edge. The tolerance is about
    // one tick of travel.
    EXPECT_NEAR(2017.0, floorEvents[0].second, 4.0);
    EXPECT_EQ(SIM_NORMAL_FLOOR, floorEvents[1].first);
    EXPECT_NEAR(3017.0, floorEvents[1].second, 5.0);
    // Carpet slip: the body falls 3 % behind the wheels while on it.
    EXPECT_NEAR(1000.0 + 2400.0 - 1000.0 * (1.0 / 0.97 - 1.0), world.TruePose().m_dX, 5.0);
}

TEST(SimWorldCommands, PoseAdoptionCorrectionAndSensorInit) {
    CSimWorld world;
    LoadRoom(&world, "open.room", OPEN_ROOM);
    Drive(&world, 200, 0, 50);  // odometry (200, 0, 0)
    world.SetWheelVelocity(0, 0);
    world.AdoptPose(1000.0f, 500.0f, 90.0f);
    SensorData_t s = world.Step().m_sSensor;
    EXPECT_EQ(200, s.m_nOdometryXmm);
    EXPECT_EQ(1000, s.m_nPoseXmm);
    EXPECT_EQ(500, s.m_nPoseYmm);
    EXPECT_EQ(9000, s.m_nPoseTheta);
    EXPECT_EQ(9000, s.m_nAccumulatedTheta) << "the jump of the pose counts into the accumulated heading";
    std::vector<SimTick_t> ticks;
    // Another 200 mm goes into odometry x, but the adopted heading of 90 degrees turns it into
    // pose y: 500 + 200 = 700.
    Drive(&world, 200, 0, 50, &ticks);
    s = ticks.back().m_sSensor;
    EXPECT_EQ(400, s.m_nOdometryXmm);
    EXPECT_EQ(1000, s.m_nPoseXmm);
    EXPECT_EQ(700, s.m_nPoseYmm);

    world.SetWheelVelocity(0, 0);
    world.SetPoseCorrection(100.0f, 200.0f, -90.0f);  // absolute: pose = R(-90) odo + (100, 200)
    s = world.Step().m_sSensor;
    EXPECT_EQ(100, s.m_nPoseXmm);
    // The odometry is (400, 0) by now; turned by -90 degrees it is (0, -400), and adding (100,
    // 200) gives (100, -200). The pose adopted earlier plays no part, since a correction replaces
    // the mapping.
    EXPECT_EQ(200 - 400, s.m_nPoseYmm);
    EXPECT_EQ(-9000, s.m_nPoseTheta);

    struct Case {
        uint32_t nMode;
        bool bPose;
        PoseData_t sPose;
        int32_t nX, nTheta, nAccumulated;
    };
    // The order counts, because all the modes run on one world: the second entry sets x = 100 and
    // a heading of 180 degrees, and the last three expect these values to survive. The pose is
    // passed only where bPose is set.
    const Case cases[] = {
        {0x20000, false, {}, 550, 0, 0},         {0x60000, true, {100.0f, 200.0f, 180.0f}, 100, 18000, 18000},
        {0x10000, false, {}, 100, 18000, 18000}, {0x40000, false, {}, 100, 18000, 18000},
        {0x80000, false, {}, 100, 18000, 18000},
    };
    // A pose that is not a number would poison the odometry for good: ignored.
    const SensorData_t before = world.Step().m_sSensor;
    world.AdoptPose(std::nanf(""), 0.0f, 0.0f);
    world.SetPoseCorrection(0.0f, std::numeric_limits<float>::infinity(), 0.0f);
    s = world.Step().m_sSensor;
    EXPECT_EQ(before.m_nPoseXmm, s.m_nPoseXmm);
    EXPECT_EQ(before.m_nPoseYmm, s.m_nPoseYmm);
    EXPECT_EQ(before.m_nAccumulatedTheta, s.m_nAccumulatedTheta);

    for (const Case& c : cases) {
        const DasEvent_t answer = world.SensorInit(c.nMode, c.bPose ? &c.sPose : nullptr);
        EXPECT_EQ(eDASEVENT_SENSORINIT, answer.m_nEventType);
        EXPECT_EQ(c.nMode, answer.m_nEventParam);
        s = world.Step().m_sSensor;
        // Odometry and pose are held to the same x, so an init that sets the position must also
        // drop the correction made earlier.
        EXPECT_EQ(c.nX, s.m_nOdometryXmm) << std::hex << c.nMode;
        EXPECT_EQ(c.nX, s.m_nPoseXmm) << std::hex << c.nMode;
        EXPECT_EQ(c.nTheta, s.m_nPoseTheta) << std::hex << c.nMode;
        EXPECT_EQ(c.nAccumulated, s.m_nAccumulatedTheta) << std::hex << c.nMode;
    }
}

TEST(SimWorldCommands, GyroAngleOfTheDiagnosisRecordRestartsOnInit) {
    CSimWorld world;
    LoadRoom(&world, "open.room", OPEN_ROOM);
    std::vector<SimTick_t> ticks;
    Drive(&world, 0, -90, 50, &ticks);  // -90 degrees in 1 s
    // The diagnosis record is due in every fifth packet, so runs of 50 and then 5 ticks both end
    // on one that carries it.
    ASSERT_TRUE(ticks.back().m_bExtSensorDue);
    EXPECT_EQ(-9000, ticks.back().m_sExtSensor.m_nGyroTheta);
    world.SensorInit(0x10000, nullptr);
    ticks.clear();
    Drive(&world, 0, 0, 5, &ticks);
    ASSERT_TRUE(ticks.back().m_bExtSensorDue);
    EXPECT_EQ(0, ticks.back().m_sExtSensor.m_nGyroTheta);
    EXPECT_EQ(-9000, ticks.back().m_sSensor.m_nPoseTheta) << "the gyro-only init keeps the pose";
    const SensorRawDataForDiagnosis_t& ext = ticks.back().m_sExtSensor;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(35, ext.m_anCliff[i]);
    }
    EXPECT_EQ(40u, ext.m_nFloorSensor);
    EXPECT_EQ(150, ext.m_anWheelCurrent[0]);
}

TEST(SimWorldCommands, AgitatorAndSuctionDriveTheDiagnosisRecord) {
    CSimWorld world;
    LoadRoom(&world, "open.room", OPEN_ROOM);
    world.SetAgitatorSuction(1, 1000, 1, 8500);
    std::vector<SimTick_t> ticks;
    Drive(&world, 100, 0, 5, &ticks);
    // The agitator value is the commanded one, while the suction command of 8500 appears as 400,
    // so the record does not simply echo its inputs.
    EXPECT_EQ(1000, ticks.back().m_sExtSensor.m_nAgitator);
    EXPECT_EQ(400, ticks.back().m_sExtSensor.m_nSuction);
    EXPECT_EQ(210, ticks.back().m_sExtSensor.m_anWheelCurrent[1]);
}

TEST(SimWorldCommands, WatchdogStopsAQuietProgramAfterTenTicks) {
    CSimWorld world;
    std::vector<std::string> notes;
    world.SetLogSink([&notes](const std::string& note) { notes.push_back(note); });
    LoadRoom(&world, "open.room", OPEN_ROOM);
    world.SetWheelVelocity(200, 0);
    int stops = 0;
    // Steps the world directly instead of through Drive, with one wheel command in total, so that
    // the command can grow old.
    for (int i = 0; i < 30; ++i) {
        stops += (world.Step().m_sTrace.m_nFlags & SIMTRACE_WATCHDOG) ? 1 : 0;
    }
    // The command lasts for 10 ticks of 4 mm, 40 mm in all. The flag, the counter and the log note
    // each show the stop once, though the silence goes on for 20 more ticks.
    EXPECT_NEAR(2040.0, world.TruePose().m_dX, 1e-6);
    EXPECT_EQ(1, stops);
    EXPECT_EQ(1, world.WatchdogStops());
    ASSERT_EQ(1u, notes.size());
    EXPECT_NE(std::string::npos, notes[0].find("no wheel command for 10 ticks"));
}

TEST(SimWorldCommands, EchoesBumpsAndAnswersTheStateRequest) {
    CSimWorld world;
    LoadRoom(&world, "open.room", OPEN_ROOM);
    EXPECT_EQ(eDASEVENT_RESPONSE_STATE, world.CurrentState().m_nEventType);
    EXPECT_EQ(0x04300000u, world.CurrentState().m_nEventParam);
    world.EchoBump(0x200);
    world.Inject(eDASEVENT_MOP, 0x1000000);
    const SimTick_t& tick = world.Step();
    EXPECT_EQ(1, CountEvents(tick.m_asEvents, eDASEVENT_BUMPER, 0x200));
    EXPECT_EQ(1, CountEvents(tick.m_asEvents, eDASEVENT_MOP, 0x1000000));
    EXPECT_EQ(1, CountEvents(tick.m_asEvents, eDASEVENT_BATTERY, 8)) << "the first tick reports the level";
    // The injected bit is merged into the state word: 0x04300000 | 0x01000000 = 0x05300000.
    EXPECT_EQ(0x05300000u, world.CurrentState().m_nEventParam);
    world.SetBatteryPercent(34.0);
    EXPECT_EQ(1, CountEvents(world.Step().m_asEvents, eDASEVENT_BATTERY, 3)) << "the dock level";
    EXPECT_EQ(0, CountEvents(world.Step().m_asEvents, eDASEVENT_BATTERY, 0)) << "only on a change";
}

TEST(SimWorldScenario, LiftPlaceKeysAndInjectionsRunFromTheRoomScript) {
    CSimWorld world;
    // Script times become tick numbers at 50 per second: 0.1 s is tick 5, 0.3 s is tick 15 and 0.5
    // s is tick 25. One event line can hold several entries parted by ';'.
    LoadRoom(&world, "script.room",
             "size 4000 4000\nstart 2000 2000 0\nrobot noise=0\n"
             "event t=0.1 lift ; t=0.3 place 1500 1500 90\n"
             "keys t=0.1 touch 0x04 hold=0.1\n"
             "keys t=0.2 remote 0x0E rx=2\n"
             "event t=0.4 uss 2 0\n"
             "event t=0.5 inject 0xF000 0x1000\n");
    std::vector<SimTick_t> ticks;
    Drive(&world, 0, 0, 26, &ticks);
    auto has = [&ticks](int tick, uint32_t code, uint32_t bits) {
        return CountEvents(ticks[tick].m_asEvents, code, bits) == 1;
    };
    EXPECT_TRUE(has(5, eDASEVENT_WHEEL_DROP, SIM_LIFTED));
    EXPECT_TRUE(has(5, eDASEVENT_BUMPER, SIMBUMP_LEFT_DROPPED | SIMBUMP_RIGHT_DROPPED));
    EXPECT_TRUE(ticks[10].m_sTrace.m_nFlags & SIMTRACE_LIFTED);
    EXPECT_FALSE(ticks[15].m_sTrace.m_nFlags & SIMTRACE_LIFTED);
    EXPECT_EQ(0x05, ticks[10].m_sSensor.m_anFloor[1] & 0x05) << "nothing under a lifted robot";
    EXPECT_TRUE(has(15, eDASEVENT_WHEEL_DROP, SIM_ON_FLOOR));
    EXPECT_TRUE(has(15, eDASEVENT_BUMPER, SIMBUMP_LEFT_BACK | SIMBUMP_RIGHT_BACK));
    EXPECT_NEAR(1500.0, world.TruePose().m_dX, 1e-9);
    EXPECT_NEAR(90.0, world.TruePose().m_dTheta, 1e-9);
    for (int t = 0; t < 26; ++t) {
        // A hold of 0.1 s is 5 packets, ticks 5 to 9. The remote code is given no hold and also
        // lasts 5 packets, 10 to 14, at index 2 and not at index 1.
        EXPECT_EQ((t >= 5 && t < 10) ? 0x04u : 0u, ticks[t].m_sSensor.m_nTouchKeys) << t;
        EXPECT_EQ((t >= 10 && t < 15) ? 0x0E : 0, ticks[t].m_sSensor.m_anRemoteCode[2]) << t;
        EXPECT_EQ(0, ticks[t].m_sSensor.m_anRemoteCode[1]);
    }
    EXPECT_EQ(2, ticks[20].m_sSensor.m_anUltrasonic[2]);
    EXPECT_EQ(0, ticks[20].m_sSensor.m_anUltrasonic[3]);
    EXPECT_TRUE(has(25, eDASEVENT_WHEEL_ENCODER, 0x1000));
    // The left encoder is frozen: the odometry sees half the travel.
    ticks.clear();
    Drive(&world, 200, 0, 50, &ticks);
    // 49 intervals of 4 mm are 196 mm of true travel; with one of the two encoders frozen the
    // average is 98, within 5 of the 100 expected.
    EXPECT_NEAR(100, ticks.back().m_sSensor.m_nDistancemm - ticks.front().m_sSensor.m_nDistancemm, 5);
}

TEST(SimWorldRandom, ARunRepeatsFromItsSeed) {
    // Appends each sensor packet and event byte by byte, so two runs count as equal only when
    // everything collected matches. The command script has its own generator with the fixed seed
    // 99, which keeps the commands the same in all runs and leaves the world's seed as the one
    // difference.
    auto run = [](uint64_t seed, std::vector<uint8_t>* bytes) {
        CSimWorld world;
        LoadRoom(&world, "r1.room",
                 "size 4000 3000\nbox 1500 1000 2000 2000\nleg 3000 800 15\nstart 500 500 20\n", seed);
        CSimRandom script(99);
        int v = 0, w = 0;
        for (int i = 0; i < 1500; ++i) {
            if (i % 50 == 0) {
                v = static_cast<int>(script.Uniform(-100, 350));
                w = static_cast<int>(script.Uniform(-90, 90));
            }
            // Sent on every tick, although it changes only every 50, to keep the watchdog from
            // stopping the wheels.
            world.SetWheelVelocity(v, w);
            const SimTick_t& t = world.Step();
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&t.m_sSensor);
            bytes->insert(bytes->end(), p, p + sizeof(t.m_sSensor));
            for (const DasEvent_t& e : t.m_asEvents) {
                p = reinterpret_cast<const uint8_t*>(&e);
                bytes->insert(bytes->end(), p, p + sizeof(e));
            }
        }
        EXPECT_EQ(0, world.Truth().Penetrations());
    };
    std::vector<uint8_t> a, b, c;
    run(5, &a);
    run(5, &b);
    run(6, &c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(SimWorldCollision, WanderingAmongFurnitureNeverPenetrates) {
    CSimWorld world;
    std::string error;
    // Load returns 0 on success and otherwise gives the reason in error; without a room the rest
    // of the test would prove nothing.
    ASSERT_EQ(0, world.Load((std::string(SIM_ROOMS_DIR) + "/r1_lshape.room").c_str(), 3, &error)) << error;
    CSimRandom script(17);
    int v = 0, w = 0;
    for (int i = 0; i < 6000; ++i) {
        if (i % 40 == 0) {
            v = static_cast<int>(script.Uniform(-200, 400));
            w = static_cast<int>(script.Uniform(-120, 120));
        }
        world.SetWheelVelocity(v, w);
        world.Step();
    }
    EXPECT_EQ(0, world.Truth().Penetrations());
    // The three coverages must come out in this strict order and the last must exceed 0.01, which
    // also shows that the robot really moved instead of passing by standing still.
    EXPECT_GT(world.Truth().Coverage(eSIMCOVERAGE_BODY), world.Truth().Coverage(eSIMCOVERAGE_BRUSH));
    EXPECT_GT(world.Truth().Coverage(eSIMCOVERAGE_BRUSH), world.Truth().Coverage(eSIMCOVERAGE_LANE));
    EXPECT_GT(world.Truth().Coverage(eSIMCOVERAGE_LANE), 0.01);
}

}  // namespace
