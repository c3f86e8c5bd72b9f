#include "Navi/behaviors/behavior_docking.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Navi/behaviors/behavior_docking_test_support.h"
#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/navi_behavior_fixture.h"

using namespace docking_test;

namespace {

using State = CBehaviorDocking;

constexpr uint32_t kBump = 0x30;
constexpr uint32_t kCharger = 0xC2000000;
constexpr uint32_t kFrontWithStall = 0x10 | 0x100;

class DockingTest : public DockingFixture {
protected:
    // A diagnosis docking: the approach runs from the first window.
    void StartDiagnosis() {
        ASSERT_EQ(Request(1), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(m_oBehavior.GetState(), State::eSTARTSTATE_DOCKINGSTART);
        ASSERT_TRUE(Motions().empty());
    }
    // A bump far from the dock: the contact is counted at the next window, then the robot backs off.
    void BumpAndBackOff() {
        Event(kBump, kFrontWithStall);
        std::vector<Command_t> vecCommands;
        EXPECT_GT(RunBackMove(&vecCommands), 0);
    }
};

std::vector<Command_t> Repeat(int count, const Command_t& command) {
    return std::vector<Command_t>(static_cast<size_t>(count), command);
}

void Append(std::vector<Command_t>* to, const std::vector<Command_t>& what) {
    to->insert(to->end(), what.begin(), what.end());
}

TEST_F(DockingTest, IsTheRegisteredBehaviourFourNamedDocking) {
    ASSERT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_DOCKING));
    std::unique_ptr<IBehavior> poMade(CBehaviorRegistration::GetFactory(eNAVIGATION_BEHAVIOR_DOCKING)(
        eNAVIGATION_BEHAVIOR_DOCKING, nullptr));
    EXPECT_NE(dynamic_cast<CBehaviorDocking*>(poMade.get()), nullptr);
    EXPECT_EQ(poMade->GetID(), eNAVIGATION_BEHAVIOR_DOCKING);
    EXPECT_STREQ(poMade->GetName(), "DOCKING");
    EXPECT_EQ(poMade->GetRobotPose(), nullptr);  // members come with Initialize

    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);
    // Every message but a sensor packet reports running.
    EXPECT_EQ(Request(0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_STOP, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Event(0, 5), eBEHAVIOR_STATUS_RUNNING);
    Look_t stLook;
    stLook.nX = 120;
    stLook.nY = -340;
    stLook.nTheta = 4500;
    EXPECT_EQ(Sensor(stLook), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 120);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nYmm, -340);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nTheta, 4500);
    for (int nWord : m_oBehavior.GetData()->anData)
        EXPECT_EQ(nWord, 0);
    // Ordinary docking starts with the search, diagnosis docking with the approach.
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_FAR_SEARCH);
    Request(7);
    EXPECT_EQ(m_oBehavior.GetState(), State::eSTARTSTATE_DOCKINGSTART);
    Request(0);
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_FAR_SEARCH);
}

TEST_F(DockingTest, PositionFieldRearrangesTheReceiverBytes) {
    struct Case {
        uint8_t anReceiver[4];
        PositionField_t nRaw;
        PositionField_t nFiltered;
    };
    const Case astCases[] = {
        {{A_NEAR | A_FAR, 0, 0, 0}, 0x410, 0x10},  // near beats far
        {{0, C_FAR | B_NEAR, 0, 0}, 0x88, 0x80},   // the centre hides the sides
        {{0, 0, B_FAR, 0}, 0x100000, 0x100000},    // receiver 2
        {{0, 0, 0, C_NEAR | C_FAR | A_NEAR}, 0x2000 | 0x80000 | 0x20000, 0x2000},  // receiver 3
        {{B_NEAR | B_FAR, A_FAR, 0, 0}, 0x4 | 0x100 | 0x800, 0x4 | 0x800},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nRaw);
        SensorData_t stSensor = {};
        memcpy(stSensor.m_anDockingSignal, c.anReceiver, 4);
        EXPECT_EQ(m_oBehavior.GetDockingRawIRPosition(&stSensor), c.nRaw);
        EXPECT_EQ(m_oBehavior.GetDockingIRPosition(&stSensor), c.nFiltered);
    }
}

