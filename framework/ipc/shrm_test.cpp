/*
 * Checks shared segments from both sides of a process boundary and at their edges. A child opens
 * the segment by name and the parent reads what it wrote; other tests cover the limits of a
 * request, the guard behind the lock, and creation over a left-over. They share the name /M and
 * destroy it at their end.
 */
#include "ipc/shrm.h"

#include <cstring>

#include "ipc/ipc_test_support.h"
#include "ipc/sema.h"

namespace {

class SharedMemoryTest : public CIpcTest {};

TEST_F(SharedMemoryTest, OtherProcessSeesWritesThroughReadAndAddress) {
    const OSAL_HANDLE segment = SHRM_Create("/M", 64);
    ASSERT_NE(segment, OSAL_INVALID_HANDLE);
    const pid_t child = ForkChild([] {
        unsigned int size = 0;
        const OSAL_HANDLE own = SHRM_Open("/M", &size);
        if (own == OSAL_INVALID_HANDLE || size != 64)
            return 1;
        if (SHRM_Write(own, "robot", 10, 5) != 5)
            return 2;
        // Byte 63 is the last of the 64, so this also shows that the whole segment is mapped in
        // the child.
        static_cast<char*>(SHRM_GetAddress(own))[63] = 'z';
        return SHRM_Close(own) == 0 ? 0 : 3;
    });
    ASSERT_EQ(WaitChild(child), 0);
    // One byte more than is read, so the zero after "robot" ends the string.
    char text[6] = {};
    EXPECT_EQ(SHRM_Read(segment, text, 10, 5), 5);
    EXPECT_STREQ(text, "robot");
    EXPECT_EQ(static_cast<const char*>(SHRM_GetAddress(segment))[63], 'z');
    SHRM_Close(segment);
    SHRM_Destroy("/M");
}

TEST_F(SharedMemoryTest, RefusesRequestsOutsideTheSegment) {
    EXPECT_EQ(SHRM_Create("/M", 0), OSAL_INVALID_HANDLE);
    EXPECT_EQ(SHRM_Create("/M", -4), OSAL_INVALID_HANDLE);
    const OSAL_HANDLE segment = SHRM_Create("/M", 16);
    ASSERT_NE(segment, OSAL_INVALID_HANDLE);
    char buffer[32] = {};
    struct Case {
        int nOffset, nLength, nResult;
    };
    // The accepted cases fill the segment exactly or touch its last byte. The refused ones end one
    // byte too far (8+9 is 17), start before it, or ask for nothing.
    for (const Case& c : {Case{0, 16, 16}, Case{15, 1, 1}, Case{8, 9, -1}, Case{-1, 4, -1}, Case{0, 0, -1}}) {
        EXPECT_EQ(SHRM_Write(segment, buffer, c.nOffset, c.nLength), c.nResult)
            << c.nOffset << "+" << c.nLength;
        EXPECT_EQ(SHRM_Read(segment, buffer, c.nOffset, c.nLength), c.nResult)
            << c.nOffset << "+" << c.nLength;
    }
    EXPECT_EQ(SHRM_Read(segment, nullptr, 0, 4), -1);
    EXPECT_EQ(SHRM_Read(OSAL_INVALID_HANDLE, buffer, 0, 4), -1);
    EXPECT_EQ(SHRM_GetAddress(OSAL_INVALID_HANDLE), nullptr);
    SHRM_Close(segment);
    SHRM_Destroy("/M");
}

TEST_F(SharedMemoryTest, LockTakesTheGuardSemaphoreOfTheSameName) {
    const OSAL_HANDLE segment = SHRM_Create("/M", 16);
    ASSERT_NE(segment, OSAL_INVALID_HANDLE);
    // Opened through SEMA_ alone, so the counts below show from outside what lock and unlock do.
    const OSAL_HANDLE guard = SEMA_Open("/M");
    ASSERT_NE(guard, OSAL_INVALID_HANDLE);
    EXPECT_EQ(SEMA_GetCount(guard), 1);
    EXPECT_EQ(SHRM_Lock(segment), 0);
    EXPECT_EQ(SEMA_GetCount(guard), 0);
    EXPECT_EQ(SHRM_Unlock(segment), 0);
    EXPECT_EQ(SEMA_GetCount(guard), 1);
    SEMA_Close(guard);
    SHRM_Close(segment);
    SHRM_Destroy("/M");
}

TEST_F(SharedMemoryTest, CreationOverLeftOverGivesFreshZeroedSegment) {
    const OSAL_HANDLE old = SHRM_Create("/M", 8);
    ASSERT_NE(old, OSAL_INVALID_HANDLE);
    SHRM_Write(old, "left", 0, 4);
    // The count is now 0 and stays so after closing. If the new segment took over this guard, the
    // read below would never return.
    SHRM_Lock(old);  // and its guard left taken
    SHRM_Close(old);

    const OSAL_HANDLE segment = SHRM_Create("/M", 32);
    ASSERT_NE(segment, OSAL_INVALID_HANDLE);
    unsigned int size = 0;
    const OSAL_HANDLE opened = SHRM_Open("/M", &size);
    EXPECT_EQ(size, 32u);
    char bytes[32];
    // Filled with something other than zero, so the zeros found afterwards must come from the
    // segment.
    memset(bytes, 0x55, sizeof(bytes));
    EXPECT_EQ(SHRM_Read(opened, bytes, 0, 32), 32);
    EXPECT_EQ(std::string(bytes, 32), std::string(32, '\0'));
    SHRM_Close(opened);
    SHRM_Close(segment);
    SHRM_Destroy("/M");
}

}  // namespace
