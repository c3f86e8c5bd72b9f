#include <gtest/gtest.h>

#include <vector>

#include "Navi/behaviors/behavior_docking.h"
#include "Navi/behaviors/behavior_docking_test_support.h"

using namespace docking_test;

namespace {

using State = CBehaviorDocking;

constexpr uint32_t kBump = 0x30;
constexpr uint32_t kFrontWithStall = 0x10 | 0x100;
constexpr uint8_t ALL_NEAR = A_NEAR | C_NEAR | B_NEAR;

// The search's line to a point: from the robot's pose, margins on both sides, 330 mm/s, the
// unread 1, 10 s, heading threshold 190, approach 1.
Command_t Line(int fromX, int fromY, int toX, int toY, int margin, int avoidance, bool sideChoice) {
    return {eMOTION_LINE_FOLLOWING,
            {330, fromX, fromY, toX, toY, margin, margin, 190, avoidance, 1, 10000, 1, sideChoice ? 1 : 0}};
}

class DockingSearchTest : public DockingFixture {
protected:
    void StartOrdinary() {
        ASSERT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_FAR_SEARCH);
        ASSERT_TRUE(Motions().empty());
    }
    // Eleven windows without a centre pair: the search from afar starts looking around.
    void StartLookingAround() {
        StartOrdinary();
        for (int i = 0; i < 11; ++i)
            ASSERT_EQ(Window(), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_TRUE(Motions().empty());
    }
    // A near side beam from afar, then eleven windows without a centre pair: the next window
    // starts the search rotation.
    void StartCenterSearch() {
        StartOrdinary();
        Window(Receivers(A_NEAR, 0));
        ASSERT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
        ASSERT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_CENTER_SEARCH);
        for (int i = 0; i < 11; ++i)
            Window();
        ASSERT_TRUE(Motions().empty());
    }
    // Windows until the approach runs; their number.
    int WindowsUntilApproach(const Look_t& look) {
        for (int i = 1; i <= 5; ++i) {
            Window(look);
            if (m_oBehavior.GetState() == State::eSTARTSTATE_DOCKINGSTART)
                return i;
        }
        return 0;
    }
};

TEST_F(DockingSearchTest, NearSignalFromAfarLeadsToTheCentreSearch) {
    struct Case {
        const char* pcName;
        Look_t stLook;
        int nWindowsToApproach;  // 1: the centre is confirmed at once, 2: after its check
    };
    const Case astCases[] = {
        {"beam A on receiver 0, beam B on receiver 1", Receivers(A_NEAR, B_NEAR), 1},
        {"centre on both", Receivers(C_NEAR, C_NEAR), 1},
        {"centre on receiver 0, beam B on receiver 1", Receivers(C_NEAR, B_NEAR), 1},
        {"beam B and A crossed in the packet only", Receivers(B_NEAR | C_FAR, A_NEAR), 1},
        {"beam A on receiver 0 only", Receivers(A_NEAR, 0), 2},
        {"beam B on receiver 1 only", Receivers(0, B_NEAR), 2},
        {"a side receiver only", Receivers(0, 0, C_NEAR), 2},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartOrdinary();
        EXPECT_EQ(Window(c.stLook), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
        EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_CENTER_SEARCH);
        EXPECT_EQ(WindowsUntilApproach(Receivers(C_NEAR, C_NEAR)), c.nWindowsToApproach);
        EXPECT_TRUE(Motions().empty());
        Window(Receivers(C_NEAR, C_NEAR));
        EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(80, 0)});
    }
}