TEST_F(DockingTest, StrongerFilterPutsAFrontReceiverBetweenTheSideBeamsInTheCentre) {
    struct Case {
        PositionField_t nIn;
        PositionField_t nOut;
    };
    const Case astCases[] = {
        {0x4 | 0x400, 0x1},                    // receiver 0: beam B near, beam A far
        {0x10 | 0x100, 0x1},                   // receiver 0: beam A near, beam B far
        {0x20 | 0x200, 0x2},                   // receiver 1
        {0x4 | 0x100, 0x4},                    // one side beam only: near hides far
        {0x4000 | 0x10000, 0x4000 | 0x10000},  // side receivers gain no centre
        {0x4000 | 0x100000, 0x4000},
        {0x8000 | 0x80000, 0x80000},  // a centre beam hides the sides
    };
    for (const Case& c : astCases) {
        PositionField_t nField = c.nIn;
        m_oBehavior.FilteredDockingSignal(&nField);
        EXPECT_EQ(nField, c.nOut) << std::hex << c.nIn;
    }
}

TEST_F(DockingTest, AreaComesFromTheNearBitsFirst) {
    struct Case {
        PositionField_t nField;
        int nArea;
    };
    const Case astCases[] = {
        {0, 0},
        {0x03, 1},
        {0x18, 1},
        {0x02, 2},
        {0x06, 2},
        {0x12, 2},
        {0x01, 3},
        {0x09, 3},
        {0x21, 3},
        {0x04, 7},
        {0x08, 7},
        {0x0c, 7},
        {0x10, 9},
        {0x20, 9},
        {0x30, 9},
        {0x24, 11},
        {0x3f, 0},
        {0x05, 0},
        {0xc0, 4},
        {0x600, 4},
        {0x80, 5},
        {0x180, 5},
        {0x480, 5},
        {0x40, 6},
        {0x240, 6},
        {0x840, 6},
        {0x100, 8},
        {0x300, 8},
        {0x200, 8},
        {0x400, 10},
        {0x800, 10},
        {0xc00, 10},
        {0x900, 0},        // crossed far beams have no
                           // area
        {0x01 | 0x80, 3},  // near centre of receiver 0 outweighs the far centre of receiver 1
        {0x3f000, 0},      // the side receivers do not count
    };
    for (const Case& c : astCases)
        EXPECT_EQ(m_oBehavior.EstimateArea(c.nField), c.nArea) << std::hex << c.nField;
}

