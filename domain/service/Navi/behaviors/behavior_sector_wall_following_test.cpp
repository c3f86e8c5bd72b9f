#include "Navi/behaviors/behavior_sector_wall_following.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviour_manager.h"
#include "Navi/docking_signal_check.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "config/parameter_list.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace navi_test;

namespace {

using CSwf = CBehaviorSectorWallFollowing;

constexpr int kNoStatus = NO_STATUS;
constexpr int kCCW = 0;  // walls on the right
constexpr int kCW = 1;   // walls on the left
constexpr int kSize = 3000;
constexpr uint32_t kNearBeam = 0x00000100;

// A 3 m sector from (0, 0) with its corners inset 50 mm, in counter-clockwise order from the
// bottom left; the final point lies on the left edge.
constexpr Rectangular_t kSector = {0, 3000, 3000, 0};
constexpr XYInt32_t kCorner0 = {50, 50};
constexpr XYInt32_t kCorner1 = {2950, 50};
constexpr XYInt32_t kCorner2 = {2950, 2950};
constexpr XYInt32_t kCorner3 = {50, 2950};
constexpr XYInt32_t kFinal = {50, 400};

struct Request_t {
    XYInt32_t astCorner[CSwf::CORNER_COUNT] = {kCorner0, kCorner1, kCorner2, kCorner3, kFinal};
    XYThetaInt32_t stPose = {kFinal.nXmm, kFinal.nYmm, 0};
    int nSize = kSize;
    int nDirection = kCCW;
    int nSkip = 0;
    bool bDockWatch = false;
};

std::vector<Frame_t> Motions() {
    return MotionCommands();
}

void ExpectStop(const Frame_t& frame, int timeMs) {
    EXPECT_EQ(frame.nParam, eMOTION_STOP);
    EXPECT_EQ(frame.Word(0), timeMs);
    EXPECT_EQ(frame.Word(4), 1);
}

void ExpectRotation(const Frame_t& frame, int angle) {
    EXPECT_EQ(frame.nParam, eMOTION_ABS_ROTATE);
    ASSERT_EQ(frame.vecPayload.size(), 24u);
    EXPECT_EQ(frame.Word(0), 60);
    EXPECT_EQ(frame.Word(4), angle);
    EXPECT_EQ(frame.Word(8), 0);                     // no time-out
    EXPECT_EQ(frame.Word(12), eAVOIDANCEMODE_STOP);  // avoidance mode
    EXPECT_EQ(frame.Word(16), 0);                    // no emergency motion disabled
    EXPECT_EQ(frame.vecPayload[20], 0);              // no unwinding
}

// The line to a corner: walls 100 mm on their side, the sector size on the other.
void ExpectLine(const Frame_t& frame, XYInt32_t from, XYInt32_t to, int direction = kCCW, int size = kSize) {
    EXPECT_EQ(frame.nParam, eMOTION_LINE_FOLLOWING);
    ASSERT_EQ(frame.vecPayload.size(), 60u);
    EXPECT_EQ(frame.Word(0), 330);
    EXPECT_EQ(frame.Word(4), from.nXmm);
    EXPECT_EQ(frame.Word(8), from.nYmm);
    EXPECT_EQ(frame.Word(12), to.nXmm);
    EXPECT_EQ(frame.Word(16), to.nYmm);
    EXPECT_EQ(frame.Word(20), direction == kCCW ? 100 : size);  // right margin
    EXPECT_EQ(frame.Word(24), direction == kCCW ? size : 100);  // left margin
    EXPECT_EQ(frame.Word(28), 180);                             // heading threshold
    EXPECT_EQ(frame.Word(32), direction == kCCW ? eAVOIDANCEMODE_KEEP_RIGHT : eAVOIDANCEMODE_KEEP_LEFT);
    EXPECT_EQ(frame.Word(36), 1);
    EXPECT_EQ(frame.Word(40), 0);  // no time-out
    EXPECT_EQ(frame.Word(44), 1);  // approach
    EXPECT_EQ(frame.vecPayload[48], 0);
    EXPECT_EQ(frame.vecPayload[56], 0);
}

// The shared docking windows start empty.
void ResetDockingWindows() {
    CDockingSignalCheck oCheck;
    unsigned char acWord[4] = {0, 0, 0, 0};
    oCheck.CheckDockingSignalSearch(acWord, true);
}

int SendCommand(const Request_t& r) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    XYInt32_t astCorner[CSwf::CORNER_COUNT];
    std::copy(std::begin(r.astCorner), std::end(r.astCorner), astCorner);
    return oPlanner.SectorWallFollowing(kSector, astCorner, r.stPose, r.nSize, r.nDirection, r.nSkip,
                                        r.bDockWatch);
}

