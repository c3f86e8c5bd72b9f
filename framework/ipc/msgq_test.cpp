/*
 * Exercises the queue calls against real system queues, within one process and across a fork. The
 * tests cover refused limits, order and length of messages, timeouts on full and empty queues,
 * flushing, and creation over a queue left behind. Tests that create a queue close it and then
 * destroy its name, since closing alone would leave it in the system.
 */
#include "ipc/msgq.h"

#include <cstring>
#include <string>

#include "ipc/ipc_test_support.h"

namespace {

class MessageQueueTest : public CIpcTest {};

TEST_F(MessageQueueTest, RefusesNonPositiveLimits) {
    struct Case {
        int nMessages, nSize;
    };
    for (const Case& c : {Case{0, 16}, Case{4, 0}, Case{-1, 16}, Case{4, -8}}) {
        EXPECT_EQ(MSGQ_Create("/Q", c.nMessages, c.nSize), OSAL_INVALID_HANDLE)
            << c.nMessages << " " << c.nSize;
    }
    EXPECT_EQ(MSGQ_Create(nullptr, 4, 16), OSAL_INVALID_HANDLE);
}

TEST_F(MessageQueueTest, CarriesMessagesInOrderBetweenProcesses) {
    const OSAL_HANDLE queue = MSGQ_Create("/Q", 4, 32);
    ASSERT_NE(queue, OSAL_INVALID_HANDLE);
    const pid_t child = ForkChild([] {
        int messages = 0, size = 0;
        const OSAL_HANDLE own = MSGQ_Open("/Q", &messages, &size);
        // The opener learns the limits from the queue itself, so they must match those given at
        // creation.
        if (own == OSAL_INVALID_HANDLE || messages != 4 || size != 32)
            return 1;
        if (MSGQ_Send(own, "one", 3, -1) != 0 || MSGQ_Send(own, "three", 5, 0) != 0)
            return 2;
        return MSGQ_Close(own) == 0 ? 0 : 3;
    });
    // The child has ended before the first receive, so both messages must outlive the sender
    // inside the queue.
    ASSERT_EQ(WaitChild(child), 0);
    EXPECT_EQ(MSGQ_GetCount(queue), 2);
    char buffer[32];
    ASSERT_EQ(MSGQ_Receive(queue, buffer, -1), 3);
    EXPECT_EQ(std::string(buffer, 3), "one");
    // The length returned is that of the message, 5, not the queue's limit of 32; the buffer still
    // needs all 32 bytes.
    ASSERT_EQ(MSGQ_Receive(queue, buffer, 1000), 5);
    EXPECT_EQ(std::string(buffer, 5), "three");
    MSGQ_Close(queue);
    MSGQ_Destroy("/Q");
}

TEST_F(MessageQueueTest, TimeOutsOnFullAndEmptyQueue) {
    const OSAL_HANDLE queue = MSGQ_Create("/Q", 1, 8);
    ASSERT_NE(queue, OSAL_INVALID_HANDLE);
    char buffer[8];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MSGQ_Receive(queue, buffer, 0), -1);
    EXPECT_EQ(MSGQ_Receive(queue, buffer, 50), -1);
    EXPECT_EQ(MSGQ_Send(queue, "a", 1, 0), 0);
    // The queue holds one message, so "a" fills it and "b" finds no room.
    EXPECT_EQ(MSGQ_Send(queue, "b", 1, 0), -1);
    EXPECT_EQ(MSGQ_Send(queue, "b", 1, 50), -1);
    // The two timed waits add up to about 100 ms; the wide bound tolerates a slow machine but
    // catches a deadline that lies far too late.
    EXPECT_LT(SecondsSince(start), 30.0);
    EXPECT_EQ(MSGQ_GetCount(queue), 1);
    MSGQ_Close(queue);
    MSGQ_Destroy("/Q");
}

TEST_F(MessageQueueTest, FlushEmptiesTheQueue) {
    const OSAL_HANDLE queue = MSGQ_Create("/Q", 4, 8);
    ASSERT_NE(queue, OSAL_INVALID_HANDLE);
    for (const char* text : {"a", "bb", "ccc"})
        MSGQ_Send(queue, text, static_cast<int>(strlen(text)), 0);
    EXPECT_EQ(MSGQ_GetCount(queue), 3);
    EXPECT_EQ(MSGQ_Flush(queue), 0);
    EXPECT_EQ(MSGQ_GetCount(queue), 0);
    MSGQ_Close(queue);
    MSGQ_Destroy("/Q");
}

TEST_F(MessageQueueTest, CreationOverLeftOverGivesFreshQueueWithNewLimits) {
    const OSAL_HANDLE old = MSGQ_Create("/Q", 2, 8);
    ASSERT_NE(old, OSAL_INVALID_HANDLE);
    MSGQ_Send(old, "left", 4, 0);
    // Closed but not destroyed: the name stays, with one message and the limits 2 and 8.
    MSGQ_Close(old);

    const OSAL_HANDLE queue = MSGQ_Create("/Q", 3, 16);
    ASSERT_NE(queue, OSAL_INVALID_HANDLE);
    EXPECT_EQ(MSGQ_GetCount(queue), 0);
    int messages = 0, size = 0;
    const OSAL_HANDLE opened = MSGQ_Open("/Q", &messages, &size);
    // Had the old queue been reused, these would read 2 and 8, since limits are fixed when a queue
    // is made.
    EXPECT_EQ(messages, 3);
    EXPECT_EQ(size, 16);
    MSGQ_Close(opened);
    MSGQ_Close(queue);
    MSGQ_Destroy("/Q");
}

}  // namespace