TEST_F(DockingTest, ChargingContactCompletesAtTheNextPacket) {
    StartDiagnosis();
    // Only the charging bit alone is the contact: full charge, other codes and bits are not.
    for (uint32_t nBits : {0x80000000u, 0x2000001u, 0u})
        Event(kCharger, nBits);
    Event(0x30, 0x2000000);
    EXPECT_EQ(Sensors(3), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());

    EXPECT_EQ(Event(kCharger, 0x2000000), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
}

// Each window steers by its area and the front ranges: areas 2, 5, 7, 8 turn right, 3, 6, 9, 10
// left, 1, 4, 11 straight on; far areas in the open speed up, everything else slows down.
TEST_F(DockingTest, ApproachSteersByAreaAndFrontRanges) {
    struct Step {
        Look_t stLook;
        int nArea;
        int nV;
        int nW;
    };
    const Step astSteps[] = {
        {Receivers(C_NEAR, C_NEAR), 1, 80, 0},
        {Receivers(C_FAR, C_FAR), 4, 85, 0},
        {Receivers(0, C_FAR), 5, 90, -5},
        {Receivers(0, C_FAR), 5, 95, -10},
        {Receivers(0, C_FAR), 5, 100, -15},
        {Receivers(0, C_FAR), 5, 105, -15},
        {Ranges(Receivers(0, C_NEAR), 150, 150), 2, 85, -10},
        {Ranges(Receivers(C_NEAR, 0), 150, 150), 3, 65, -7},
        {Receivers(C_FAR, 0), 6, 70, -2},
        {Ranges(Receivers(A_NEAR, 0), 90, 200), 9, 50, 1},
        {Receivers(A_FAR, 0), 10, 55, 6},
        {Ranges(Receivers(B_NEAR, 0), 80, 90), 7, 50, 1},
        {Ranges(Receivers(B_NEAR, A_NEAR), 200, 200), 11, 50, 0},
        {Receivers(B_FAR, 0), 8, 55, -5},
        {Ranges(Receivers(0, B_FAR), 100, 80), 8, 50, 0},  // close and even: straight on
    };
    StartDiagnosis();
    for (const Step& s : astSteps) {
        SCOPED_TRACE(s.nArea);
        EXPECT_EQ(Window(s.stLook), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(m_oBehavior.GetArea(), s.nArea);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(s.nV, s.nW)});
    }
}

// Turning on the spot in front of the dock: the windows are counted while the position stays,
// and past 300 of them the approach is pushed on at 250 mm/s, slowing down from there.
TEST_F(DockingTest, ApproachTurningOnTheSpotForThreeHundredWindowsSpeedsUp) {
    StartDiagnosis();
    Look_t stLook = Receivers(C_NEAR, C_NEAR);
    for (int i = 1; i <= 301; ++i) {
        stLook.nTheta = 100 * (i % 2);
        ASSERT_EQ(Window(stLook), eBEHAVIOR_STATUS_RUNNING);
        ASSERT_EQ(m_oBehavior.GetStallCount(), i - 1) << i;
        Motions();
    }
    stLook.nTheta = 100 * (302 % 2);
    EXPECT_EQ(Window(stLook), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty()) << "no command in the window that speeds up";
    EXPECT_EQ(m_oBehavior.GetStallCount(), 0);
    stLook.nX += 10;  // moving again
    EXPECT_EQ(Window(stLook), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(230, 0)});
    EXPECT_EQ(m_oBehavior.GetStallCount(), 0);
}

// Near bits of receiver 2 at the window's end hide receiver 0's far bits: far centre on both
// front receivers reads as area 5, not 4.
TEST_F(DockingTest, NearBitsOfTheEvenReceiversHideReceiverZerosFarBitsAtTheWindowsEnd) {
    StartDiagnosis();
    Window(Receivers(C_FAR, C_FAR, C_NEAR));
    EXPECT_EQ(m_oBehavior.GetArea(), 5);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(5, -5)});
    // Bits of different packets add up over the window.
    Sensors(3, Receivers(C_FAR, 0));
    Sensors(4, Receivers(0, C_FAR));
    EXPECT_EQ(m_oBehavior.GetArea(), 4);
}

TEST_F(DockingTest, WithoutSignalTheRobotTurnsOnTheSpotOrKeepsGoingUntilTheSignalIsLost) {
    StartDiagnosis();
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(Window(), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(0, -10)}) << i;
    }
    EXPECT_EQ(Window(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Motions(), (std::vector<Command_t>{Stop(300), Stop(100)}));
    EXPECT_EQ(m_oBehavior.GetState(), State::eSTARTSTATE_DOCKINGSTART);

    // Once moving, the last command runs on; a window with signal restarts the count.
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(5, 0)});
    for (int i = 0; i < 24; ++i)
        Window();
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(10, 0)});
    for (int i = 0; i < 25; ++i)
        Window();
    EXPECT_TRUE(Motions().empty());
    Window();
    EXPECT_EQ(Motions(), (std::vector<Command_t>{Stop(300), Stop(100)}));
    // The search starts over with the speed at 0.
    Window(Receivers(C_FAR, C_FAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(5, 0)});
}

