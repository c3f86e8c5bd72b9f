// Goal-directed motions, "/Motion" under cleanerd against the simulated robot in a long empty
// lane, one after the other with a still pause between them: a relative rotation of +90 degrees,
// one back, a move to an absolute point 2 m ahead and line following along a 4 m lane. The
// simulator's true pose is the measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/open_lane.room";
constexpr int kMotionLimit = 2000;  // packets: 40 s of robot time for any one motion
constexpr int kStill = 40;          // packets of rest after each motion
constexpr int kMoveMm = 2000;
constexpr int kLaneMm = 4000;

// Where the script sent the robot, in the map frame of the packets.
struct Goals_t {
    int nStartX = 0;
    int nStartY = 0;
    int nMoveX = 0;
    int nMoveY = 0;
    int nLineStartX = 0;
    int nLineEndX = 0;
    int nLineY = 0;
};

Goals_t g_stGoals;

// Waits for a report of (motion, state) after the `seen` reports that came before the command,
// then for the pause.
bool Await(CMotionRun& run, size_t seen, int motion, int state, std::string* error, const char* what) {
    for (int read = 0; read < kMotionLimit; ++read) {
        const std::vector<std::pair<int, int>>& states = run.MotionStates();
        for (size_t i = seen; i < states.size(); ++i) {
            if (states[i] == std::make_pair(motion, state))
                return run.Packets(kStill);
        }
        if (!run.Packets(1))
            break;
    }
    *error = std::string("/Motion did not report the end of ") + what;
    return false;
}

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"goal", kRoom}, [](CMotionRun& run, std::string* error) {
            if (!run.Packets(kStill))
                return false;
            g_stGoals.nStartX = run.LastPacket().m_nPoseXmm;
            g_stGoals.nStartY = run.LastPacket().m_nPoseYmm;
            run.Motion().RotateToRelativeAngle(90, 60, 0, eAVOIDANCEMODE_STOP, 0);
            if (!Await(run, run.MotionStates().size(), eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE, error,
                       "the +90 turn"))
                return false;
            run.Motion().RotateToRelativeAngle(-90, 60, 0, eAVOIDANCEMODE_STOP, 0);
            if (!Await(run, run.MotionStates().size(), eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE, error,
                       "the -90 turn"))
                return false;
            g_stGoals.nMoveX = run.LastPacket().m_nPoseXmm + kMoveMm;
            g_stGoals.nMoveY = run.LastPacket().m_nPoseYmm;
            run.Motion().MoveToAbsolutePose(g_stGoals.nMoveX, g_stGoals.nMoveY, 300, 60, eAVOIDANCEMODE_STOP,
                                            0, 0, 0, false, 1, false);
            if (!Await(run, run.MotionStates().size(), eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE, error,
                       "the absolute move"))
                return false;
            g_stGoals.nLineStartX = run.LastPacket().m_nPoseXmm;
            g_stGoals.nLineEndX = g_stGoals.nLineStartX + kLaneMm;
            g_stGoals.nLineY = g_stGoals.nMoveY;
            run.Motion().FollowLine(g_stGoals.nLineStartX, g_stGoals.nLineY, g_stGoals.nLineEndX,
                                    g_stGoals.nLineY, 200, 200, 300, eAVOIDANCEMODE_STOP, 0, 0, 90, false, 1,
                                    false);
            return Await(run, run.MotionStates().size(), eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE,
                         error, "line following");
        });
    return result;
}

// The stretches of the trace where the robot was commanded to stand still for at least
// `minLength` ticks: the pauses between the motions of the script.
struct Stretch_t {
    size_t nFirst;
    size_t nLast;
};

std::vector<Stretch_t> StillStretches(const CSimRunRecord& record, size_t minLength) {
    std::vector<Stretch_t> stretches;
    const std::vector<SimTraceTick_t>& trace = record.Trace();
    size_t first = 0;
    for (size_t i = 0; i <= trace.size(); ++i) {
        const bool still = i < trace.size() && trace[i].nV == 0 && trace[i].nW == 0;
        if (still)
            continue;
        if (i - first >= minLength)
            stretches.push_back({first, i - 1});
        first = i + 1;
    }
    return stretches;
}

