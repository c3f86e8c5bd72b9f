/*
 * Checks the host layer's clock: reading and setting the date, sharing a set date between
 * processes, computing deadlines and scaling time. Readings are turned into microseconds and
 * compared with the machine's clocks within a tolerance, since two reads never happen at the same
 * instant. The fixture deletes the offset file around its tests, so a date set in one does not
 * reach the next. Cases that need other environment variables sit in DISABLED_ tests, which a
 * parent test starts in a child process through RunTestInChild; a plain run skips them because
 * they rely on the variables the parent passes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "osal/debug.h"
#include "osal/host.h"
#include "osal/osal_test_util.h"
#include "osal/task.h"

namespace {

long long Us(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

long long RobotUs() {
    struct timeval now;
    EXPECT_EQ(0, HOST_GetTimeOfDay(&now));
    return now.tv_sec * 1000000LL + now.tv_usec;
}

std::string OffsetFile() {
    return OnHost("/usr/tmp/.clock_offset");
}

// Each test starts and ends on the machine's date.
class HostClock : public ::testing::Test {
protected:
    // Removing a file that is not there just fails, so the result is ignored.
    void SetUp() override { std::remove(OffsetFile().c_str()); }
    void TearDown() override { std::remove(OffsetFile().c_str()); }
};

constexpr long long kSecond = 1000000;
constexpr time_t k2030 = 1893456000;  // 2030-01-01 00:00:00 UTC
constexpr time_t k2031 = 1924992000;

TEST_F(HostClock, FollowsTheMachineUntilADateIsSet) {
    EXPECT_NEAR(Us(CLOCK_REALTIME), RobotUs(), kSecond);
    DEBG_TIMEDATE_T value;
    DEBG_TimeDate(&value);
    EXPECT_NEAR(RobotUs(), value.nSeconds * kSecond + value.nMicroSeconds, kSecond);
    EXPECT_EQ(-1, HOST_GetTimeOfDay(nullptr));
    EXPECT_EQ(-1, HOST_SetTimeOfDay(nullptr));
}

// A date set by one process is seen by the others of the run; the machine's clock never moves.
TEST_F(HostClock, DateSetIsSharedAndTheMachineClockIsUntouched) {
    const struct timeval date2030 = {k2030, 250000};
    ASSERT_EQ(0, HOST_SetTimeOfDay(&date2030));
    EXPECT_NEAR(k2030 * kSecond + 250000, RobotUs(), kSecond);
    // Two days' worth of doubt is not needed: the machine's clock must read earlier than
    // 2029-12-31, one day (86400 s) before the date just set.
    EXPECT_LT(Us(CLOCK_REALTIME), (k2030 - 86400) * kSecond);

    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // Empties the stdio buffers before the fork, so the child does not inherit unwritten output
    // that could appear twice.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Read before the child sets its own date, so the pipe carries the parent's 2030 and not
        // 2031.
        const long long seen = RobotUs();
        const struct timeval date2031 = {k2031, 0};
        const int result = HOST_SetTimeOfDay(&date2031);
        // _exit skips the exit handlers and stream flushing the child inherited; code 0 means both
        // the write and the date change succeeded.
        _exit(write(fds[1], &seen, sizeof(seen)) == sizeof(seen) && result == 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // With the parent's write end closed, a child that dies before writing gives end of file
    // instead of a read that blocks forever.
    close(fds[1]);
    long long seenByChild = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof(seenByChild)), read(fds[0], &seenByChild, sizeof(seenByChild)));
    close(fds[0]);
    int status = -1;
    // The child exits after setting 2031, so waiting for it here puts that change before the
    // parent's next reading.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, status);

    EXPECT_NEAR(k2030 * kSecond, seenByChild, 5 * kSecond);
    EXPECT_NEAR(k2031 * kSecond, RobotUs(), 5 * kSecond) << "the child's date reaches the parent";
    EXPECT_LT(Us(CLOCK_REALTIME), (k2030 - 86400) * kSecond);

    // Two dates set within the same instant are both seen.
    for (time_t date : {k2030, k2031, k2030}) {
        // The third date goes back from 2031 to 2030, so a step backwards must take effect as
        // well.
        const struct timeval when = {date, 0};
        ASSERT_EQ(0, HOST_SetTimeOfDay(&when));
        EXPECT_NEAR(date * kSecond, RobotUs(), kSecond);
    }
}

TEST_F(HostClock, OriginIsExportedForTheRestOfTheRun) {
    const char* pcOrigin = std::getenv("CLEANER_TIME_ORIGIN");
    ASSERT_NE(nullptr, pcOrigin);
    long long wall = 0;
    long long monotonic = 0;
    ASSERT_EQ(2, sscanf(pcOrigin, "%lld:%lld", &wall, &monotonic));
    EXPECT_LE(monotonic, Us(CLOCK_MONOTONIC));
    // The difference of the two clocks stays the same as time passes, so the age of the origin
    // cancels out: from origin 5000:1000, a monotonic 3000 gives a robot time of 7000, and both
    // differences are 4000.
    EXPECT_NEAR(wall - monotonic, RobotUs() - Us(CLOCK_MONOTONIC), kSecond);

    // A process started with an origin counts from it.
    const std::string origin = "1000000000000000:" + std::to_string(Us(CLOCK_MONOTONIC));
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostClockChild.DISABLED_CountsFromItsOrigin",
                                           {{"CLEANER_TIME_ORIGIN", origin.c_str()}})));
}

TEST(HostClockChild, DISABLED_CountsFromItsOrigin) {
    // The origin's wall part is 1000000000000000 us, which is 1000000000 s; the minute of
    // tolerance covers starting the child.
    EXPECT_NEAR(1000000000 * kSecond, RobotUs(), 60 * kSecond);
    // 17 characters are the 16 digits and the colon. The child must keep the origin it was given
    // and not export a new one.
    EXPECT_EQ(std::string(std::getenv("CLEANER_TIME_ORIGIN")).substr(0, 17), "1000000000000000:");
}

TEST_F(HostClock, DeadlinesFromNow) {
    struct timespec deadline;
    const long long before = Us(CLOCK_MONOTONIC);
    HOST_MonotonicDeadline(250, &deadline);
    const long long monotonic = deadline.tv_sec * kSecond + deadline.tv_nsec / 1000;
    // The clock is read before and after the call, which brackets the moment the deadline was
    // computed; the extra 1000 us above allows for rounding to whole microseconds.
    EXPECT_GE(monotonic, before + 250000);
    EXPECT_LT(monotonic, Us(CLOCK_MONOTONIC) + 250000 + 1000);

    const long long wallBefore = Us(CLOCK_REALTIME);
    HOST_RealtimeDeadline(1500, &deadline);
    const long long wall = deadline.tv_sec * kSecond + deadline.tv_nsec / 1000;
    EXPECT_GE(wall, wallBefore + 1500000);
    EXPECT_LT(wall, Us(CLOCK_REALTIME) + 1500000 + 1000);
    // The nanoseconds must carry into the seconds: at 0.7 s past a second, 1500 ms more gives 2 s
    // and 200000000 ns. Timed waits reject a tv_nsec of 1000000000 or more.
    EXPECT_LT(deadline.tv_nsec, 1000000000L);
}

TEST_F(HostClock, TimeScaleSpeedsUpDelaysAndTheClock) {
    EXPECT_DOUBLE_EQ(1.0, HOST_GetTimeScale());
    EXPECT_EQ(500000, HOST_ScaleDelayUs(500000));
    EXPECT_TRUE(
        ChildPassed(RunTestInChild("HostClockChild.DISABLED_ScaledTen", {{"CLEANER_TIME_SCALE", "10"}})));
}

TEST(HostClockChild, DISABLED_ScaledTen) {
    EXPECT_DOUBLE_EQ(10.0, HOST_GetTimeScale());
    // A tenth of 1 us would round to nothing, but a delay that is not zero stays at least 1; zero
    // itself stays zero.
    EXPECT_EQ(1, HOST_ScaleDelayUs(1));
    EXPECT_EQ(0, HOST_ScaleDelayUs(0));
    EXPECT_EQ(50000, HOST_ScaleDelayUs(500000));

    // The robot interval is bracketed by an inner and an outer real one, so a preemption between
    // two clock reads on a loaded machine cannot make the comparison fail.
    const long long outerStart = Us(CLOCK_MONOTONIC);
    const long long robotStart = RobotUs();
    const long long innerStart = Us(CLOCK_MONOTONIC);
    EXPECT_EQ(0, TASK_Delay(500, 0));
    const long long innerEnd = Us(CLOCK_MONOTONIC);
    const long long robot = RobotUs() - robotStart;
    const long long outerEnd = Us(CLOCK_MONOTONIC);
    const long long real = innerEnd - innerStart;
    // At scale ten the delay lasts about 50000 us. The limit leaves room for a loaded machine yet
    // stays below the 500000 us of an unscaled delay.
    EXPECT_LT(real, 400000) << "500 robot ms took " << real << " us";
    EXPECT_GE(robot, 499000) << "the robot's clock runs ten times as fast";
    // The inner real interval lies within the robot one, so ten times its length is a lower bound:
    // 50000 us real asks for at least 499000 us of robot time.
    EXPECT_GE(robot, real * 10 - 1000);
    EXPECT_LE(robot, (outerEnd - outerStart) * 10 + 1000);

    struct timespec deadline;
    HOST_MonotonicDeadline(1000, &deadline);
    // 1000 robot ms are 100000 us on the monotonic clock, which itself is not scaled.
    EXPECT_NEAR(Us(CLOCK_MONOTONIC) + 100000, deadline.tv_sec * kSecond + deadline.tv_nsec / 1000, 20000);
}

TEST_F(HostClock, BadTimeScaleFallsBackToOne) {
    // Covers text, zero, a negative number, trailing characters, infinity and an empty value, each
    // in a child of its own.
    for (const char* pcScale : {"abc", "0", "-3", "2x", "inf", ""}) {
        EXPECT_TRUE(ChildPassed(
            RunTestInChild("HostClockChild.DISABLED_ScaleIsOne", {{"CLEANER_TIME_SCALE", pcScale}})))
            << pcScale;
    }
}

TEST(HostClockChild, DISABLED_ScaleIsOne) {
    const std::string text = std::getenv("CLEANER_TIME_SCALE");
    // The level is set and the capture started before the scale is read, so the warning lands in
    // the captured output.
    DEBG_SetLevel(eDEBG_WARN);
    ::testing::internal::CaptureStdout();
    EXPECT_DOUBLE_EQ(1.0, HOST_GetTimeScale());
    fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // An empty value falls back to one without a message, while "2x" must be quoted in the
    // warning.
    EXPECT_EQ(text.empty() ? "" : "CLEANER_TIME_SCALE=\"" + text + "\" is not a positive number: using 1\n",
              output);
}

}  // namespace