TEST_F(DockingTest, CompletedEmergencyMotionRestartsAndDoorSillMotionPausesTheApproach) {
    for (bool bSignal : {true, false}) {
        SCOPED_TRACE(bSignal);
        const Look_t stLook = bSignal ? Receivers(C_FAR, C_FAR) : Look_t();
        const Command_t stFirst = bSignal ? Velocity(5, 0) : Velocity(0, -10);
        StartDiagnosis();
        Window(stLook);
        EXPECT_EQ(Motions(), std::vector<Command_t>{stFirst});
        Report(eMOTION_DOORSILL, eMOTION_STATE_RUNNING);
        Window(stLook);
        EXPECT_TRUE(Motions().empty());
        Report(eMOTION_BUMPING, eMOTION_STATE_EMERGENCYMOTION_COMPLETE);
        Window(stLook);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
        Window(stLook);
        EXPECT_EQ(Motions(), std::vector<Command_t>{stFirst});
    }
}

// A bump with the dock close in front (either front range below 200) makes the robot rub on
// the dock for 420 packets before it backs off for 100; otherwise it backs off at once.
TEST_F(DockingTest, BumpRubsOnTheDockWhenItIsCloseInFrontThenBacksOff) {
    struct Case {
        short nS1;
        short nS2;
        bool bRub;
    };
    for (const Case& c : {Case{150, 250, true}, Case{250, 199, true}, Case{200, 200, false}}) {
        SCOPED_TRACE(c.nS1);
        const Look_t stLook = Ranges(Receivers(C_NEAR, C_NEAR), c.nS1, c.nS2);
        StartDiagnosis();
        Window(stLook);
        Motions();
        EXPECT_EQ(Event(kBump, kFrontWithStall), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
        std::vector<Command_t> vecExpected;
        if (c.bRub) {
            EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_RUBBING);
            Append(&vecExpected, Repeat(19, Velocity(-90, 0)));
            Append(&vecExpected, Repeat(100, Velocity(0, -10)));
            Append(&vecExpected, Repeat(200, Velocity(0, 10)));
            Append(&vecExpected, Repeat(100, Velocity(0, -10)));
        } else {
            EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_CONTACT);
            // The contact is taken up when the next window closes.
            Window(stLook);
            EXPECT_TRUE(Motions().empty());
        }
        Append(&vecExpected, Repeat(101, Velocity(-200, 0)));
        vecExpected.push_back(Stop(300));
        std::vector<Command_t> vecCommands;
        EXPECT_EQ(RunBackMove(&vecCommands), static_cast<int>(vecExpected.size()) - 1);
        EXPECT_EQ(vecCommands, vecExpected);
        EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_APPROACH_AGAIN);
        EXPECT_EQ(m_oBehavior.GetContactedCount(), c.bRub ? 1 : 2);
        // The approach starts again from standstill; the back move's last packet opened a window.
        Sensors(6, stLook);
        EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(50, 0)});
    }
}

TEST_F(DockingTest, BumpWhileRubbingBacksTheRobotOffForElevenPackets) {
    StartDiagnosis();
    Window(Ranges(Receivers(C_NEAR, C_NEAR), 150, 150));
    Event(kBump, kFrontWithStall);
    Sensors(30);
    Motions();
    // The first bump may find the shared count part-way; the second counts from zero.
    for (uint32_t nBits : {0x1000u, 0x100000u}) {
        Event(kBump, nBits);
        EXPECT_TRUE(Motions().empty());
        int nBack = 0;
        for (;;) {
            Sensor();
            const std::vector<Command_t> vecCommands = Motions();
            ASSERT_EQ(vecCommands.size(), 1u);
            if (vecCommands[0] == Velocity(0, -10))
                break;
            ASSERT_EQ(vecCommands[0], Velocity(-50, -10));
            ASSERT_LE(++nBack, 11);
        }
        if (nBits == 0x100000u) {
            EXPECT_EQ(nBack, 11);
        }
    }
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_RUBBING);
}