// A wall close on one side with the side beam of that side seen near: a full turn away, a 45
// degree turn once only the far front receiver sees the dock, 500 mm ahead, and a turn back.
TEST_F(DockingSearchTest, WallBesideTheDockIsEscapedBeforeTheCentreSearch) {
    struct Case {
        const char* pcName;
        Look_t stLook;
        std::vector<Command_t> vecStart;  // the full turn, and the 45 degree turn when it comes
        int nMoveAvoidance;
        Command_t stBackTurn;
    };
    Look_t stRight = Ranges(Receivers(0, A_NEAR), 250, 150, 200, 90);
    Look_t stLeft = Ranges(Receivers(B_NEAR, 0), 150, 250, 90, 200);
    Look_t stRightBoth = Ranges(Receivers(A_NEAR, A_NEAR), 250, 150, 200, 90);
    const Case astCases[] = {
        {"wall on the right", stRight, {Rotate(360, 45, 2), Rotate(45, 45, 2)}, 2, Rotate(-150, 60, 2)},
        {"wall on the left", stLeft, {Rotate(-360, 45, 3), Rotate(-45, 45, 2)}, 3, Rotate(150, 60, 2)},
        {"wall on the right, both front receivers see",
         stRightBoth,
         {Rotate(360, 45, 2)},
         2,
         Rotate(-150, 60, 2)},
    };
    Look_t stHeading;  // the robot faces +y
    stHeading.nTheta = 9000;
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartOrdinary();
        Window(c.stLook);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_WALL_ESCAPE);
        // What was seen stays in the field during the escape.
        Window(stHeading);
        EXPECT_EQ(Motions(), c.vecStart);
        Window(stHeading);
        EXPECT_TRUE(Motions().empty());
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        Window(stHeading);
        // The heading converts with pi in single precision, a little over a quarter turn: the
        // point truncates to just short of (1000, 500).
        EXPECT_EQ(Motions(), std::vector<Command_t>{MoveTo(999, 499, 300, c.nMoveAvoidance, 0, 5000)});
        Window(stHeading);
        EXPECT_TRUE(Motions().empty());
        Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE);
        Window(stHeading);
        EXPECT_EQ(Motions(), std::vector<Command_t>{c.stBackTurn});
        EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_WALL_ESCAPE);
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        Window(stHeading);
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_CENTER_SEARCH);
    }
}

TEST_F(DockingSearchTest, WithoutSignalTheRobotLooksAroundOnceAndFails) {
    StartOrdinary();
    for (int i = 0; i < 11; ++i)
        Window();
    EXPECT_TRUE(Motions().empty());
    Window();
    EXPECT_EQ(Motions(), std::vector<Command_t>{Rotate(360, 30, 2)});
    Window();
    EXPECT_TRUE(Motions().empty());
    Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Window(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Window(), eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_TRUE(Motions().empty());
}

// A receiver that sees the dock during the look-around records its bearing from the odometry
// heading; when the turn ends the robot drives a line of 300 mm that way.
TEST_F(DockingSearchTest, LookAroundDrivesTowardsTheBearingOfTheFirstReceiverThatSaw) {
    struct Case {
        const char* pcName;
        Look_t stLook;
        Command_t stTurn;
        int nToX;
        int nToY;
    };
    Look_t stReceiver0 = Receivers(A_FAR, 0);
    stReceiver0.nOdometryTheta = 9000;  // bearing 135 degrees
    const Case astCases[] = {
        {"receiver 0", stReceiver0, Rotate(360, 30, 2), 787, 212},
        {"receiver 1", Receivers(0, C_FAR), Rotate(-360, 30, 3), 1212, -212},
        {"receiver 3", Receivers(0, 0, 0, B_FAR), Rotate(360, 30, 2), 1000, -300},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartLookingAround();
        Window(c.stLook);
        EXPECT_EQ(Motions(), std::vector<Command_t>{c.stTurn});
        Window();
        EXPECT_TRUE(Motions().empty());
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        Window();
        EXPECT_EQ(Motions(), std::vector<Command_t>{Line(1000, 0, c.nToX, c.nToY, 500, 2, false)});
        Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
        Window();
        EXPECT_TRUE(Motions().empty());
        Window();
        EXPECT_EQ(Motions(), std::vector<Command_t>{Rotate(360, 30, 2)});
    }
}

// Both front receivers seeing the dock end the look-around: the robot creeps towards it by
// velocity on a clear way, else (or with the mop attached) it drives a line ahead.
TEST_F(DockingSearchTest, BothFrontReceiversStartTheCreepOrALineAhead) {
    struct Case {
        const char* pcName;
        bool bMop;
        Look_t stLook;
        bool bCreep;
    };
    const Look_t stBoth = Receivers(C_FAR, C_FAR);
    Look_t stCliff = stBoth;
    stCliff.bCliff = true;
    const Case astCases[] = {
        {"clear way", false, stBoth, true},
        {"mop attached", true, stBoth, false},
        {"obstacle in front", false, Ranges(stBoth, 250, 239), false},
        {"obstacle beside", false, Ranges(stBoth, 250, 250, 139, 250), false},
        {"cliff", false, stCliff, false},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        m_oBehavior.SetMopAttachment(c.bMop);
        StartLookingAround();
        Window(c.stLook);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
        Window(stBoth);
        const Command_t stNext = c.bCreep ? Velocity(15, 0, 0) : Line(1000, 0, 1300, 0, 500, 2, true);
        EXPECT_EQ(Motions(), std::vector<Command_t>{stNext});
    }
}

TEST_F(DockingSearchTest, CreepSteersTowardsTheFrontReceiverThatSeesAndGivesUpWhenNoneDoes) {
    struct Step {
        Look_t stLook;
        int nV;
        int nW;
    };
    const Step astSteps[] = {
        {Receivers(C_FAR, 0), 15, 10},     {Receivers(A_FAR, 0), 30, 20},   {Receivers(C_FAR, 0), 45, 30},
        {Receivers(C_FAR, 0), 60, 30},     {Receivers(0, B_FAR), 75, 20},   {Receivers(C_FAR, C_FAR), 90, 10},
        {Receivers(C_FAR, C_FAR), 105, 0}, {Receivers(0, C_FAR), 120, -10},
    };
    StartLookingAround();
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
    for (const Step& s : astSteps) {
        Window(s.stLook);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(s.nV, s.nW, 0)}) << s.nV;
    }
    // Six windows without the front receivers: back to looking around.
    for (int i = 0; i < 6; ++i)
        Window(Receivers(0, 0, C_FAR));
    EXPECT_TRUE(Motions().empty());
    Window();
    EXPECT_EQ(Motions(), std::vector<Command_t>{Rotate(360, 30, 2)});
}

