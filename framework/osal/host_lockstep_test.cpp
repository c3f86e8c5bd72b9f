#include "osal/host_lockstep.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "osal/host.h"
#include "osal/osal_test_util.h"
#include "osal/task.h"

namespace {

// The run's counting object, as scripts/run-sim.sh makes it before any process starts; the
// counting itself runs in a fresh process, which maps the object on its first call.
class HostLockstep : public ::testing::Test {
protected:
    void SetUp() override {
        m_strName = MakeLockstepObject();
        ASSERT_FALSE(m_strName.empty()) << "the lockstep object could not be made";
    }
    void TearDown() override {
        if (!m_strName.empty())
            shm_unlink(m_strName.c_str());
    }

    std::string m_strName;
};

TEST_F(HostLockstep, EndedServiceHasStartedAndHoldsNobodyBack) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_EndedService", {})));
}

TEST(HostLockstepChild, DISABLED_EndedService) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    // A service the event service finalizes right after its start: it started, then ended.
    HOST_LockstepServing(3, true);
    HOST_LockstepStarted(3);
    HOST_LockstepServing(3, false);
    // One still initializing, one started and serving.
    HOST_LockstepServing(5, true);
    HOST_LockstepServing(7, true);
    HOST_LockstepStarted(7);
    EXPECT_EQ(2, HOST_LockstepStartedServices());

    // Frames to the ended service are never handled and must not keep the run from settling.
    HOST_LockstepSending(3);
    EXPECT_EQ(0, HOST_LockstepPending());
    HOST_LockstepSending(5);
    HOST_LockstepSending(7);
    EXPECT_EQ(2, HOST_LockstepPending());

    // The ended service, lowest id with a frame, is not due: the others take their turns.
    HOST_LockstepTakeTurn(5);
    HOST_LockstepHandled(5);
    HOST_LockstepTakeTurn(7);
    HOST_LockstepHandled(7);
    EXPECT_EQ(0, HOST_LockstepPending()) << "the turns broke down";

    // A loop that ends before its service started has not started.
    HOST_LockstepServing(5, false);
    EXPECT_EQ(2, HOST_LockstepStartedServices());
    // A service started again serves and counts once.
    HOST_LockstepServing(3, true);
    HOST_LockstepStarted(3);
    EXPECT_EQ(2, HOST_LockstepStartedServices());
}

// A service process killed mid-run (kill -9 of "/Motion") left its slot serving with frames
// pending, and the turn too when it died handling one: as the lowest id it stayed due, so no
// other service got a turn and the run hung until the give-ups. Once it is gone it holds nobody
// back, whatever it was doing when it died.
TEST_F(HostLockstep, AServiceThatDiedHoldsNobodyBack) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_Gone", {})));
}

TEST(HostLockstepChild, DISABLED_Gone) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    struct Case {
        const char* what;
        bool started;  // it had started (initialized) before it died
        int queued;    // frames in its mailbox when it died
        bool inHand;   // it died handling one, holding the turn
        bool lending;  // it died waiting for a call's answer
    };
    const Case cases[] = {
        {"frames queued", true, 3, false, false},
        {"a frame in hand", true, 1, true, false},
        {"waiting for an answer", true, 0, true, true},
        {"in its initialization", false, 2, false, false},
    };
    constexpr int kOther = 9;
    int died = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++died;
        HOST_LockstepServing(died, true);
        if (c.started)
            HOST_LockstepStarted(died);
        HOST_LockstepServing(kOther, true);
        HOST_LockstepStarted(kOther);
        const int started = HOST_LockstepStartedServices();
        for (int i = 0; i < c.queued + (c.inHand ? 1 : 0); ++i)
            HOST_LockstepSending(died);
        if (c.inHand) {
            ASSERT_TRUE(HOST_LockstepTakeTurn(died));
            if (c.lending) {
                HOST_LockstepSending(kOther);
                HOST_LockstepLendTurn(died);
                ASSERT_TRUE(HOST_LockstepTakeTurn(kOther));
                HOST_LockstepHandled(kOther);
            }
        }
        HOST_LockstepSending(kOther);

        HOST_LockstepGone(died);
        EXPECT_EQ(1, HOST_LockstepPending());
        // A start that still waits for it goes on.
        EXPECT_EQ(started + (c.started ? 0 : 1), HOST_LockstepStartedServices());
        ASSERT_TRUE(HOST_LockstepTakeTurn(kOther)) << "the dead service still held the turns";
        HOST_LockstepSending(died);  // a frame sent to it after its death holds nobody back either
        HOST_LockstepHandled(kOther);
        EXPECT_EQ(0, HOST_LockstepPending());
        HOST_LockstepServing(kOther, false);
    }
}

