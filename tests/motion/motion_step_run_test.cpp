// One control step per "Sensor" packet with the whole program running: a minute of the
// simulated robot in a furnished room, driven by "/Tester"'s bounce drive through "/Motion"
// (MoveByVelocity commands), in lockstep so that only "/Motion" holds the next packet back.
// Prints the time from each packet to its wheel command as figures; times are not asserted.
#include <gtest/gtest.h>

#include <cstdio>

#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

TEST(MotionStepRun, EveryPacketGetsOneWheelCommand) {
    const MotionRunSetup_t setup = {"step", SIM_ROOMS_DIR "/r1_lshape.room", "motion", 60.0, false};
    CMotionRun run(setup);
    CSimRunRecord record;
    std::string error;
    ASSERT_TRUE(run.Start(&error) && run.Finish(&record, &error)) << error;
    EXPECT_EQ(record.SummaryText("end_reason"), "time limit");
    EXPECT_EQ(record.LastTick(), 2999);
    MOTIONCHECK_OneCommandPerPacket(record);
    // The drive moved the robot about, so the steps did more than stand still.
    EXPECT_GT(record.Summary("coverage_body"), 0.0);

    std::printf(
        "/Motion, time from a packet to its wheel command over 60 simulated s (lockstep, r1_lshape, "
        "%.2f s of wall time): p50 %.3f ms, p99 %.3f ms, max %.3f ms; %d commands for %d packets, "
        "%d not answered before the next\n",
        record.Summary("wall_seconds"), record.Summary("latency_p50_ms"), record.Summary("latency_p99_ms"),
        record.Summary("latency_max_ms"), static_cast<int>(record.Commands().size()),
        record.LastTick() - record.MotionSubscribedTick(), static_cast<int>(record.Summary("missed_ticks")));
}

}  // namespace