TEST_F(DockingSearchTest, CreepStopsWhenItsMotionEnds) {
    StartLookingAround();
    Window(Receivers(C_FAR, C_FAR));
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), (std::vector<Command_t>{Stop(100), Velocity(15, 0, 0)}));
    Report(eMOTION_DOORSILL, eMOTION_STATE_RUNNING);
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_TRUE(Motions().empty());
    Report(eMOTION_MOVE_BY_VELOCITY, eMOTION_STATE_EXCEPTION_OBSTACLE);
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
    // Looking around again: receiver 0 alone turns the robot.
    Window(Receivers(C_FAR, 0));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Rotate(360, 30, 2)});
}

// A far centre pair at the area check drives a line 300 mm ahead; a line that leaves its margins
// with nothing seen is retried towards the same point, round the other side with wider margins.
TEST_F(DockingSearchTest, LineAheadIsRetriedTheOtherWayRoundAfterLeavingItsMargins) {
    StartOrdinary();
    for (int i = 0; i < 4; ++i)
        Window();
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_TRUE(Motions().empty());
    Window();
    EXPECT_EQ(Motions(), std::vector<Command_t>{Line(1000, 0, 1300, 0, 500, 2, true)});
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_EXCEPTION_MARGIN);
    Window();
    EXPECT_TRUE(Motions().empty());
    Look_t stMoved;
    stMoved.nX = 1100;
    stMoved.nY = 50;
    Window(stMoved);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Line(1100, 50, 1300, 0, 700, 3, true)});
    // A line that ends looks around again.
    Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE);
    Window();
    EXPECT_TRUE(Motions().empty());
    Window();
    EXPECT_EQ(Motions(), std::vector<Command_t>{Rotate(360, 30, 2)});
}

