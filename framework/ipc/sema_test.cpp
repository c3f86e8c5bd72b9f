/*
 * Checks the counting semaphores through their public calls: taking and posting, the time-outs,
 * waking across processes, creation over a left-over and refused arguments. The tests reuse the
 * name /S and destroy it at their end.
 */
#include "ipc/sema.h"

#include "ipc/ipc_test_support.h"
#include "osal/host.h"

namespace {

class SemaphoreTest : public CIpcTest {};

TEST_F(SemaphoreTest, WaitWithoutTimeOutTakesOnlyWhatIsThere) {
    const OSAL_HANDLE semaphore = SEMA_Create("/S", 0);
    ASSERT_NE(semaphore, OSAL_INVALID_HANDLE);
    const auto start = std::chrono::steady_clock::now();
    // With a count of 0 and a time-out of 0 the call must fail at once; the 5 seconds below only
    // tell that apart from a wait that hangs.
    EXPECT_EQ(SEMA_Wait(semaphore, 0), -1);
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(SEMA_Post(semaphore), 0);
    EXPECT_EQ(SEMA_Post(semaphore), 0);
    EXPECT_EQ(SEMA_GetCount(semaphore), 2);
    EXPECT_EQ(SEMA_Wait(semaphore, 0), 0);
    // The count is 1 again here, so even the wait without limit returns directly and brings it to
    // 0.
    EXPECT_EQ(SEMA_Wait(semaphore, -1), 0);
    EXPECT_EQ(SEMA_GetCount(semaphore), 0);
    EXPECT_EQ(SEMA_Close(semaphore), 0);
    EXPECT_EQ(SEMA_Destroy("/S"), 0);
}

TEST_F(SemaphoreTest, TimedWaitTimesOut) {
    const OSAL_HANDLE semaphore = SEMA_Create("/S", 0);
    ASSERT_NE(semaphore, OSAL_INVALID_HANDLE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SEMA_Wait(semaphore, 50), -1);
    const double elapsed = SecondsSince(start);
    // 50 ms are 50000 microseconds, scaled by the host and divided by 1e6 to give seconds. The
    // upper bound is wide so that a busy machine does not fail the test.
    EXPECT_GE(elapsed, HOST_ScaleDelayUs(50 * 1000) / 1e6);
    EXPECT_LT(elapsed, 30.0);
    SEMA_Close(semaphore);
    SEMA_Destroy("/S");
}

TEST_F(SemaphoreTest, PostInOneProcessWakesWaiterInAnother) {
    const OSAL_HANDLE semaphore = SEMA_Create("/S", 0);
    ASSERT_NE(semaphore, OSAL_INVALID_HANDLE);
    // The two values lead through different system calls, the unlimited wait and the one with a
    // deadline.
    for (const int ms : {-1, 60000}) {
        CProcessSignal opened;
        const pid_t child = ForkChild([&] {
            const OSAL_HANDLE own = SEMA_Open("/S");
            // Signalled even when the open failed, so the parent is not left waiting. A post that
            // arrives before the child sleeps is not lost, because the count keeps it.
            opened.Signal();
            return own != OSAL_INVALID_HANDLE && SEMA_Wait(own, ms) == 0 ? 0 : 1;
        });
        ASSERT_TRUE(opened.Wait());
        EXPECT_EQ(SEMA_Post(semaphore), 0);
        EXPECT_EQ(WaitChild(child), 0) << "wait " << ms;
    }
    SEMA_Close(semaphore);
    SEMA_Destroy("/S");
}

TEST_F(SemaphoreTest, CreationOverLeftOverStartsAtTheNewCount) {
    const OSAL_HANDLE old = SEMA_Create("/S", 3);
    ASSERT_NE(old, OSAL_INVALID_HANDLE);
    SEMA_Close(old);
    const OSAL_HANDLE semaphore = SEMA_Create("/S", 1);
    ASSERT_NE(semaphore, OSAL_INVALID_HANDLE);
    // 1 shows a new semaphore; a reused one would still hold 3.
    EXPECT_EQ(SEMA_GetCount(semaphore), 1);
    SEMA_Close(semaphore);
    SEMA_Destroy("/S");
}

TEST_F(SemaphoreTest, RefusesBadArguments) {
    EXPECT_EQ(SEMA_Create("/S", -1), OSAL_INVALID_HANDLE);
    EXPECT_EQ(SEMA_Create(nullptr, 0), OSAL_INVALID_HANDLE);
    EXPECT_EQ(SEMA_Wait(OSAL_INVALID_HANDLE, 0), -1);
    EXPECT_EQ(SEMA_Post(OSAL_INVALID_HANDLE), -1);
    const OSAL_HANDLE semaphore = SEMA_Create("/S", 1);
    EXPECT_EQ(SEMA_Wait(semaphore, -2), -1);
    EXPECT_EQ(SEMA_GetCount(semaphore), 1);
    SEMA_Close(semaphore);
    SEMA_Destroy("/S");
}

}  // namespace
