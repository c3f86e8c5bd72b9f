/*
 * Checks what event flags return to a caller: the word after a set or clear, the masked bits a
 * wait finds, and -1 for a time-out or an invalid handle. Two tests stay in one process; the other
 * two fork children that open the flag by name. Each test destroys its flag at the end, since the
 * fixture's teardown expects no named object to remain.
 */
#include "ipc/evtf.h"

#include "ipc/ipc_test_support.h"

namespace {

class EventFlagTest : public CIpcTest {};

TEST_F(EventFlagTest, WaitReturnsTheMaskedBitsAndNeverClearsThem) {
    const OSAL_HANDLE flag = EVTF_Create("/F");
    ASSERT_NE(flag, OSAL_INVALID_HANDLE);
    EXPECT_EQ(EVTF_GetFlags(flag), 0);
    EXPECT_EQ(EVTF_Set(flag, 0x4), 0x4);
    EXPECT_EQ(EVTF_Wait(flag, 0x4, -1), 0x4);
    // One bit of the mask is enough: 0x4 & 0x6 gives 0x4, and a time-out of 0 still finds a bit
    // already set.
    EXPECT_EQ(EVTF_Wait(flag, 0x6, 0), 0x4);
    EXPECT_EQ(EVTF_Set(flag, 0x1), 0x5);
    EXPECT_EQ(EVTF_GetFlags(flag), 0x5);
    EXPECT_EQ(EVTF_Clear(flag, 0x4), 0x1);
    // Stale counts of the earlier sets wake the wait, which finds no bit of its mask.
    EXPECT_EQ(EVTF_Wait(flag, 0x8, 50), -1);
    EXPECT_EQ(EVTF_Wait(OSAL_INVALID_HANDLE, 0x1, 0), -1);
    EVTF_Close(flag);
    EVTF_Destroy("/F");
}

// A word of all ones reads -1 through EVTF_Wait, like a time-out; EVTF_WaitFor tells them apart.
TEST_F(EventFlagTest, WaitForTellsAWordOfAllOnesFromATimeOut) {
    const OSAL_HANDLE flag = EVTF_Create("/F");
    ASSERT_NE(flag, OSAL_INVALID_HANDLE);
    // The 7 must survive the wait that times out, which shows that a failure leaves the word
    // untouched.
    uint32_t word = 7;
    EXPECT_EQ(EVTF_WaitFor(flag, 0, 20, &word), -1);
    EXPECT_EQ(word, 7u);
    EVTF_Set(flag, 0xFFFFFFFFu);
    EXPECT_EQ(EVTF_WaitFor(flag, 0, 20, &word), 0);
    EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(EVTF_WaitFor(flag, 0x30, 0, &word), 0);
    EXPECT_EQ(word, 0x30u);
    EXPECT_EQ(EVTF_WaitFor(flag, 0, 0, nullptr), -1);
    EXPECT_EQ(EVTF_WaitFor(OSAL_INVALID_HANDLE, 0, 0, &word), -1);
    EVTF_Close(flag);
    EVTF_Destroy("/F");
}

TEST_F(EventFlagTest, WaiterInAnotherProcessWakesOnItsBits) {
    struct Case {
        uint32_t nMask;
        int nResult;  // what the waiter returns after the sets 0x1 and then 0x8
    };
    for (const Case& c : {Case{0x8, 0x8}, Case{0x0, 0x1}}) {
        const OSAL_HANDLE flag = EVTF_Create("/F");
        ASSERT_NE(flag, OSAL_INVALID_HANDLE);
        CProcessSignal opened;
        const pid_t child = ForkChild([&] {
            const OSAL_HANDLE own = EVTF_Open("/F");
            opened.Signal();
            return EVTF_Wait(own, c.nMask, -1);
        });
        ASSERT_TRUE(opened.Wait());
        // The child may not have reached its wait yet; the bits stay set, so either order gives
        // the same result.
        EVTF_Set(flag, 0x1);
        if (c.nMask != 0) {
            // Another bit wakes the waiter without ending its wait.
            EXPECT_EQ(EVTF_Set(flag, 0x8), 0x9);
        }
        EXPECT_EQ(WaitChild(child), c.nResult) << "mask " << c.nMask;
        EVTF_Close(flag);
        EVTF_Destroy("/F");
    }
}

TEST_F(EventFlagTest, BitsChangedByManyProcessesAtOnceAreAllKept) {
    const OSAL_HANDLE flag = EVTF_Create("/F");
    ASSERT_NE(flag, OSAL_INVALID_HANDLE);
    constexpr int kProcesses = 4;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = ForkChild([p] {
            const OSAL_HANDLE own = EVTF_Open("/F");
            for (int i = 0; i < 20000; ++i) {
                EVTF_Set(own, 1u << p);
                EVTF_Clear(own, 1u << p);
            }
            // Each child changes its own bit alone, so a last set overwritten with another
            // process's older word would show as a missing bit.
            EVTF_Set(own, 1u << p);
            return 0;
        });
    }
    for (pid_t child : children)
        EXPECT_EQ(WaitChild(child), 0);
    // The four last sets give 1 + 2 + 4 + 8 = 15, which is (1 << 4) - 1.
    EXPECT_EQ(EVTF_GetFlags(flag), (1 << kProcesses) - 1);
    EVTF_Close(flag);
    EVTF_Destroy("/F");
}

}  // namespace