// A contact during the search from afar backs the robot off for 50 packets and restarts the
// search; both front receivers then lead to the line, never to the creep.
TEST_F(DockingSearchTest, AfterABackMoveOfTheFarSearchTheLineIsDrivenNotTheCreep) {
    StartOrdinary();
    Window();
    Event(kBump, kFrontWithStall);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_SEARCH_CONTACT);
    Window();
    std::vector<Command_t> vecCommands;
    EXPECT_EQ(RunBackMove(&vecCommands), 51);
    EXPECT_EQ(vecCommands.front(), Velocity(-200, 0));
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_FAR_SEARCH);
    // The back move's last packet opened the first window of the area check.
    Sensors(6);
    for (int i = 0; i < 10; ++i)
        Window();
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Line(1000, 0, 1300, 0, 500, 2, true)});
}

// The centre search turns a full turn, turns towards the side whose beam the leading front
// receiver sees, drives across the centre beam until a side receiver sees all three beams near,
// turns back and cuts the turn as soon as the front receivers see the dock.
TEST_F(DockingSearchTest, CentreSearchCrossesTheCentreBeamAndTurnsBack) {
    struct Case {
        const char* pcName;
        Look_t stRotate;
        Command_t stRotation;
        Look_t stHeading;
        int nHeadingWindows;
        Command_t stHeadingTurn;
        int nMoveAvoidance;
        Look_t stCross;
        Command_t stTurnBack;
        Look_t stCut;
        Command_t stCutTurn;
    };
    const Case astCases[] = {
        {"beam B: clockwise", Receivers(B_FAR, 0), Rotate(-360, 30, 3), Receivers(C_FAR, 0), 2,
         Rotate(-30, 30, 3), 2, Receivers(0, 0, ALL_NEAR), Rotate(360, 30, 2), Receivers(0, C_NEAR),
         Rotate(20, 30, 2)},
        {"beam B, far cut", Receivers(B_FAR, 0), Rotate(-360, 30, 3), Receivers(C_FAR, 0), 2,
         Rotate(-30, 30, 3), 2, Receivers(0, 0, 0, ALL_NEAR), Rotate(360, 30, 2), Receivers(0, C_FAR),
         Rotate(10, 30, 2)},
        {"beam A: counter-clockwise", Receivers(A_FAR, 0), Rotate(360, 30, 2), Receivers(0, C_FAR), 2,
         Rotate(30, 30, 2), 3, Receivers(0, 0, 0, ALL_NEAR), Rotate(-360, 30, 3), Receivers(C_NEAR, 0),
         Rotate(-20, 30, 3)},
        {"no side at first, then beam B", Look_t(), Rotate(360, 30, 2), Receivers(B_FAR, 0), 1,
         Rotate(-45, 30, 3), 2, Receivers(0, 0, ALL_NEAR), Rotate(360, 30, 2), Receivers(0, C_NEAR),
         Rotate(20, 30, 2)},
        {"no side at first, then beam A", Look_t(), Rotate(360, 30, 2), Receivers(0, A_FAR), 1,
         Rotate(45, 30, 2), 3, Receivers(0, 0, ALL_NEAR), Rotate(-360, 30, 3), Receivers(C_FAR, 0),
         Rotate(-10, 30, 3)},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartCenterSearch();
        Window(c.stRotate);
        EXPECT_EQ(Motions(), std::vector<Command_t>{c.stRotation});
        for (int i = 1; i < c.nHeadingWindows; ++i)
            Window(c.stHeading);
        EXPECT_TRUE(Motions().empty());
        Window(c.stHeading);
        EXPECT_EQ(Motions(), std::vector<Command_t>{c.stHeadingTurn});
        // The drive waits for the turn to end.
        Window();
        EXPECT_TRUE(Motions().empty());
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        Window();
        EXPECT_EQ(Motions(), std::vector<Command_t>{MoveTo(2000, 0, 200, c.nMoveAvoidance, 1, 5000)});
        Window(c.stCross);
        EXPECT_EQ(Motions(), std::vector<Command_t>{c.stTurnBack});
        Window();
        EXPECT_TRUE(Motions().empty());
        Window(c.stCut);
        EXPECT_EQ(Motions(), std::vector<Command_t>{c.stCutTurn});
        Window(c.stCut);
        EXPECT_TRUE(Motions().empty());
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        EXPECT_EQ(WindowsUntilApproach(Look_t()), 3);
        EXPECT_TRUE(Motions().empty());
        Window(Receivers(C_NEAR, C_NEAR));
        EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(80, 0)});
    }
}