SensorData_t Record(int x, int y, int heading, uint32_t docking) {
    SensorData_t stSensor = MakeSensor(x, y, 0);
    stSensor.m_nAccumulatedTheta = heading;
    for (int i = 0; i < 4; ++i)
        stSensor.m_anDockingSignal[i] = static_cast<uint8_t>(docking >> (8 * i));
    return stSensor;
}

class SwfTest : public CBehaviorFixture<CSwf, eNAVIGATION_BEHAVIOR_SWF> {
protected:
    void SetUp() override {
        ResetDockingWindows();
        CBehaviorFixture::SetUp();
    }

    // Hands what reached "/Navi" to the behaviour: the status of the one frame expected there.
    int Deliver() { return DeliverOne(&m_oBehavior); }
    int Command(const Request_t& request) {
        EXPECT_EQ(SendCommand(request), 0);
        m_nHeading = 0;
        return Deliver();
    }
    int Sensor(int x, int y, int heading, uint32_t docking = 0) {
        PublishSensor(Record(x, y, heading, docking));
        m_nHeading = heading;
        return Deliver();
    }
    int Sensor(XYInt32_t at) { return Sensor(at.nXmm, at.nYmm, m_nHeading); }
    int Report(int motion, int state) {
        PublishMotionState(motion, state);
        return Deliver();
    }
    Frame_t OneMotion() { return OneMotionCommand(); }
    // The commanded turn ends; the next record at `at` starts the line, whose frame is returned.
    Frame_t StartLine(XYInt32_t at, int heading) {
        EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(at.nXmm, at.nYmm, heading), eBEHAVIOR_STATUS_RUNNING);
        return OneMotion();
    }
    // The line ends with `state` and the next record comes from `at`: the stop and the turn that
    // follow; the turn's angle.
    int EndLine(XYInt32_t at, int state = eMOTION_STATE_COMPLETE) {
        EXPECT_EQ(Report(eMOTION_LINE_FOLLOWING, state), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(at), eBEHAVIOR_STATUS_RUNNING);
        std::vector<Frame_t> vecMotions = Motions();
        EXPECT_EQ(vecMotions.size(), 2u);
        if (vecMotions.size() != 2u)
            return kNoStatus;
        ExpectStop(vecMotions[0], 40);
        EXPECT_EQ(vecMotions[1].nParam, eMOTION_ABS_ROTATE);
        return vecMotions[1].Word(4);
    }
    // Command, then the first line (towards corner 0) started at the command pose.
    void RunFirstLine(const Request_t& request, int heading = 0) {
        ASSERT_EQ(Command(request), eBEHAVIOR_STATUS_RUNNING);
        Motions();
        const XYInt32_t stAt = {request.stPose.nXmm, request.stPose.nYmm};
        ExpectLine(StartLine(stAt, heading), stAt, request.astCorner[0], request.nDirection, request.nSize);
    }
    // A status of 4 with the behaviour's own stop.
    void ExpectGiveUp(int status) {
        EXPECT_EQ(status, eBEHAVIOR_STATUS_EXCEPTION);
        std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        ExpectStop(vecMotions[0], 300);
    }

    int m_nHeading = 0;
};

TEST_F(SwfTest, IsTheRegisteredBehaviourThirteenNamedSwf) {
    ASSERT_TRUE(CBehaviorTable::IsAvailable(eNAVIGATION_BEHAVIOR_SWF));
    std::unique_ptr<IBehavior> poMade(
        CBehaviorRegistration::GetFactory(eNAVIGATION_BEHAVIOR_SWF)(eNAVIGATION_BEHAVIOR_SWF, nullptr));
    EXPECT_NE(dynamic_cast<CSwf*>(poMade.get()), nullptr);
    EXPECT_EQ(poMade->GetID(), eNAVIGATION_BEHAVIOR_SWF);
    EXPECT_STREQ(poMade->GetName(), "SWF");
    EXPECT_EQ(poMade->GetRobotPose(), nullptr);  // members come with Initialize

    EXPECT_EQ(m_oBehavior.SetMopAttachment(true), 0);
    Command(Request_t{});
    Sensor(120, 340, 0);
    ASSERT_NE(m_oBehavior.GetData(), nullptr);
    for (int nWord : m_oBehavior.GetData()->anData)
        EXPECT_EQ(nWord, 0);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 120);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nYmm, 340);
}