double Wrap180(double degrees) {
    return std::remainder(degrees, 360.0);
}

class MotionGoalRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Outcome().bOk) << Outcome().strError;
        m_vecStill = StillStretches(Record(), kStill / 2);
        // Before the first motion and after each of the four.
        ASSERT_EQ(m_vecStill.size(), 5u) << "the trace does not show four motions between pauses";
    }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
    const SimTraceTick_t& EndOfPause(size_t pause) const { return Record().Trace()[m_vecStill[pause].nLast]; }
    // The packets' map frame starts at the robot's start pose, heading 0 in this room.
    double TrueX(double mapX) const { return mapX - g_stGoals.nStartX + Record().Trace().front().dX; }
    double TrueY(double mapY) const { return mapY - g_stGoals.nStartY + Record().Trace().front().dY; }
    std::vector<Stretch_t> m_vecStill;
};

TEST_F(MotionGoalRun, EachMotionReportsItsCompletion) {
    const std::vector<std::pair<int, int>> expected = {{eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE},
                                                       {eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE},
                                                       {eMOTION_ABS_MOVE, eMOTION_STATE_COMPLETE},
                                                       {eMOTION_LINE_FOLLOWING, eMOTION_STATE_COMPLETE}};
    std::vector<std::pair<int, int>> ends;
    for (const auto& report : Outcome().vecStates) {
        if (report.second >= eMOTION_STATE_COMPLETE)
            ends.push_back(report);
    }
    EXPECT_EQ(ends, expected);
}

TEST_F(MotionGoalRun, RelativeRotationsTurnByTheirAngleWithinOneAndAHalfDegrees) {
    const double first = Wrap180(EndOfPause(1).dTheta - EndOfPause(0).dTheta);
    const double second = Wrap180(EndOfPause(2).dTheta - EndOfPause(1).dTheta);
    std::printf("true turns: %+.2f and %+.2f degrees\n", first, second);
    EXPECT_NEAR(first, 90.0, 1.5);
    EXPECT_NEAR(second, -90.0, 1.5);
}

TEST_F(MotionGoalRun, AbsoluteMoveEndsWithin20mmOfItsGoal) {
    const SimTraceTick_t& end = EndOfPause(3);
    const double goalX = TrueX(g_stGoals.nMoveX);
    const double goalY = TrueY(g_stGoals.nMoveY);
    const double error = std::hypot(end.dX - goalX, end.dY - goalY);
    std::printf("move ended at (%.1f, %.1f), %.1f mm from (%.1f, %.1f)\n", end.dX, end.dY, error, goalX,
                goalY);
    EXPECT_LT(error, 20.0);
}

TEST_F(MotionGoalRun, LineFollowingKeepsItsLateralErrorBelow30mmRms) {
    const std::vector<SimTraceTick_t>& trace = Record().Trace();
    double sum = 0.0;
    double worst = 0.0;
    size_t count = 0;
    for (size_t i = m_vecStill[3].nLast + 1; i < m_vecStill[4].nFirst; ++i) {
        if (trace[i].dX < TrueX(g_stGoals.nLineStartX) || trace[i].dX > TrueX(g_stGoals.nLineEndX))
            continue;
        const double error = trace[i].dY - TrueY(g_stGoals.nLineY);
        sum += error * error;
        worst = std::max(worst, std::fabs(error));
        ++count;
    }
    ASSERT_GT(count, 100u) << "the robot did not drive along the lane";
    const double rms = std::sqrt(sum / static_cast<double>(count));
    const SimTraceTick_t& end = EndOfPause(4);
    std::printf("lateral error %.1f mm RMS, %.1f mm at most; ended at x %.1f (line end %.1f)\n", rms, worst,
                end.dX, TrueX(g_stGoals.nLineEndX));
    EXPECT_LT(rms, 30.0);
    EXPECT_NEAR(end.dX, TrueX(g_stGoals.nLineEndX), 100.0)
        << "the line following did not end at the end of the line";
}

TEST_F(MotionGoalRun, NothingTouched) {
    EXPECT_EQ(Record().Summary("collisions"), 0.0);
    EXPECT_EQ(Record().Summary("bumps"), 0.0);
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