// The far centre on a side receiver starts a count of windows (5 turning clockwise, 10
// otherwise); then the robot turns back and stops as soon as the front receivers see the dock.
TEST_F(DockingSearchTest, FarCentreOnASideReceiverTurnsBackAndStopsAtTheFrontSignal) {
    struct Case {
        const char* pcName;
        Look_t stRotate;
        Look_t stHeading;
        Look_t stFarCentre;
        int nWindows;
        Command_t stTurnBack;
        Look_t stCut;
    };
    const Case astCases[] = {
        {"clockwise", Receivers(B_FAR, 0), Receivers(C_FAR, 0), Receivers(0, 0, C_FAR), 6, Rotate(360, 30, 2),
         Receivers(0, C_FAR)},
        {"counter-clockwise", Receivers(A_FAR, 0), Receivers(0, C_FAR), Receivers(0, 0, 0, C_FAR), 11,
         Rotate(-360, 30, 3), Receivers(C_FAR, 0)},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartCenterSearch();
        Window(c.stRotate);
        Window(c.stHeading);
        Window(c.stHeading);
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        Window();
        EXPECT_EQ(Motions().size(), 3u);
        // One window with the far centre starts the count; it runs on without it.
        Window(c.stFarCentre);
        for (int i = 2; i < c.nWindows; ++i)
            Window();
        EXPECT_TRUE(Motions().empty());
        Window();
        EXPECT_EQ(Motions(), std::vector<Command_t>{c.stTurnBack});
        Window();
        EXPECT_TRUE(Motions().empty());
        Window(c.stCut);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
        EXPECT_EQ(WindowsUntilApproach(Look_t()), 2);
    }
}

TEST_F(DockingSearchTest, CentreSearchFailsWhenTheDriveAcrossDoesNotStartFor150Windows) {
    StartCenterSearch();
    const Look_t stLook = Receivers(B_FAR, 0);
    Window(stLook);
    Window(Receivers(C_FAR, 0));
    Window(Receivers(C_FAR, 0));
    EXPECT_EQ(Motions().size(), 2u);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(Window(stLook), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Window(stLook), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(300)});
    EXPECT_EQ(Window(stLook), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Window(stLook), eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_TRUE(Motions().empty());
}

// A search rotation that ends without a heading is taken for a reflection: a short move away,
// then the search starts over from afar.
TEST_F(DockingSearchTest, RotationWithoutHeadingMovesAwayFromAReflectionAndStartsOver) {
    struct Case {
        const char* pcName;
        Look_t stRotate;
        int nAvoidance;
    };
    for (const Case& c : {Case{"no side", Look_t(), 2}, Case{"beam B", Receivers(B_FAR, 0), 3}}) {
        SCOPED_TRACE(c.pcName);
        StartCenterSearch();
        Window(c.stRotate);
        Window();
        Motions();
        Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
        Window();
        EXPECT_TRUE(Motions().empty());
        Window();
        EXPECT_EQ(Motions(), std::vector<Command_t>{MoveTo(1150, 0, 150, c.nAvoidance, 0, 3000)});
        Window();
        EXPECT_TRUE(Motions().empty());
        Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE);
        Window();
        EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(300)});
        EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_FAR_SEARCH);
    }
}

TEST_F(DockingSearchTest, DriveAcrossWithoutTheCentreStartsOver) {
    StartCenterSearch();
    Window(Receivers(B_FAR, 0));
    Window(Receivers(C_FAR, 0));
    Window(Receivers(C_FAR, 0));
    Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
    Window();
    EXPECT_EQ(Motions().size(), 3u);
    Window(Receivers(0, 0, C_NEAR | B_NEAR));  // two of the three beams are not enough
    Report(eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE);
    Window();
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_FAR_SEARCH);
}

}  // namespace