TEST_F(SwfTest, SkipFlagOneCompletesOnTheCommandWithoutMotion) {
    struct Case {
        int nSkip;
        int nStatus;
        size_t nMotions;
    };
    for (const Case& c : {Case{1, eBEHAVIOR_STATUS_COMPLETE, 0}, Case{0, eBEHAVIOR_STATUS_RUNNING, 1},
                          Case{2, eBEHAVIOR_STATUS_RUNNING, 1}}) {
        SCOPED_TRACE(c.nSkip);
        Request_t stRequest;
        stRequest.nSkip = c.nSkip;
        EXPECT_EQ(Command(stRequest), c.nStatus);
        EXPECT_EQ(Motions().size(), c.nMotions);
    }
}

// Both directions: the command turns towards corner 0 from the command pose, the turn's end
// starts the line with the walls on the side of the direction.
TEST_F(SwfTest, CommandTurnsTowardsCornerZeroAndItsEndStartsTheLine) {
    struct Case {
        int nDirection;
        XYThetaInt32_t stPose;
        int nAngle;
    };
    const Case astCases[] = {
        {kCCW, {50, 400, 0}, -90},      // straight down
        {kCW, {1500, 50, 0}, 180},      // straight left
        {kCCW, {2950, 2950, 0}, -135},  // diagonal
        {kCW, {50, 50, 0}, 0},          // at the corner itself
        {kCCW, {1000, 2000, 0}, -115},  // -115.97 degrees, truncated towards zero
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nAngle);
        Request_t stRequest;
        stRequest.nDirection = c.nDirection;
        stRequest.stPose = c.stPose;
        stRequest.nSize = 2500;
        EXPECT_EQ(Command(stRequest), eBEHAVIOR_STATUS_RUNNING);
        ExpectRotation(OneMotion(), c.nAngle);
        // Until the turn reports its end, records only watch.
        Sensor(c.stPose.nXmm, c.stPose.nYmm, 0);
        EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_RUNNING), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(c.stPose.nXmm, c.stPose.nYmm, 0), eBEHAVIOR_STATUS_NONE);
        EXPECT_TRUE(Motions().empty());
        // The line starts from where the robot stands.
        const XYInt32_t stAt = {200, 300};
        ExpectLine(StartLine(stAt, 0), stAt, kCorner0, c.nDirection, 2500);
    }
}

TEST_F(SwfTest, DrivesRoundTheSectorAndCompletesAtTheFinalPoint) {
    Request_t stRequest;
    RunFirstLine(stRequest, -9000);
    EXPECT_EQ(EndLine({60, 60}), 0);  // towards corner 1
    ExpectLine(StartLine({60, 60}, 0), {60, 60}, kCorner1);
    EXPECT_EQ(EndLine({2940, 60}), 89);
    ExpectLine(StartLine({2940, 60}, 9000), {2940, 60}, kCorner2);
    EXPECT_EQ(EndLine({2940, 2940}), 179);
    ExpectLine(StartLine({2940, 2940}, 18000), {2940, 2940}, kCorner3);
    EXPECT_EQ(EndLine({60, 2940}), -90);  // corner 0 again
    ExpectLine(StartLine({60, 2940}, 27000), {60, 2940}, kCorner0);
    // Down the left edge to the final point: complete once within 200 mm of it.
    EXPECT_EQ(Sensor(50, 1500, 27000), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(50, 601, 27000), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor(50, 600, 27000), eBEHAVIOR_STATUS_COMPLETE);
    ExpectStop(OneMotion(), 40);
}

