#include "service/sim_das_ticker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>

#include "osal/host.h"
#include "osal/host_lockstep.h"
#include "osal/osal_test_util.h"
#include "service/sim_das_request.h"
#include "service/sim_service_test_support.h"
#include "support/port_map_fixture.h"
#include "worker/worker.h"

using namespace sim_service_test;

namespace {

// On a busy machine the simulator's service may take longer over a tick than the wheel-command
// pace waits for it; the settled pace must still send the next tick only once this one has
// been handled, or the wheel command answering its packet arrives after the next packet.
TEST(SimDasTicker, ASlowlyHandledTickHoldsTheNextOneBack) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("SimDasTickerChild.DISABLED_SlowTick", {})));
}

// In a process of its own: the run's counting object must be there before the first count.
TEST(SimDasTickerChild, DISABLED_SlowTick) {
    const std::string object = MakeLockstepObject();
    ASSERT_FALSE(object.empty());
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";

    // "/Probe" stands for the simulator's service: the ticks come to its mailbox.
    const int probe = ServiceId("/Probe");
    HOST_LockstepServing(probe, true);
    HOST_LockstepStarted(probe);
    CSimDasTicker* ticker = new CSimDasTicker("/Probe", 40, 1);
    CWorker worker("/DASTick", ticker, 45, 16);
    worker.DoWork("", 0);
    // The test's waits are robot time; the ticker's wait for a handled tick is real time.
    const int slowMs = static_cast<int>(3 * CSimDasTicker::HANDLED_WAIT_MS * TIME_SCALE);
    for (int sequence = 0; sequence < 3; ++sequence) {
        Frame_t frame;
        ASSERT_TRUE(Receive(&frame)) << "tick " << sequence;
        ASSERT_EQ(eSIMDAS_TICK, frame.nId);
        ASSERT_EQ(sequence, frame.nParam);
        HOST_LockstepTakeTurn(probe);
        Frame_t early;
        EXPECT_FALSE(Receive(&early, slowMs)) << "tick " << early.nParam << " went out while tick " << sequence
                                               << " was being handled";
        ticker->TickHandled(sequence);
        HOST_LockstepHandled(probe);
    }
    worker.DoFinalize();
    worker.Join();
    EXPECT_TRUE(ticker->IsSettlePaced());
    EXPECT_EQ(0, ticker->LockstepMisses());
    test_support::DrainMailbox("/Probe");
    shm_unlink(object.c_str());
}

// A lockstep run that people or peers on the wall clock join keeps to the real-time deadlines:
// however fast the program settles, tick k goes no sooner than k x 20 ms of robot time after the
// start, so that the robot's time-outs for them (a phone's keep-alive) hold.
TEST(SimDasTicker, KeepingTimeTheSettledTicksWaitForTheirDeadlines) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("SimDasTickerChild.DISABLED_KeepTime", {})));
}

TEST(SimDasTickerChild, DISABLED_KeepTime) {
    const std::string object = MakeLockstepObject();
    ASSERT_FALSE(object.empty());
    const int probe = ServiceId("/Probe");
    HOST_LockstepServing(probe, true);
    HOST_LockstepStarted(probe);
    CSimDasTicker* ticker = new CSimDasTicker("/Probe", 40, 1, true);
    CWorker worker("/DASTick", ticker, 45, 16);
    const auto start = std::chrono::steady_clock::now();
    worker.DoWork("", 0);
    constexpr int kTicks = 25;
    for (int sequence = 0; sequence <= kTicks; ++sequence) {
        Frame_t frame;
        ASSERT_TRUE(Receive(&frame)) << "tick " << sequence;
        ASSERT_EQ(sequence, frame.nParam);
        HOST_LockstepTakeTurn(probe);
        ticker->TickHandled(sequence);
        HOST_LockstepHandled(probe);
    }
    const double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worker.DoFinalize();
    worker.Join();
    EXPECT_TRUE(ticker->IsSettlePaced());
    EXPECT_GE(realMs, kTicks * CSimDasTicker::TICK_MS / TIME_SCALE);
    test_support::DrainMailbox("/Probe");
    shm_unlink(object.c_str());
}

}  // namespace