// A rear bump with a bump source stops the back move at the next packet; the rear bumper alone
// does not.
TEST_F(DockingTest, RearBumpEndsTheBackMove) {
    StartDiagnosis();
    Window(Receivers(C_NEAR, C_NEAR));
    Event(kBump, kFrontWithStall);
    Window();
    Motions();
    Sensors(10);
    EXPECT_EQ(Motions(), Repeat(10, Velocity(-200, 0)));
    Event(kBump, 0x20);
    Sensors(5);
    EXPECT_EQ(Motions(), Repeat(5, Velocity(-200, 0)));
    Event(kBump, 0x20 | 0x100000);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Motions(), (std::vector<Command_t>{Velocity(-200, 0), Stop(300)}));
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_APPROACH_AGAIN);
}

// A wheel drop in area 11, or a cliff with open space in front, means the robot stands at the
// dock's foot: it backs off for 50 packets only.
TEST_F(DockingTest, DockFootMakesAShortBackMove) {
    struct Case {
        const char* pcName;
        Look_t stWindow;
        uint32_t nDropBits;  // 0: the cliff case
        Look_t stLast;       // the window's last packet
        bool bBackMove;
    };
    Look_t stCliff = Receivers(C_NEAR, C_NEAR);
    stCliff.bCliff = true;
    Look_t stCliffClose = Ranges(stCliff, 240, 250);
    const Look_t stCrossed = Receivers(B_NEAR, A_NEAR);
    const Case astCases[] = {
        {"wheel drop in area 11", stCrossed, 0x1000000, stCrossed, true},
        {"wheel drop in area 1", Receivers(C_NEAR, C_NEAR), 0x4000000, Receivers(C_NEAR, C_NEAR), false},
        {"cliff, open in front", Receivers(C_NEAR, C_NEAR), 0, stCliff, true},
        {"cliff, something in front", Receivers(C_NEAR, C_NEAR), 0, stCliffClose, false},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartDiagnosis();
        Window(c.stWindow);
        Motions();
        if (c.nDropBits != 0)
            Event(kBump, c.nDropBits);
        Sensors(6, c.stWindow);
        Sensor(c.stLast);
        const std::vector<Command_t> vecClosing = Motions();
        if (!c.bBackMove) {
            EXPECT_EQ(vecClosing.size(), 1u);
            EXPECT_EQ(vecClosing[0].nMotion, eMOTION_MOVE_BY_VELOCITY);
            continue;
        }
        EXPECT_TRUE(vecClosing.empty());
        std::vector<Command_t> vecCommands;
        EXPECT_EQ(RunBackMove(&vecCommands), 51);
        EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_APPROACH_AGAIN);
    }
}

// The first finished back move approaches again; the second restarts with the centre search,
// even in diagnosis docking.
TEST_F(DockingTest, SecondRetryGoesBackToTheCentreSearch) {
    StartDiagnosis();
    Window(Receivers(C_NEAR, C_NEAR));
    BumpAndBackOff();
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_APPROACH_AGAIN);
    Sensors(6, Receivers(C_NEAR, C_NEAR));
    Motions();
    BumpAndBackOff();
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_CENTER_SEARCH);
    // The back move's last packet opened a window; a centre pair ends the search at its check.
    Sensors(6, Receivers(C_NEAR, C_NEAR));
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_CENTER_SEARCH);
    Window();
    EXPECT_EQ(m_oBehavior.GetState(), State::eSTARTSTATE_DOCKINGSTART);
    EXPECT_TRUE(Motions().empty());
    Window(Receivers(C_NEAR, C_NEAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(80, 0)});
}