// A caller lends its turn during a synchronous call; once answered it must go on before a
// service with a lower id that the answering service sent a frame meanwhile, whichever thread
// wakes first.
TEST_F(HostLockstep, AnsweredCallerGoesOnBeforeALowerIdSentToMeanwhile) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_AnsweredCaller", {})));
}

TEST(HostLockstepChild, DISABLED_AnsweredCaller) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    for (int service : {3, 5, 7}) {
        HOST_LockstepServing(service, true);
        HOST_LockstepStarted(service);
    }
    // 5 handles a frame and calls 7, lending its turn.
    HOST_LockstepSending(5);
    ASSERT_TRUE(HOST_LockstepTakeTurn(5));
    HOST_LockstepSending(7);
    HOST_LockstepLendTurn(5);
    // 7 answers, having sent 3 a frame on the way.
    ASSERT_TRUE(HOST_LockstepTakeTurn(7));
    HOST_LockstepSending(3);
    HOST_LockstepAnswered(5);
    HOST_LockstepHandled(7);

    std::atomic<bool> handled3{false};
    std::thread lower([&] {
        HOST_LockstepTakeTurn(3);
        handled3 = true;
        HOST_LockstepHandled(3);
    });
    // Time enough for 3 to take a turn that is not its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(handled3.load()) << "3 went before the answered caller";
    EXPECT_TRUE(HOST_LockstepTakeTurnBack(5));
    EXPECT_FALSE(handled3.load()) << "3 went while the caller held its turn";
    HOST_LockstepHandled(5);
    lower.join();
    EXPECT_TRUE(handled3.load());
    EXPECT_EQ(0, HOST_LockstepPending());
}

// A service's other thread (a link worker) calls another service while the service's loop holds
// the turn: the call lends nothing and takes nothing back, so the loop's turn stays the loop's
// and nobody holds a turn once the loop has handled its frame.
TEST_F(HostLockstep, ACallFromAnotherThreadOfTheServiceLeavesItsLoopsTurnAlone) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_CallFromAnotherThread", {})));
}

TEST(HostLockstepChild, DISABLED_CallFromAnotherThread) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    for (int service : {5, 7}) {
        HOST_LockstepServing(service, true);
        HOST_LockstepStarted(service);
    }
    // The loop of 5 handles a frame.
    HOST_LockstepSending(5);
    ASSERT_TRUE(HOST_LockstepTakeTurn(5));

    std::atomic<int> step{0};
    const auto waitFor = [&](int wanted) {
        while (step.load() < wanted)
            std::this_thread::yield();
    };
    std::atomic<bool> tookBack{false};
    std::thread worker([&] {
        HOST_LockstepSending(7);
        HOST_LockstepLendTurn(5);
        step = 1;
        waitFor(2);  // answered meanwhile
        tookBack = HOST_LockstepTakeTurnBack(5);
        step = 3;
    });
    waitFor(1);
    EXPECT_TRUE(HOST_LockstepHolderWorks()) << "the worker handed on the turn its loop holds";
    // The loop finishes its frame; 7 then answers the worker.
    HOST_LockstepHandled(5);
    ASSERT_TRUE(HOST_LockstepTakeTurn(7));
    HOST_LockstepAnswered(5);
    HOST_LockstepHandled(7);
    step = 2;
    waitFor(3);
    worker.join();
    EXPECT_TRUE(tookBack.load());
    EXPECT_FALSE(HOST_LockstepHolderWorks()) << "the worker kept a turn nobody passes on";
    EXPECT_EQ(0, HOST_LockstepPending());
}

// The pace reads the counts while frames are handed from service to service. A frame passed
// from a high id to a low one while the slots were read one by one was missed in both, and the
// program taken for settled with a frame still on its way.
TEST_F(HostLockstep, ReadingTheCountsNeverMissesAFrameHandedOn) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_HandedOn", {})));
}

