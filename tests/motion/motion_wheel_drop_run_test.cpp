// Wheel drops injected through "/DAS" during a relative move keeping obstacles on the right,
// "/Motion" under cleanerd against the simulated robot in a long empty lane. The first drop
// lasts a second: the wheel-drop motion rocks the robot, and once the wheel is back it backs off
// for a bounded distance, turns away and drives off, reporting its completion. The second drop
// stays: the three rocking phases run out and the motion fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/das_records.h"
#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"
#include "service/sim_das_request.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/open_lane.room";
constexpr uint32_t kLeftDropped = 0x1000000;
constexpr uint32_t kLeftBack = 0x2000000;
constexpr int kDroppedPackets = 50;  // longer than the wheel-drop motion's back-off count
constexpr int kMotionLimit = 1500;   // 30 s of robot time; the three rocking phases take 12 s

bool Inject(uint32_t bits, std::string* error) {
    CSimDasRequest das("/Probe");
    if (das.Inject(eDASEVENT_BUMPER, bits) < 0) {
        *error = "the wheel-drop event could not be injected";
        return false;
    }
    return true;
}

bool Await(CMotionRun& run, size_t seen, int motion, int state, std::string* error, const char* what) {
    if (run.AwaitMotionState(motion, state, kMotionLimit, seen))
        return true;
    *error = std::string("/Motion did not report ") + what;
    return false;
}

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"wheel_drop", kRoom}, [](CMotionRun& run, std::string* error) {
            if (!run.Packets(20))
                return false;
            run.Motion().MoveToRelativePose(6000, 0, 200, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false);
            if (!run.Packets(50))
                return false;
            size_t seen = run.MotionStates().size();
            if (!Inject(kLeftDropped, error) || !run.Packets(kDroppedPackets))
                return false;
            if (!Inject(kLeftBack, error) ||
                !Await(run, seen, eMOTION_WHEEL_DROP, eMOTION_STATE_EMERGENCYMOTION_COMPLETE, error,
                       "the end of the wheel-drop motion"))
                return false;
            if (!run.Packets(100))
                return false;
            seen = run.MotionStates().size();
            return Inject(kLeftDropped, error) &&
                   Await(run, seen, eMOTION_WHEEL_DROP, eMOTION_STATE_EMERGENCYMOTION_FAIL, error,
                         "the failure of the wheel-drop motion") &&
                   run.Packets(50);
        });
    return result;
}

class MotionWheelDropRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
};

TEST_F(MotionWheelDropRun, RecoversOnceThenFails) {
    const std::vector<std::pair<int, int>>& states = Outcome().vecStates;
    for (const auto& report : states)
        std::printf("(%d, %d) ", report.first, report.second);
    std::printf("\n");
    const auto complete =
        std::find(states.begin(), states.end(),
                  std::make_pair(int(eMOTION_WHEEL_DROP), int(eMOTION_STATE_EMERGENCYMOTION_COMPLETE)));
    ASSERT_NE(complete, states.end());
    EXPECT_NE(std::find(complete, states.end(),
                        std::make_pair(int(eMOTION_WHEEL_DROP), int(eMOTION_STATE_EMERGENCYMOTION_FAIL))),
              states.end());
}

TEST_F(MotionWheelDropRun, RocksThenBacksOffABoundedWayThenTurnsAway) {
    // The wheel commands of the first drop: turns on the spot (rocking), then backwards without
    // turning for a short way, then a left turn on the spot (mode 2).
    const CSimRunRecord& record = Record();
    const std::vector<int> v = record.CommandedV();
    const std::vector<int> w = record.CommandedW();
    size_t rock = 0;
    while (rock < w.size() && w[rock] == 0)
        ++rock;
    ASSERT_LT(rock, w.size()) << "the robot never rocked";
    size_t back = rock;
    while (back < v.size() && v[back] >= 0)
        ++back;
    ASSERT_LT(back, v.size()) << "the robot never backed off";
    size_t turn = back;
    while (turn < w.size() && w[turn] <= 0)
        ++turn;
    ASSERT_LT(turn, w.size()) << "the robot never turned away";
    const SimTraceTick_t* from = record.AnsweredRow(back);
    const SimTraceTick_t* to = record.AnsweredRow(turn);
    ASSERT_TRUE(from != nullptr && to != nullptr);
    const double backed = std::hypot(to->dX - from->dX, to->dY - from->dY);
    std::printf("rocking from command %zu, back-off from %zu, turn from %zu; backed %.0f mm\n", rock, back,
                turn, backed);
    EXPECT_GT(backed, 20.0);
    // 31 steps at 150 mm/s at most.
    EXPECT_LT(backed, 150.0);
}

TEST_F(MotionWheelDropRun, NothingTouched) {
    EXPECT_EQ(Record().Summary("collisions"), 0.0);
    EXPECT_EQ(Record().Summary("falls"), 0.0);
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
