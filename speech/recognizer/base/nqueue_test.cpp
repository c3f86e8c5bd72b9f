/*
 * Checks that the newest frame is held back until the end of input, that a push after it is
 * refused, and that a queue can be used again after reset(). Frames are told apart by their first
 * value alone, and each refusal is compared with the queue's full message text.
 */
#include "base/nqueue.h"

#include <gtest/gtest.h>

#include "base/nerror_test_util.h"
#include "base/nframe.h"

namespace {

char const kPopMessage[] = "NQueue::pop() - tried popping an element from the queue while none was available";
char const kPushMessage[] =
    "NQueue::push() - tried pushing a new element after NQueue::finish() has been called";

// Only element 0 is set; the size of 3 lets a test see that a popped frame kept its length.
NFrame FrameOf(float fValue) {
    NFrame frame;
    frame.resize(3);
    frame[0] = fValue;
    return frame;
}

}  // namespace

TEST(NQueueTest, TheNewestFrameIsHeldBackUntilFinish) {
    NQueue<NFrame> queue;
    queue.push(FrameOf(1));
    EXPECT_FALSE(queue.isAvailable());
    EXPECT_EQ(queue.queued(), 1u);
    // The refused pop throws before it touches the list or the counters, so one frame is still
    // queued afterwards.
    EXPECT_EQ(ThrownText([&] { queue.pop(); }), kPopMessage);
    EXPECT_EQ(queue.queued(), 1u);

    queue.push(FrameOf(2));
    queue.push(FrameOf(3));
    EXPECT_EQ(queue.pop()[0], 1.0f);
    EXPECT_EQ(queue.pop()[0], 2.0f);
    // Three pushes less two pops leave one frame, and 1 > 1 is false, so frame 3 waits for
    // finish().
    EXPECT_EQ(ThrownText([&] { queue.pop(); }), kPopMessage);

    queue.finish();
    EXPECT_TRUE(queue.isAvailable());
    const NFrame last = queue.pop();
    EXPECT_EQ(last[0], 3.0f);
    EXPECT_EQ(last.size(), 3u);
    EXPECT_FALSE(queue.isAvailable());
    EXPECT_EQ(queue.queued(), 0u);
}

TEST(NQueueTest, PushAfterFinishIsRefusedUntilReset) {
    NQueue<NFrame> queue;
    queue.push(FrameOf(1));
    queue.finish();
    EXPECT_EQ(ThrownText([&] { queue.push(FrameOf(2)); }), kPushMessage);
    EXPECT_EQ(queue.queued(), 1u);
    queue.reset();
    EXPECT_EQ(queue.queued(), 0u);
    queue.push(FrameOf(4));
    queue.push(FrameOf(5));
    EXPECT_EQ(queue.pop()[0], 4.0f);
    // A queue destroyed with frames still in it frees them (checked by the sanitizer runs).
}

TEST(NQueueTest, EmptiedQueueTakesNewFramesAsHeadAndTail) {
    NQueue<NFrame> queue;
    queue.push(FrameOf(1));
    queue.push(FrameOf(2));
    queue.finish();
    // Both frames leave by pop, so the list runs empty before reset().
    queue.pop();
    queue.pop();
    queue.reset();
    queue.push(FrameOf(6));
    queue.push(FrameOf(7));
    queue.finish();
    EXPECT_EQ(queue.pop()[0], 6.0f);
    EXPECT_EQ(queue.pop()[0], 7.0f);
}