TEST(HostLockstepChild, DISABLED_HandedOn) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    constexpr int kLow = 1;
    constexpr int kHigh = HOST_LOCKSTEP_SERVICES - 1;
    constexpr int kHandOns = 2000;
    for (int service : {kLow, kHigh}) {
        HOST_LockstepServing(service, true);
        HOST_LockstepStarted(service);
    }
    // Each of the two handles a frame by sending the other one; the last is handled alone.
    std::atomic<int> handled{0};
    const auto play = [&](int self, int other, int first) {
        for (int i = first; i < kHandOns; i += 2) {
            HOST_LockstepTakeTurn(self);
            if (i + 1 < kHandOns)
                HOST_LockstepSending(other);
            ++handled;
            HOST_LockstepHandled(self);
        }
    };
    HOST_LockstepSending(kHigh);
    std::thread high([&] { play(kHigh, kLow, 0); });
    std::thread low([&] { play(kLow, kHigh, 1); });
    long long zeros = 0;
    for (bool last = false; !last;) {
        const bool settled = HOST_LockstepPending() == 0;
        // Counted before each hand-over: read after the counts, it tells whether the last
        // frame had been handled when they were read.
        last = handled.load() == kHandOns;
        zeros += settled && !last ? 1 : 0;
    }
    high.join();
    low.join();
    EXPECT_EQ(0, zeros) << "the program looked settled while a frame was on its way";
    EXPECT_EQ(0, HOST_LockstepPending());
}

// The line a give-up writes says where the run stands: the turn's holder, and each service
// with frames pending, lending its turn or not yet started.
TEST_F(HostLockstep, DescriptionNamesTheHolderAndTheServicesWithFramesPending) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_Description", {})));
}

const char* TestName(int service) {
    static const char* const names[] = {"/zero", "/one", "/two", "/three", "/four", "/five"};
    return service >= 0 && service < 6 ? names[service] : nullptr;
}

TEST(HostLockstepChild, DISABLED_Description) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    for (int service : {2, 3}) {
        HOST_LockstepServing(service, true);
        HOST_LockstepStarted(service);
    }
    HOST_LockstepServing(4, true);
    HOST_LockstepSending(2);
    HOST_LockstepSending(3);
    HOST_LockstepSending(3);
    ASSERT_TRUE(HOST_LockstepTakeTurn(2));
    char acLine[512];
    HOST_LockstepDescribe(acLine, sizeof(acLine), TestName);
    EXPECT_STREQ(
        "turn held by /two (2); due 2; /two (2) pending 1; /three (3) pending 2; /four (4) pending 0 not "
        "started",
        acLine);
    HOST_LockstepHandled(2);
    HOST_LockstepDescribe(acLine, sizeof(acLine), nullptr);
    EXPECT_STREQ("turn free; due 3; ? (3) pending 2; ? (4) pending 0 not started", acLine);
    // A short buffer holds the start of the line.
    HOST_LockstepDescribe(acLine, 10, TestName);
    EXPECT_STREQ("turn free", acLine);
}

