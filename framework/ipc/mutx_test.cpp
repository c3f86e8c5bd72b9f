/*
 * Checks the shared mutexes with real child processes: mutual exclusion, trying a held mutex,
 * relocking by kind, recovery after an owner dies, and refusal of invalid handles. Children open
 * the mutex by name to get a handle of their own, and report through their exit code, where 0 is
 * success and other values tell which step failed.
 */
#include "ipc/mutx.h"

#include <unistd.h>

#include <cerrno>

#include "ipc/ipc_test_support.h"
#include "ipc/shrm.h"

namespace {

class MutexTest : public CIpcTest {};

TEST_F(MutexTest, ExcludesAcrossProcesses) {
    const OSAL_HANDLE mutex = MUTX_Create("/X", eMUTX_NORMAL);
    const OSAL_HANDLE segment = SHRM_Create("/counter", sizeof(int));
    ASSERT_NE(mutex, OSAL_INVALID_HANDLE);
    ASSERT_NE(segment, OSAL_INVALID_HANDLE);
    constexpr int kRounds = 20000;
    auto add = [] {
        const OSAL_HANDLE own = MUTX_Open("/X");
        const OSAL_HANDLE counter = SHRM_Open("/counter", nullptr);
        if (own == OSAL_INVALID_HANDLE || counter == OSAL_INVALID_HANDLE)
            return 1;
        // Volatile makes each round really read and write the shared memory, so the compiler
        // cannot merge the additions into one.
        volatile int* value = static_cast<volatile int*>(SHRM_GetAddress(counter));
        for (int i = 0; i < kRounds; ++i) {
            if (MUTX_Lock(own) != 0)
                return 2;
            *value = *value + 1;
            if (MUTX_Unlock(own) != 0)
                return 3;
        }
        return 0;
    };
    const pid_t first = ForkChild(add);
    const pid_t second = ForkChild(add);
    EXPECT_EQ(WaitChild(first), 0);
    EXPECT_EQ(WaitChild(second), 0);
    // Two children add 20000 each, so 40000 is expected. If both could read the same value before
    // writing, additions would be lost and the sum would fall short.
    EXPECT_EQ(*static_cast<int*>(SHRM_GetAddress(segment)), 2 * kRounds);
    MUTX_Close(mutex);
    SHRM_Close(segment);
    MUTX_Destroy("/X");
    SHRM_Destroy("/counter");
}

TEST_F(MutexTest, TryLockReportsBusyWhileAnotherProcessHoldsIt) {
    const OSAL_HANDLE mutex = MUTX_Create("/X", eMUTX_NORMAL);
    ASSERT_NE(mutex, OSAL_INVALID_HANDLE);
    // Created before the fork so that parent and child share them; they fix the order of the steps
    // without relying on sleeps.
    CProcessSignal locked, release;
    const pid_t child = ForkChild([&] {
        const OSAL_HANDLE own = MUTX_Open("/X");
        if (MUTX_Lock(own) != 0)
            return 1;
        locked.Signal();
        if (!release.Wait())
            return 2;
        return MUTX_Unlock(own) == 0 ? 0 : 3;
    });
    ASSERT_TRUE(locked.Wait());
    // The child holds the mutex until it gets the release signal, so this result does not depend
    // on timing.
    EXPECT_EQ(MUTX_TryLock(mutex), EBUSY);
    release.Signal();
    EXPECT_EQ(WaitChild(child), 0);
    // The child has unlocked and ended by now, so the mutex must be free.
    EXPECT_EQ(MUTX_TryLock(mutex), 0);
    EXPECT_EQ(MUTX_Unlock(mutex), 0);
    MUTX_Close(mutex);
    MUTX_Destroy("/X");
}

TEST_F(MutexTest, OnlyRecursiveKindLetsTheOwnerLockAgain) {
    struct Case {
        int nKind;
        bool bRelock;
    };
    // Kind 7 is unknown and must behave like the normal kind.
    for (const Case& c : {Case{eMUTX_RECURSIVE, true}, Case{eMUTX_NORMAL, false}, Case{7, false}}) {
        const OSAL_HANDLE mutex = MUTX_Create("/X", c.nKind);
        ASSERT_NE(mutex, OSAL_INVALID_HANDLE);
        EXPECT_EQ(MUTX_Lock(mutex), 0);
        // Tried rather than locked: a plain second lock on the normal kind would wait for itself
        // for ever.
        EXPECT_EQ(MUTX_TryLock(mutex) == 0, c.bRelock) << "kind " << c.nKind;
        // A recursive mutex counts its locks, so two locks need two unlocks before it is free.
        if (c.bRelock)
            MUTX_Unlock(mutex);
        EXPECT_EQ(MUTX_Unlock(mutex), 0);
        MUTX_Close(mutex);
        MUTX_Destroy("/X");
    }
}

// A process killed while it holds the mutex must not lock out everybody else for ever.
TEST_F(MutexTest, OwnerKilledWhileHoldingLeavesItUsable) {
    for (const int kind : {eMUTX_NORMAL, eMUTX_RECURSIVE}) {
        const OSAL_HANDLE mutex = MUTX_Create("/X", kind);
        ASSERT_NE(mutex, OSAL_INVALID_HANDLE);
        const pid_t child = ForkChild([] {
            const OSAL_HANDLE own = MUTX_Open("/X");
            return MUTX_Lock(own) == 0 ? 0 : 1;  // ends without unlocking
        });
        // The owner must be gone before the next step; while it lived, the mutex would simply be
        // busy.
        ASSERT_EQ(WaitChild(child), 0);
        // The first lock after the death takes over the mutex and repairs it, which shows as an
        // ordinary 0.
        EXPECT_EQ(MUTX_TryLock(mutex), 0) << "kind " << kind;
        EXPECT_EQ(MUTX_Unlock(mutex), 0);
        // And it keeps working for another process after the recovery.
        const pid_t next = ForkChild([] {
            const OSAL_HANDLE own = MUTX_Open("/X");
            // Fails if the recovery did not mark the mutex consistent, because the parent's unlock
            // would then have made it unusable for good.
            return MUTX_Lock(own) == 0 && MUTX_Unlock(own) == 0 ? 0 : 1;
        });
        EXPECT_EQ(WaitChild(next, 30), 0);
        MUTX_Close(mutex);
        MUTX_Destroy("/X");
    }
}

// Handle errors give -1, which sets them apart from the positive pthread error codes such as
// EBUSY.
TEST_F(MutexTest, RefusesInvalidHandle) {
    EXPECT_EQ(MUTX_Lock(OSAL_INVALID_HANDLE), -1);
    EXPECT_EQ(MUTX_TryLock(OSAL_INVALID_HANDLE), -1);
    EXPECT_EQ(MUTX_Unlock(OSAL_INVALID_HANDLE), -1);
    EXPECT_EQ(MUTX_Close(OSAL_INVALID_HANDLE), -1);
    EXPECT_EQ(MUTX_Create(nullptr, eMUTX_NORMAL), OSAL_INVALID_HANDLE);
}

}  // namespace