// Every contact counts twice (when the window takes it up and when the back move ends); the
// fifth makes diagnosis docking fail at the next packet.
TEST_F(DockingTest, DiagnosisDockingFailsAfterTenCountedContacts) {
    StartDiagnosis();
    // Open space in front: no contact is taken for the dock.
    Window();
    for (int i = 1; i <= 5; ++i) {
        BumpAndBackOff();
        EXPECT_EQ(m_oBehavior.GetContactedCount(), 2 * i);
    }
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
    // A new request starts counting again.
    Request(1);
    EXPECT_EQ(m_oBehavior.GetContactedCount(), 0);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
}

TEST_F(DockingTest, CloseObstacleForFortyOneWindowsCountsAsAContact) {
    StartDiagnosis();
    const Look_t stClose = Ranges(Receivers(C_NEAR, C_NEAR), 90, 90);
    for (int i = 0; i < 20; ++i)
        Window(stClose);
    // Open windows take two off the count each.
    for (int i = 0; i < 5; ++i)
        Window(Receivers(C_NEAR, C_NEAR));
    for (int i = 0; i < 31; ++i)
        Window(stClose);
    Motions();
    EXPECT_EQ(m_oBehavior.GetState(), State::eSTARTSTATE_DOCKINGSTART);
    EXPECT_EQ(Window(stClose), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetState(), State::eDOCKINGSTATE_RUBBING);
    EXPECT_EQ(Motions(), (std::vector<Command_t>{Stop(100), Velocity(50, 0)}));
    Sensor(stClose);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(-90, 0)});
}

// 750 packets without odometry change start a back-off of 49 packets at -100 mm/s; the packet
// after it restarts the docking.
TEST_F(DockingTest, StandingStillBacksOffAndRestarts) {
    constexpr int kBackOffStart = 751;
    constexpr int kBackOffEnd = 800;
    StartDiagnosis();
    const Look_t stLook = Receivers(C_FAR, C_FAR);
    Sensor(stLook);
    std::vector<int> vecBackOff;
    for (int i = 1; i <= kBackOffEnd; ++i) {
        ASSERT_EQ(Sensor(stLook, true), eBEHAVIOR_STATUS_RUNNING);
        for (const Command_t& stCommand : Motions()) {
            if (stCommand == Velocity(-100, 0, 0))
                vecBackOff.push_back(i);
            else
                EXPECT_EQ(stCommand.nMotion, eMOTION_MOVE_BY_VELOCITY);
        }
    }
    ASSERT_EQ(vecBackOff.size(), 49u);
    EXPECT_EQ(vecBackOff.front(), kBackOffStart);
    EXPECT_EQ(vecBackOff.back(), kBackOffEnd - 1);
    // The approach starts again from standstill.
    Window(stLook);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(5, 0)});
}

// A robot held in place (pushing between two chair legs) is standing still whatever its
// odometry does below the motion threshold: the heading wanders by the gyro's noise in nearly
// every packet, the position creeps by a few millimetres. Turning a degree is motion.
TEST_F(DockingTest, HeldInPlaceBacksOffWhateverTheOdometrysNoise) {
    struct Case_t {
        const char* pcName;
        int (*pfnTheta)(int packet);
        int (*pfnCreepMm)(int packet);
        int nBackOffStart;  // 0: no back-off within the packets sent
    };
    const Case_t astCases[] = {
        {"held exactly", [](int) { return 0; }, [](int) { return 0; }, 751},
        {"heading noise of 7 hundredths", [](int i) { return (i % 3 - 1) * 7; }, [](int) { return 0; }, 751},
        {"heading noise of 99 hundredths", [](int i) { return i % 2 == 0 ? 99 : 0; }, [](int) { return 0; },
         751},
        {"creeps 9 mm", [](int) { return 0; }, [](int i) { return i * 9 / 800; }, 751},
        {"turns a degree every 500 packets", [](int i) { return i / 500 * 100; }, [](int) { return 0; }, 0},
        {"moves 10 mm every 500 packets", [](int) { return 0; }, [](int i) { return i / 500 * 10; }, 0},
    };
    for (const Case_t& c : astCases) {
        SCOPED_TRACE(c.pcName);
        StartDiagnosis();
        Look_t stLook = Receivers(C_FAR, C_FAR);
        Sensor(stLook);
        Motions();
        int nBackOffStart = 0;
        for (int i = 1; i <= 800 && nBackOffStart == 0; ++i) {
            stLook.nOdometryTheta = c.pfnTheta(i);
            stLook.nOdometryCreepMm = c.pfnCreepMm(i);
            ASSERT_EQ(Sensor(stLook, true), eBEHAVIOR_STATUS_RUNNING);
            for (const Command_t& stCommand : Motions()) {
                if (stCommand == Velocity(-100, 0, 0))
                    nBackOffStart = i;
            }
        }
        EXPECT_EQ(nBackOffStart, c.nBackOffStart);
        // The back-off runs to its end, so the next case starts from a robot that moves.
        for (int i = 0; i < 60; ++i)
            Sensor(stLook);
        Motions();
    }
}