// The robot clock of a lockstep run is the packets' time: it moves by what the simulator
// publishes and stands still while the program settles, however long that takes; the date set
// meanwhile still moves it. Without the object (a realtime run) it runs on the machine's clock.
TEST_F(HostLockstep, TheClockFollowsThePublishedPacketTime) {
    EXPECT_TRUE(
        ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_Clock", {{"CLEANER_TIME_SCALE", "2"}})));
}

long long RobotUs() {
    struct timeval now = {0, 0};
    HOST_GetTimeOfDay(&now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}

TEST(HostLockstepChild, DISABLED_Clock) {
    ASSERT_EQ(0, HOST_LockstepRobotTime()) << "the object is missing";
    const long long start = RobotUs();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(start, RobotUs()) << "no packet went out";
    for (int packet = 1; packet <= 3; ++packet) {
        HOST_LockstepSetRobotTime(packet * 20000LL);
        EXPECT_EQ(start + packet * 20000LL, RobotUs());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(start + 60000, RobotUs());

    // Setting the date keeps the clock on the packets, an offset apart.
    struct timeval date = {1451606398, 0};
    ASSERT_EQ(0, HOST_SetTimeOfDay(&date));
    EXPECT_EQ(1451606398000000LL, RobotUs());
    HOST_LockstepSetRobotTime(80000);
    EXPECT_EQ(1451606398020000LL, RobotUs());
}

TEST(HostLockstepClock, WithoutTheObjectTheClockRunsScaled) {
    EXPECT_TRUE(
        ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_NoObject", {{"CLEANER_TIME_SCALE", "2"}})));
}

TEST(HostLockstepChild, DISABLED_NoObject) {
    EXPECT_EQ(-1, HOST_LockstepRobotTime());
    const long long start = RobotUs();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(RobotUs() - start, static_cast<long long>(45000 * HOST_GetTimeScale()));
}

// A "/time" tick due at or before the packet's time counts as a pending frame until its ticker
// has sent it and moved on; a ticker that ended holds nothing back.
TEST_F(HostLockstep, ADueTimerTickHoldsThePacketsBack) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_TimerDue", {})));
}

TEST(HostLockstepChild, DISABLED_TimerDue) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    HOST_LockstepTimerDue(100000);
    EXPECT_EQ(100000, HOST_LockstepTimerDueTime());
    HOST_LockstepSetRobotTime(80000);
    EXPECT_EQ(0, HOST_LockstepPending());
    HOST_LockstepSetRobotTime(100000);
    EXPECT_EQ(1, HOST_LockstepPending());
    char acLine[512];
    HOST_LockstepDescribe(acLine, sizeof(acLine), nullptr);
    EXPECT_STREQ("turn free; due -1; robot time 100000 us; \"/time\" tick due at 100000 us not sent", acLine);
    HOST_LockstepTimerDue(200000);
    EXPECT_EQ(0, HOST_LockstepPending());
    HOST_LockstepSetRobotTime(220000);
    EXPECT_EQ(1, HOST_LockstepPending());
    HOST_LockstepTimerDue(-1);
    EXPECT_EQ(-1, HOST_LockstepTimerDueTime());
    EXPECT_EQ(0, HOST_LockstepPending());
}

// A handler that sleeps on the clock lends its turn while the robot time moves on: its frames
// hold no packet back until the packet whose time reaches its wake-up, when it goes on before the
// lower id that was sent a frame meanwhile.
TEST_F(HostLockstep, ASleepingHandlerLetsTheClockRunAndWakesFirstAtItsTime) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_Sleeper", {})));
}

TEST(HostLockstepChild, DISABLED_Sleeper) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    for (int service : {3, 5}) {
        HOST_LockstepServing(service, true);
        HOST_LockstepStarted(service);
    }
    HOST_LockstepSetRobotTime(20000);
    HOST_LockstepSending(5);
    std::atomic<bool> awake{false};
    std::thread sleeper([&] {
        ASSERT_TRUE(HOST_LockstepTakeTurn(5));
        TASK_Delay(30, 0);
        awake = true;
        HOST_LockstepHandled(5);
    });
    // Asleep, 5 holds nothing back: not its frame in hand, nor one sent to it meanwhile.
    for (int n = 0; n < 500 && HOST_LockstepPending() != 0; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HOST_LockstepSending(5);
    EXPECT_EQ(0, HOST_LockstepPending());
    HOST_LockstepSending(3);
    ASSERT_TRUE(HOST_LockstepTakeTurn(3));
    HOST_LockstepHandled(3);
    HOST_LockstepSetRobotTime(40000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(awake.load()) << "woke before its robot time";
    char acLine[512];
    HOST_LockstepDescribe(acLine, sizeof(acLine), nullptr);
    EXPECT_STREQ("turn free; due -1; robot time 40000 us; ? (5) pending 2 sleeping until 50000 us", acLine);

    // The packet of 60 ms wakes it: its frames count again, and it goes before 3.
    HOST_LockstepSending(3);
    HOST_LockstepSetRobotTime(60000);
    EXPECT_EQ(3, HOST_LockstepPending());
    std::atomic<bool> handled3{false};
    std::thread lower([&] {
        HOST_LockstepTakeTurn(3);
        handled3 = awake.load();
        HOST_LockstepHandled(3);
    });
    sleeper.join();
    ASSERT_TRUE(HOST_LockstepTakeTurn(5));
    HOST_LockstepHandled(5);
    lower.join();
    EXPECT_TRUE(handled3.load()) << "3 went before the woken sleeper";
    EXPECT_EQ(0, HOST_LockstepPending());
}

// A thread that holds no turn, a handler before the first packet (the program still starting
// up), and one while another service waits for a call's answer (which the sleeper may owe) sleep
// on the machine's clock as before.
TEST_F(HostLockstep, SleepsOutsideATurnOrDuringACallKeepTheMachinesClock) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_SleepOnTheMachinesClock", {})));
}

TEST(HostLockstepChild, DISABLED_SleepOnTheMachinesClock) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    for (int service : {5, 7}) {
        HOST_LockstepServing(service, true);
        HOST_LockstepStarted(service);
    }
    EXPECT_FALSE(HOST_LockstepSleep(1000));
    HOST_LockstepSending(5);
    ASSERT_TRUE(HOST_LockstepTakeTurn(5));
    EXPECT_FALSE(HOST_LockstepSleep(1000)) << "the program starts up before the first packet";
    HOST_LockstepSetRobotTime(20000);
    HOST_LockstepSending(7);
    HOST_LockstepLendTurn(5);
    ASSERT_TRUE(HOST_LockstepTakeTurn(7));
    EXPECT_FALSE(HOST_LockstepSleep(1000)) << "a sleep during a call waits for a clock that stands";
    EXPECT_EQ(0, TASK_Delay(1, 0));
    HOST_LockstepAnswered(5);
    HOST_LockstepHandled(7);
    EXPECT_TRUE(HOST_LockstepTakeTurnBack(5));
    HOST_LockstepHandled(5);
    EXPECT_EQ(0, HOST_LockstepPending());
}

