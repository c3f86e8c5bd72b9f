/*
 * Runs CMessageQueuePort on real queues: a round trip between a creating and an opening port, a
 * receive buffer that is too small, and a send on a full queue. Non-blocking time-outs are passed
 * throughout although the port ignores them, so a receive on an empty queue would hang the test.
 */
#include "port/message_queue_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "osac/message_queue.h"

TEST(MessageQueuePortTest, RoundTripBetweenTwoPorts) {
    CMessageQueuePort creator;
    ASSERT_EQ(creator.Open("/Q:4:64"), 0);
    EXPECT_STREQ(creator.GetName(), "/Q:4:64");
    CMessageQueuePort opener;
    ASSERT_EQ(opener.Open("/Q:4:64"), 0);

    ASSERT_EQ(opener.Send("0123456789", 10, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    char buffer[64] = {};
    EXPECT_EQ(creator.Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT), 10);
    // Only ten characters were sent, without a terminator; the zeroed buffer supplies it.
    EXPECT_STREQ(buffer, "0123456789");

    // Results of synchronous calls are not carried by this port.
    EXPECT_EQ(opener.WaitSyncCall(), 0);
    EXPECT_EQ(opener.SignalSyncCall(5), 5);

    // Only the creator's close removes the queue.
    EXPECT_EQ(opener.Close(), 0);
    OSAC::CMessageQueue queue;
    EXPECT_EQ(queue.Open("/Q"), 0);
    queue.Close();
    EXPECT_EQ(creator.Close(), 0);
    EXPECT_EQ(queue.Open("/Q"), -1);
}

TEST(MessageQueuePortTest, SmallReceiveBufferIsNeverOverrun) {
    CMessageQueuePort port;
    port.Open("/Q:4:64");
    ASSERT_EQ(port.Send("a message of 23 bytes..", 23, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    ASSERT_EQ(port.Send("short", 5, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    char buffer[16];
    std::memset(buffer, 0x5A, sizeof(buffer));
    // 23 bytes do not fit in 10, so the message is taken off the queue and dropped; the next
    // receive gets "short".
    EXPECT_EQ(port.Receive(buffer, 10, IPort::IPORT_NONBLOCK_TIMEOUT), -1);
    for (char byte : buffer) {
        ASSERT_EQ(byte, 0x5A);
    }
    EXPECT_EQ(port.Receive(buffer, 10, IPort::IPORT_NONBLOCK_TIMEOUT), 5);
    EXPECT_EQ(std::memcmp(buffer, "short", 5), 0);
    port.Close();
}

TEST(MessageQueuePortTest, SendOnAFullQueueWaitsWhateverTheTimeout) {
    CMessageQueuePort port;
    port.Open("/F:2:16");
    ASSERT_EQ(port.Send("1", 1, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    // With room for two messages the queue is now full, so a third send has to wait.
    ASSERT_EQ(port.Send("2", 1, IPort::IPORT_NONBLOCK_TIMEOUT), 0);

    std::atomic<bool> sending{false};
    std::atomic<bool> sent{false};
    // Neither 0 nor -1, so a result not yet stored cannot pass for one of the send.
    std::atomic<int> result{-2};
    std::thread sender([&] {
        sending = true;
        result = port.Send("3", 1, IPort::IPORT_NONBLOCK_TIMEOUT);
        sent = true;
    });
    // Waiting for the thread to start keeps its start-up time out of the 300 ms below.
    while (!sending) {
        std::this_thread::yield();
    }
    // A send that did not wait would have finished long before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(sent);

    char buffer[16];
    // Taking the oldest message makes the room that lets the blocked send finish, so this must
    // come before the join.
    EXPECT_EQ(port.Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT), 1);
    EXPECT_EQ(buffer[0], '1');
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(result, 0);
    for (char expected : {'2', '3'}) {
        EXPECT_EQ(port.Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT), 1);
        EXPECT_EQ(buffer[0], expected);
    }
    port.Close();
}
