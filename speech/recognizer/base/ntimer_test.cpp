/*
 * Checks that NTimer refuses a reading before start, and that a stopped timer gives the same wall
 * time when read later or stopped again.
 */
#include "base/ntimer.h"

#include <gtest/gtest.h>

#include "base/nerror_test_util.h"

TEST(NTimerTest, RefusesElapsedBeforeStart) {
    const NTimer timer;
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(ThrownText([&] { timer.elapsed(eNTIMER_WALL); }),
              "NTimer::elapsed(): timer not started, cannot call elapsed");
}

TEST(NTimerTest, AStoppedTimerKeepsItsInterval) {
    NTimer timer;
    timer.start();
    EXPECT_TRUE(timer.running());
    // volatile keeps the compiler from dropping the loops, whose result is otherwise unused.
    volatile double fSink = 0;
    for (int i = 0; i < 200000; ++i)
        fSink = fSink + i;
    timer.stop();
    EXPECT_FALSE(timer.running());
    const double fWall = timer.elapsed(eNTIMER_WALL);
    EXPECT_GE(fWall, 0.0);
    // Time passes while the timer is stopped, so an equal reading shows that elapsed uses the
    // stored stop.
    for (int i = 0; i < 200000; ++i)
        fSink = fSink + i;
    EXPECT_EQ(timer.elapsed(eNTIMER_WALL), fWall);
    EXPECT_EQ(timer.elapsed(static_cast<NTimerType>(9)), fWall);
    for (NTimerType type :
         {eNTIMER_USER, eNTIMER_SYSTEM, eNTIMER_USER_WITH_CHILDREN, eNTIMER_SYSTEM_WITH_CHILDREN})
        EXPECT_GE(timer.elapsed(type), 0.0);
    timer.stop();
    EXPECT_EQ(timer.elapsed(eNTIMER_WALL), fWall);
}