// A follower (a job taking the voice rings) holds the packets back from the hand-over of its job
// until it waits having looked at all the news; news told after that holds them again until it
// has looked once more. A job that ended, a released slot and a follower whose process died hold
// nobody back.
TEST_F(HostLockstep, AFollowerHoldsThePacketsUntilItHasLookedAtTheNews) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_Follower", {})));
}

TEST(HostLockstepChild, DISABLED_Follower) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    EXPECT_EQ(-1, HOST_LockstepNewsSeen()) << "a thread that follows nothing polls on the clock";
    const int follower = HOST_LockstepFollowerTake();
    ASSERT_GE(follower, 0);
    HOST_LockstepTellNews();
    EXPECT_EQ(0, HOST_LockstepPending()) << "news for a follower without a job";

    // Handed over, its job counts before its thread has run at all.
    HOST_LockstepFollowerBusy(follower, true);
    EXPECT_EQ(1, HOST_LockstepPending());

    // The job: looks, waits, and after each wake-up stops at a gate the test opens.
    std::mutex gate;
    std::condition_variable opened;
    int passes = 0, wakes = 0;
    std::atomic<bool> stop{false};
    std::thread job([&] {
        HOST_LockstepFollowerBind(follower);
        while (!stop.load()) {
            {
                std::unique_lock<std::mutex> lock(gate);
                opened.wait(lock, [&] { return passes > wakes || stop.load(); });
            }
            const long long seen = HOST_LockstepNewsSeen();
            EXPECT_TRUE(HOST_LockstepAwaitNews(seen));
            std::lock_guard<std::mutex> lock(gate);
            ++wakes;
        }
    });
    const auto open = [&] {
        std::lock_guard<std::mutex> lock(gate);
        ++passes;
        opened.notify_all();
    };
    const auto settles = [] {
        for (int i = 0; i < 2000 && HOST_LockstepPending() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return HOST_LockstepPending() == 0;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1, HOST_LockstepPending()) << "settled while the job had not looked yet";
    open();
    EXPECT_TRUE(settles()) << "the job waits with nothing new, yet it holds the packets";

    // News wakes it; stopped at the gate it has not looked: the packets wait.
    HOST_LockstepTellNews();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1, HOST_LockstepPending());
    char acLine[512];
    HOST_LockstepDescribe(acLine, sizeof(acLine), nullptr);
    EXPECT_NE(nullptr, std::strstr(acLine, "behind the news")) << acLine;
    open();
    EXPECT_TRUE(settles());

    // Its job ended: news no longer holds anybody.
    HOST_LockstepFollowerBusy(follower, false);
    stop = true;
    HOST_LockstepTellNews();
    open();
    job.join();
    EXPECT_EQ(0, HOST_LockstepPending());
    HOST_LockstepFollowerRelease(follower);

    // A follower whose process died handing over a job, its slot free again.
    const pid_t child = fork();
    if (child == 0) {
        const int taken = HOST_LockstepFollowerTake();
        HOST_LockstepFollowerBusy(taken, true);
        _exit(taken >= 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_EQ(0, status) << "the child took no slot";
    EXPECT_EQ(0, HOST_LockstepPending()) << "a dead follower holds the packets";
    int taken = 0;
    while (taken < HOST_LOCKSTEP_FOLLOWERS && HOST_LockstepFollowerTake() >= 0)
        ++taken;
    EXPECT_EQ(HOST_LOCKSTEP_FOLLOWERS, taken) << "the dead follower's slot stayed taken";
}

}  // namespace