// More than 30 groups of six windows without any bit end the docking; one window with a bit
// starts the count again.
TEST_F(DockingTest, LongSilenceEndsTheDocking) {
    Request(0);
    for (int i = 1; i <= 150; ++i)
        ASSERT_EQ(Window(), eBEHAVIOR_STATUS_RUNNING) << i;
    Window(Receivers(0, 0, C_FAR));
    int nWindows = 151;
    int nStatus = eBEHAVIOR_STATUS_RUNNING;
    while (nStatus == eBEHAVIOR_STATUS_RUNNING && nWindows < 400) {
        nStatus = Window();
        ++nWindows;
    }
    EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_GE(nWindows, 151 + 31 * 6 - 6);
    EXPECT_LE(nWindows, 151 + 32 * 6);
}

TEST_F(DockingTest, FifteenThousandPacketsEndTheDocking) {
    StartDiagnosis();
    const Look_t stLook = Receivers(C_FAR, C_FAR);
    for (int i = 1; i <= 15001; ++i) {
        ASSERT_EQ(Sensor(stLook), eBEHAVIOR_STATUS_RUNNING) << i;
        if (i % 7 == 0)
            Motions();
    }
    Motions();
    EXPECT_EQ(Sensor(stLook), eBEHAVIOR_STATUS_EXCEPTION);
    EXPECT_EQ(Motions(), std::vector<Command_t>{Stop(100)});
}

class DockingInManagerTest : public CBehaviorManagerFixture {
protected:
    void Deliver() {
        navi_test::DeliverToNavi([this](AServiceMessage* message) {
            EXPECT_EQ(m_poManager->OnMessageHandler(message, m_astHoming), 0);
        });
    }
    void Sensor(const Look_t& look) {
        navi_test::PublishSensor(Packet(look));
        Deliver();
    }
};

TEST_F(DockingInManagerTest, RunsUntilDocked) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    ASSERT_EQ(oPlanner.Docking(1), 0);
    Deliver();
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_DOCKING);
    for (int i = 0; i < 7; ++i)
        Sensor(Receivers(C_NEAR, C_NEAR));
    EXPECT_EQ(Motions(), std::vector<Command_t>{Velocity(80, 0)});
    navi_test::PublishDasEvent(kCharger, 0x2000000);
    Deliver();
    EXPECT_TRUE(Responses().empty());
    Sensor(Receivers(C_NEAR, C_NEAR));
    // The behaviour's stop, then the manager's.
    EXPECT_EQ(Motions(), (std::vector<Command_t>{Stop(100), Stop(300)}));
    std::vector<Frame_t> vecResponses = Responses();
    ASSERT_EQ(vecResponses.size(), 1u);
    EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_DOCKING);
    EXPECT_EQ(vecResponses[0].Word(4), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
}

}  // namespace