// Back within 200 mm of the final point after 800 mm, with 270 degrees turned or twice the
// sector size driven.
TEST_F(SwfTest, FinalPointNeedsALongEnoughRun) {
    struct Case {
        const char* pcName;
        int nSize;
        int nDistance;  // driven out and back along y
        int nOffset;    // y of the last record from the final point
        int nTurn;
        int nStatus;
    };
    const Case astCases[] = {
        {"800 mm and 270 degrees", 3000, 800, 200, 27000, eBEHAVIOR_STATUS_COMPLETE},
        {"799 mm", 3000, 799, 199, 27000, eBEHAVIOR_STATUS_RUNNING},
        {"269.99 degrees", 3000, 800, 0, 26999, eBEHAVIOR_STATUS_RUNNING},
        {"twice the sector size without a turn", 400, 800, 0, 0, eBEHAVIOR_STATUS_COMPLETE},
        {"just short of twice the sector size", 401, 800, 0, 0, eBEHAVIOR_STATUS_RUNNING},
        {"201 mm away", 3000, 801, 201, 27000, eBEHAVIOR_STATUS_RUNNING},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        Request_t stRequest;
        stRequest.astCorner[CSwf::FINAL_POINT] = {1500, 1500};
        stRequest.stPose = {1500, 1500, 0};
        stRequest.nSize = c.nSize;
        RunFirstLine(stRequest);
        const int nOut = (c.nDistance + c.nOffset) / 2;
        EXPECT_EQ(Sensor(1500, 1500 + nOut, c.nTurn), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(1500, 1500 + c.nOffset, c.nTurn), c.nStatus);
        if (c.nStatus == eBEHAVIOR_STATUS_COMPLETE)
            ExpectStop(OneMotion(), 40);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(SwfTest, IslandRoundingGivesUpWithoutAStopOfItsOwn) {
    struct Case {
        int nDirection;
        int nPeak;  // the farthest heading in the following direction
        int nSign;  // +1: turning back lowers the heading
    };
    for (const Case& c : {Case{kCCW, 50000, 1}, Case{kCW, -50000, -1}}) {
        SCOPED_TRACE(c.nDirection);
        Request_t stRequest;
        stRequest.nDirection = c.nDirection;
        stRequest.stPose = {1500, 1500, 0};
        RunFirstLine(stRequest);
        for (int nHeading = 0; nHeading != c.nPeak; nHeading += c.nSign * 10000)
            EXPECT_EQ(Sensor(1500, 1500, nHeading), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(1500, 1500, c.nPeak), eBEHAVIOR_STATUS_RUNNING);
        // 720 degrees back from the peak is not yet an island; one hundredth more is.
        EXPECT_EQ(Sensor(1500, 1500, c.nPeak - c.nSign * 72000), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(1500, 1500, c.nPeak - c.nSign * 72001), eBEHAVIOR_STATUS_EXCEPTION);
        EXPECT_TRUE(Motions().empty());
        // A new command forgets the peak.
        RunFirstLine(stRequest, c.nPeak - c.nSign * 72001);
        EXPECT_EQ(Sensor(1500, 1500, c.nPeak - c.nSign * 72001), eBEHAVIOR_STATUS_RUNNING);
    }
}

TEST_F(SwfTest, RotationWithoutReportStartsTheLineAfter601Records) {
    Request_t stRequest;
    stRequest.stPose = {1500, 1500, 0};
    // A turn left unfinished by an earlier command does not shorten the next one.
    Command(stRequest);
    Motions();
    for (int i = 0; i < 300; ++i)
        Sensor(1500, 1500, 0);
    Command(stRequest);
    ExpectRotation(OneMotion(), -135);
    for (int i = 1; i <= 600; ++i)
        ASSERT_EQ(Sensor(1500, 1500, 0), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor(1500, 1500, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectLine(OneMotion(), {1500, 1500}, kCorner0);

    // The same after the turn at a corner, which also stops first.
    EXPECT_EQ(EndLine({60, 60}), 0);
    for (int i = 1; i <= 600; ++i)
        ASSERT_EQ(Sensor(60, 60, 0), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_TRUE(Motions().empty());
    EXPECT_EQ(Sensor(60, 60, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectLine(OneMotion(), {60, 60}, kCorner1);
}

TEST_F(SwfTest, LineEndChoosesTheNextCorner) {
    struct Case {
        const char* pcName;
        XYInt32_t stAt;
        int nState;
        int nAngle;  // of the turn towards the chosen corner
    };
    const Case astCases[] = {
        {"near corner 0: corner 1", {60, 60}, eMOTION_STATE_COMPLETE, 0},
        {"near corner 2: corner 3", {2870, 2900}, eMOTION_STATE_EXCEPTION_OBSTACLE, 178},
        {"near corner 3: corner 0", {100, 3000}, eMOTION_STATE_EXCEPTION_MARGIN, -90},
        {"on the right edge: corner 2", {2960, 1500}, eMOTION_STATE_COMPLETE, 90},
        {"on the bottom edge: corner 1", {1500, 99}, eMOTION_STATE_TIMEOUT, -1},
        {"on the left and top edges: corner 0", {-100, 3100}, eMOTION_STATE_COMPLETE, -87},
        {"inside: the final point", {1500, 1500}, eMOTION_STATE_EXCEPTION_HEADING, -142},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        Request_t stRequest;
        stRequest.stPose = {1500, 1500, 0};
        RunFirstLine(stRequest);
        EXPECT_EQ(EndLine(c.stAt, c.nState), c.nAngle);
    }
}

// A line ending within 50 mm of the chosen corner goes on to the next index; beyond the final
// point there is none, which gives up.
TEST_F(SwfTest, LineEndingAtTheChosenCornerTakesTheNextOne) {
    Request_t stRequest;
    // A strip 60 mm high: near corner 3 is also at corner 0.
    stRequest.astCorner[2] = {2950, 110};
    stRequest.astCorner[3] = {50, 110};
    stRequest.astCorner[CSwf::FINAL_POINT] = {1500, 80};
    stRequest.stPose = {1500, 80, 0};
    RunFirstLine(stRequest);
    EXPECT_EQ(EndLine({50, 70}), 0);  // corner 1, not corner 0 straight below

    stRequest = Request_t{};
    stRequest.astCorner[CSwf::FINAL_POINT] = {1500, 1500};
    stRequest.stPose = {1500, 1500, 0};
    RunFirstLine(stRequest);
    EXPECT_EQ(Sensor(1530, 1540, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_EXCEPTION_OBSTACLE), eBEHAVIOR_STATUS_RUNNING);
    ExpectGiveUp(Sensor(1530, 1540, 0));
}

TEST_F(SwfTest, LinePassingItsEndGivesUp) {
    Request_t stRequest;
    stRequest.stPose = {1500, 1500, 0};
    RunFirstLine(stRequest);
    EXPECT_EQ(Report(eMOTION_LINE_FOLLOWING, eMOTION_STATE_LINE_END_PASSED), eBEHAVIOR_STATUS_RUNNING);
    ExpectGiveUp(Sensor(60, 60, 0));
    // Reports of other motions, or of a line not commanded, end nothing.
    RunFirstLine(stRequest);
    EXPECT_EQ(Report(eMOTION_BUMPING, eMOTION_STATE_LINE_END_PASSED), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(60, 60, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
}

// Leaving the box widened by its margins turns towards the corner ending the edge on that side
// and widens the margin to the robot plus 100 mm; a margin of 400 mm or more gives up.
TEST_F(SwfTest, LeavingTheSectorWidensItsMarginUntilTooFarOut) {
    struct Case {
        const char* pcName;
        XYInt32_t stStep;  // one mm further out on that side
        XYInt32_t stFirst;
        int nAngle;
    };
    const Case astCases[] = {
        {"left", {-1, 0}, {-60, 1500}, -85},
        {"right", {1, 0}, {3060, 1500}, 94},
        {"bottom", {0, -1}, {1500, -60}, 4},
        {"top", {0, 1}, {1500, 3060}, -175},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        Request_t stRequest;
        stRequest.stPose = {1500, 1500, 0};
        RunFirstLine(stRequest);
        // Just on the widened box: nothing.
        const XYInt32_t stEdge = {c.stFirst.nXmm - 10 * c.stStep.nXmm, c.stFirst.nYmm - 10 * c.stStep.nYmm};
        EXPECT_EQ(Sensor(stEdge), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        // 10 mm out: the margin becomes 210.
        EXPECT_EQ(Sensor(c.stFirst), eBEHAVIOR_STATUS_RUNNING);
        std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 2u);
        ExpectStop(vecMotions[0], 40);
        ExpectRotation(vecMotions[1], c.nAngle);
        // The stop's report keeps the records watching while the turn runs.
        EXPECT_EQ(Report(eMOTION_STOP, eMOTION_STATE_RUNNING), eBEHAVIOR_STATUS_RUNNING);
        const XYInt32_t stAt210 = {c.stFirst.nXmm + 100 * c.stStep.nXmm,
                                   c.stFirst.nYmm + 100 * c.stStep.nYmm};
        EXPECT_EQ(Sensor(stAt210), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
        // 1 mm beyond: 311.
        EXPECT_EQ(Sensor({stAt210.nXmm + c.stStep.nXmm, stAt210.nYmm + c.stStep.nYmm}),
                  eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Motions().size(), 2u);
        // 1 mm beyond that: 412, too far out.
        const XYInt32_t stFar = {stAt210.nXmm + 102 * c.stStep.nXmm, stAt210.nYmm + 102 * c.stStep.nYmm};
        ExpectGiveUp(Sensor(stFar));
    }
}

// The margins go back to 100 mm once the robot is 200 mm inside the box heading for another
// corner than at the last reset.
TEST_F(SwfTest, MarginsResetWellInsideTheSector) {
    Request_t stRequest;
    stRequest.stPose = {1500, 1500, 0};
    RunFirstLine(stRequest);
    EXPECT_EQ(Sensor(-60, 1500, 0), eBEHAVIOR_STATUS_RUNNING);  // left margin 210, corner 0
    EXPECT_EQ(Motions().size(), 2u);
    ExpectLine(StartLine({1500, 1500}, 0), {1500, 1500}, kCorner0);
    EXPECT_EQ(EndLine({1500, 1500}, eMOTION_STATE_EXCEPTION_OBSTACLE), -142);  // the final point
    EXPECT_EQ(Report(eMOTION_STOP, eMOTION_STATE_RUNNING), eBEHAVIOR_STATUS_RUNNING);
    // 199 mm inside: no reset, -60 is within the margin of 210.
    EXPECT_EQ(Sensor(249, 1500, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(-60, 1500, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // 200 mm inside: reset, -60 is out again.
    EXPECT_EQ(Sensor(250, 1500, 0), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Sensor(-60, 1500, 0), eBEHAVIOR_STATUS_RUNNING);
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 2u);
    ExpectRotation(vecMotions[1], -85);
}

// A line starting outside the box moves the corners on the sides the robot is beyond out to it;
// the final point stays.
TEST_F(SwfTest, LineStartOutsideMovesTheCornersOut) {
    struct Case {
        XYInt32_t stAt;
        XYInt32_t stTarget;
    };
    const Case astCases[] = {
        {{-100, 1500}, {-100, 50}}, {{1500, -100}, {50, -100}}, {{-100, -200}, {-100, -200}},
        {{3100, 1500}, {50, 50}},   {{1500, 1500}, {50, 50}},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.stAt.nXmm * 10000 + c.stAt.nYmm);
        Request_t stRequest;
        ASSERT_EQ(Command(stRequest), eBEHAVIOR_STATUS_RUNNING);
        Motions();
        ExpectLine(StartLine(c.stAt, 0), c.stAt, c.stTarget);
    }
    // Corner 0 moved left with the robot; the final point did not.
    Request_t stRequest;
    ASSERT_EQ(Command(stRequest), eBEHAVIOR_STATUS_RUNNING);
    Motions();
    StartLine({-100, 1500}, 0);
    EXPECT_EQ(EndLine({1500, 1500}), -142);
}

// A line to a corner the robot would reach a second time gives up: the heading has gone on past
// the corner's heading by more than 180 degrees. The final point shares corner 0's limit.
TEST_F(SwfTest, LineStartPastTheCornerHeadingGivesUp) {
    struct Case {
        int nDirection;
        XYInt32_t stLineEnd;  // chooses the next corner
        int nLimit;           // the last heading that still starts the line
    };
    const Case astCases[] = {
        {kCCW, {60, 60}, 9000 + 18000},         // corner 1
        {kCCW, {1500, 1500}, 36000 + 18000},    // final point
        {kCW, {60, 60}, -(9000 + 18000)},       // corner 1
        {kCW, {1500, 1500}, -(36000 + 18000)},  // final point
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nLimit);
        const int nSign = c.nLimit > 0 ? 1 : -1;
        for (int nHeading : {c.nLimit, c.nLimit + nSign}) {
            Request_t stRequest;
            stRequest.nDirection = c.nDirection;
            stRequest.stPose = {1500, 1500, 0};
            RunFirstLine(stRequest);
            EndLine(c.stLineEnd);
            EXPECT_EQ(Report(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
            const int nStatus = Sensor(c.stLineEnd.nXmm, c.stLineEnd.nYmm, nHeading);
            if (nHeading == c.nLimit) {
                EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING);
                EXPECT_EQ(OneMotion().nParam, eMOTION_LINE_FOLLOWING);
            } else {
                ExpectGiveUp(nStatus);
            }
        }
    }
}

TEST_F(SwfTest, ThreeTurnsOrEightSectorSizesGiveUp) {
    // Turning: 1080 degrees from the first record's heading either way.
    for (int nSign : {1, -1}) {
        SCOPED_TRACE(nSign);
        Request_t stRequest;
        stRequest.nDirection = nSign > 0 ? kCCW : kCW;
        stRequest.stPose = {1500, 1500, 0};
        RunFirstLine(stRequest, 500);
        for (int nTurn = 0; nTurn < 108000; nTurn += 20000)
            EXPECT_EQ(Sensor(1500, 1500, 500 + nSign * nTurn), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(1500, 1500, 500 + nSign * 108000), eBEHAVIOR_STATUS_RUNNING);
        ExpectGiveUp(Sensor(1500, 1500, 500 + nSign * 108001));
    }
    // Driving: more than 8 x 400 mm, back and forth inside the box.
    Request_t stRequest;
    stRequest.nSize = 400;
    stRequest.stPose = {1000, 1500, 0};
    RunFirstLine(stRequest);
    for (int x : {2000, 1000, 2000, 1800})
        EXPECT_EQ(Sensor(x, 1500, 0), eBEHAVIOR_STATUS_RUNNING);
    ExpectGiveUp(Sensor(1799, 1500, 0));
}

TEST_F(SwfTest, DockWatchEndsOnTheDockingSignal) {
    for (bool bDockWatch : {true, false}) {
        SCOPED_TRACE(bDockWatch);
        ResetDockingWindows();
        Request_t stRequest;
        stRequest.stPose = {1500, 1500, 0};
        stRequest.bDockWatch = bDockWatch;
        RunFirstLine(stRequest);
        int nAt = 0;
        for (int i = 1; i <= 30 && nAt == 0; ++i) {
            const int nStatus = Sensor(1500, 1500, 0, i <= 2 ? kNearBeam : 0);
            if (nStatus == eBEHAVIOR_STATUS_DOCKDETECTED)
                nAt = i;
            else
                EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << i;
        }
        // The windows count the line's first record too.
        EXPECT_EQ(nAt, bDockWatch ? 19 : 0);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(SwfTest, OtherMessagesKeepItRunning) {
    Request_t stRequest;
    stRequest.stPose = {1500, 1500, 0};
    RunFirstLine(stRequest);
    PublishDasEvent(0x1000000, 0x1000000);
    EXPECT_EQ(Deliver(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(nullptr), eBEHAVIOR_STATUS_RUNNING);
    // A sensor frame too short for a record changes nothing.
    const SensorData_t stSensor = Record(-900, 1500, 0, 0);
    CLocalMessage oShort(eDASSERVICE_PUBLISH_SENSORDATA, 0, &stSensor, 40);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oShort.Get()), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, 1500);
    EXPECT_TRUE(Motions().empty());
}

// A command without its dock-watch byte reads it as off.
TEST_F(SwfTest, ShortCommandReadsZerosBeyondItsEnd) {
    NavigationSectorWallFollowingData_t stData = {};
    stData.stSector = kSector;
    stData.nSectorSize = kSize;
    const XYInt32_t astCorner[] = {kCorner0, kCorner1, kCorner2, kCorner3, kFinal};
    std::copy(std::begin(astCorner), std::end(astCorner), stData.astCorner);
    stData.stPose = {1500, 1500, 0};
    stData.bDockWatch = 1;
    CLocalMessage oCommand(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, eNAVIGATION_BEHAVIOR_SWF, &stData, 80);
    EXPECT_EQ(m_oBehavior.OnMessageHandler(oCommand.Get()), eBEHAVIOR_STATUS_RUNNING);
    ExpectRotation(OneMotion(), -135);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Sensor(1500, 1500, 0, kNearBeam), eBEHAVIOR_STATUS_RUNNING);
}

TEST_F(SwfTest, GeometryHelpers) {
    const XYThetaInt32_t p = {100, -200, 0};
    EXPECT_TRUE(CSwf::CheckVicinity(&p, &p, 0));
    const XYThetaInt32_t q = {300, 0, 9000};
    EXPECT_TRUE(CSwf::CheckVicinity(&p, &q, 200));
    EXPECT_FALSE(CSwf::CheckVicinity(&p, &q, 199));
    const XYThetaInt32_t stFar = {INT32_MIN, INT32_MIN, 0};
    const XYThetaInt32_t stFar2 = {INT32_MAX, INT32_MAX, 0};
    EXPECT_FALSE(CSwf::CheckVicinity(&stFar, &stFar2, INT32_MAX));
    EXPECT_EQ(CSwf::GetAccumulatedDistance(p, q), 282);  // 282.84
    EXPECT_EQ(CSwf::GetAccumulatedDistance(stFar, stFar2), INT32_MAX);
    const XYInt32_t a = {0, 0};
    const XYInt32_t b = {-100, -100};
    EXPECT_EQ(CSwf::GetRotationAbsoluteAngle(&b, &a), -13500);
    const XYInt32_t c = {100, 173};
    EXPECT_EQ(CSwf::GetRotationAbsoluteAngle(&c, &a), 5997);  // 59.97 degrees
}

// Each start clears the corner drawing; each line start draws its target corner.
class SwfDrawingTest : public SwfTest {
protected:
    void SetUp() override {
        m_oService.SetParameterList(&m_oParameters);
        ASSERT_TRUE(m_oService.Open("/Navi", 1 << 18));
        SwfTest::SetUp();
    }
    void TearDown() override {
        SwfTest::TearDown();
        tl_poService = nullptr;
    }
    static std::vector<test_support::DebugRecord_t> Drawings() {
        return test_support::ReadDebugRecords("/Navi", "MB");
    }
    static std::vector<uint8_t> Point(XYInt32_t at) {
        return BytesOf(CMbDrawPoint(&at, 1, CSwf::DRAWING_ID, 50, 255, 20, 147));
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
};

TEST_F(SwfDrawingTest, ClearsAtStartAndDrawsEachTargetCorner) {
    Request_t stRequest;
    stRequest.stPose = {1500, 1500, 0};
    Command(stRequest);
    Motions();
    std::vector<test_support::DebugRecord_t> vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), 1u);
    EXPECT_EQ(vecRecords[0].strTag, "MBCLEAROBJ");
    EXPECT_EQ(vecRecords[0].vecPayload, CRecordBytes().I32(CSwf::DRAWING_ID).Get());

    StartLine({1500, 1500}, 0);
    EndLine({60, 60});
    StartLine({60, 60}, 0);
    vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), 2u);
    EXPECT_EQ(vecRecords[0].strTag, "MBDRAWOBJ");
    EXPECT_EQ(vecRecords[0].vecPayload, Point(kCorner0));
    EXPECT_EQ(vecRecords[1].vecPayload, Point(kCorner1));

    // A skipped command draws nothing; the sector rectangle has its own colours.
    stRequest.nSkip = 1;
    Command(stRequest);
    EXPECT_TRUE(Drawings().empty());
    CSwf::DrawSectorRect(kSector);
    vecRecords = Drawings();
    ASSERT_EQ(vecRecords.size(), 1u);
    EXPECT_EQ(vecRecords[0].vecPayload, BytesOf(CMbDrawRect(kSector, CSwf::DRAWING_ID, 10, 1, 255, 55, 0)));
}

// Through the behaviour manager: the ending statuses reach the planner on "ResponseBehavior".
class SwfInManagerTest : public CBehaviorManagerFixture {
protected:
    void Deliver() {
        DeliverToNavi([this](AServiceMessage* message) {
            EXPECT_EQ(m_poManager->OnMessageHandler(message, m_astHoming), 0);
        });
    }
    void ExpectEnded(int status) {
        std::vector<Frame_t> vecResponses = Responses();
        ASSERT_EQ(vecResponses.size(), 1u);
        EXPECT_EQ(vecResponses[0].Word(0), eNAVIGATION_BEHAVIOR_SWF);
        EXPECT_EQ(vecResponses[0].Word(4), status);
        EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_STOP);
    }
};

TEST_F(SwfInManagerTest, SkippedRunCompletesAndFailedLineEndsWithException) {
    Request_t stRequest;
    stRequest.nSkip = 1;
    ASSERT_EQ(SendCommand(stRequest), 0);
    Deliver();
    ExpectEnded(eBEHAVIOR_STATUS_COMPLETE);
    ASSERT_EQ(Motions().size(), 1u);  // the manager's stop

    stRequest.nSkip = 0;
    stRequest.stPose = {1500, 1500, 0};
    ASSERT_EQ(SendCommand(stRequest), 0);
    Deliver();
    EXPECT_EQ(m_poManager->GetActivatedBehaviorID(), eNAVIGATION_BEHAVIOR_SWF);
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectRotation(vecMotions[0], -135);
    PublishMotionState(eMOTION_ABS_ROTATE, eMOTION_STATE_COMPLETE);
    PublishSensor(Record(1500, 1500, 0, 0));
    Deliver();
    vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    ExpectLine(vecMotions[0], {1500, 1500}, kCorner0);
    EXPECT_TRUE(Responses().empty());

    PublishMotionState(eMOTION_LINE_FOLLOWING, eMOTION_STATE_LINE_END_PASSED);
    PublishSensor(Record(1500, 1400, 0, 0));
    Deliver();
    ExpectEnded(eBEHAVIOR_STATUS_EXCEPTION);
    // The behaviour's stop, then the manager's.
    vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 2u);
    ExpectStop(vecMotions[0], 300);
    ExpectStop(vecMotions[1], 300);
}

}  // namespace
