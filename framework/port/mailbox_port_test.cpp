/*
 * Exercises CMailboxPort on a real mailbox named "/A": creation and sharing, the frame limit,
 * small receive buffers, reopening, synchronous results and a port that was never opened. The
 * fixture removes the mailbox around each test, so the first Open in a test is the one that
 * creates it. Other processes are children, started by RunInChild or by fork, that report through
 * their exit codes. Most sends and receives do not block, so a missing mail shows as -1 instead of
 * a hang.
 */
#include "port/mailbox_port.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ipc/mail.h"
#include "osac/mailbox.h"
#include "osac/test_child.h"

namespace {
// A mail size of 256 leaves 248 bytes of payload, which is why buffers of 248 bytes recur below.
const char kAddress[] = "/A:256:256:1025";

// Byte i holds i * 7 + 1 cut to a char: 1, 8, 15 and so on. As 7 is odd, no value repeats within
// 256 bytes, so lost or shifted bytes show up in a comparison.
std::vector<char> Frame(int length) {
    std::vector<char> frame(length);
    for (int i = 0; i < length; ++i) {
        frame[i] = static_cast<char>(i * 7 + 1);
    }
    return frame;
}

// Every test starts without the mailbox and removes what it made.
class MailboxPortTest : public ::testing::Test {
protected:
    void SetUp() override { MAIL_Destroy("/A"); }
    void TearDown() override { MAIL_Destroy("/A"); }
};
}  // namespace

TEST_F(MailboxPortTest, FirstOpenCreatesAndLaterOpensShareTheMailbox) {
    CMailboxPort port;
    ASSERT_EQ(port.Open(kAddress), 0);
    EXPECT_STREQ(port.GetName(), kAddress);
    OSAC::CMailbox mailbox;
    // A handle opened by the bare name shows that the port used only the text before the first ":"
    // to name the mailbox.
    ASSERT_EQ(mailbox.Open("/A"), 0);
    EXPECT_EQ(mailbox.GetMailSize(), 256);
    EXPECT_EQ(mailbox.GetMailboxSize(), 1025);

    // A mail left before the second process opens the port proves it did not re-create it.
    ASSERT_EQ(port.Send("early", 5, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    // The child's exit code tells which check failed: 1 the name, 2 the length, 3 the content.
    EXPECT_EQ(RunInChild([] {
                  CMailboxPort other;
                  other.Open(kAddress);
                  char buffer[248] = {};
                  if (std::strcmp(other.GetName(), kAddress) != 0) {
                      return 1;
                  }
                  if (other.Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT) != 5) {
                      return 2;
                  }
                  return std::memcmp(buffer, "early", 5) == 0 ? 0 : 3;
              }),
              0);
    // The child took the mail, and the count seen here fell to 0, so both processes use one
    // mailbox.
    EXPECT_EQ(mailbox.GetCount(), 0);
    EXPECT_EQ(port.Close(), 0);
}

TEST_F(MailboxPortTest, FrameLimitIsMailSizeMinusEight) {
    CMailboxPort port;
    port.Open(kAddress);
    std::vector<char> largest = Frame(248);
    std::vector<char> tooLarge = Frame(249);
    // 249 + 8 = 257 exceeds the mail size, while 248 + 8 = 256 just fills it. The refused frame
    // goes first, so the receives below also prove that nothing of it was queued.
    EXPECT_EQ(port.Send(tooLarge.data(), 249, IPort::IPORT_NONBLOCK_TIMEOUT), -1);
    ASSERT_EQ(port.Send(largest.data(), 248, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    std::vector<char> buffer(248);
    EXPECT_EQ(port.Receive(buffer.data(), 248, IPort::IPORT_NONBLOCK_TIMEOUT), 248);
    EXPECT_EQ(buffer, largest);
    EXPECT_EQ(port.Receive(buffer.data(), 248, IPort::IPORT_NONBLOCK_TIMEOUT), -1);  // empty
    port.Close();
}

TEST_F(MailboxPortTest, FrameFromAnotherProcessArrivesExactly) {
    CMailboxPort port;
    port.Open(kAddress);
    std::vector<char> frame = Frame(200);
    EXPECT_EQ(RunInChild([&frame] {
                  CMailboxPort sender;
                  sender.Open(kAddress);
                  return sender.Send(frame.data(), 200, IPort::IPORT_INFINITE_TIMEOUT) == 0 ? 0 : 1;
              }),
              0);
    std::vector<char> buffer(248);
    ASSERT_EQ(port.Receive(buffer.data(), 248, IPort::IPORT_INFINITE_TIMEOUT), 200);
    // Vectors compare their sizes too, so the buffer is cut to the received length first.
    buffer.resize(200);
    EXPECT_EQ(buffer, frame);
    port.Close();
}

TEST_F(MailboxPortTest, SmallReceiveBufferIsNeverOverrun) {
    CMailboxPort port;
    port.Open(kAddress);
    std::vector<char> frame = Frame(100);
    ASSERT_EQ(port.Send(frame.data(), 100, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    ASSERT_EQ(port.Send(frame.data(), 40, IPort::IPORT_NONBLOCK_TIMEOUT), 0);

    char buffer[64];
    std::memset(buffer, 0x5A, sizeof(buffer));
    // 50 is below the capacity of 248, so the mail passes through the scratch buffer, where its
    // 100 bytes are found too long. The array has 64 bytes, so the check also covers those past
    // the 50 offered.
    EXPECT_EQ(port.Receive(buffer, 50, IPort::IPORT_NONBLOCK_TIMEOUT), -1);  // dropped, not cut
    for (char byte : buffer) {
        ASSERT_EQ(byte, 0x5A);
    }
    EXPECT_EQ(port.Receive(buffer, 50, IPort::IPORT_NONBLOCK_TIMEOUT), 40);
    EXPECT_EQ(std::memcmp(buffer, frame.data(), 40), 0);
    // Only the 40 received bytes are copied; the byte after them keeps its fill.
    EXPECT_EQ(buffer[40], 0x5A);
    port.Close();
}

TEST_F(MailboxPortTest, ReopenedPortFindsTheMailsLeftInIt) {
    CMailboxPort port;
    port.Open(kAddress);
    ASSERT_EQ(port.Send("kept", 4, IPort::IPORT_NONBLOCK_TIMEOUT), 0);
    EXPECT_EQ(port.Close(), 0);
    EXPECT_STREQ(port.GetName(), "");
    // The closed port has no mailbox, so "lost" is never queued and the receive after reopening
    // finds "kept" first.
    EXPECT_EQ(port.Send("lost", 4, IPort::IPORT_NONBLOCK_TIMEOUT), -1);

    port.Open(kAddress);
    char buffer[248];
    EXPECT_EQ(port.Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT), 4);
    EXPECT_EQ(std::memcmp(buffer, "kept", 4), 0);
    port.Close();
}

TEST_F(MailboxPortTest, SyncCallResultReachesAWaiterInAnotherProcess) {
    CMailboxPort caller;
    caller.Open(kAddress);
    // As flag words these are all 32 bits set, none set, and the low 16 set.
    for (int result : {-1, 0, 65535}) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t waiter = fork();
        if (waiter == 0) {
            CMailboxPort own;
            own.Open(kAddress);
            char ready = 'r';
            // The byte reports that the child has opened its port. The parent reads it before
            // signalling, so the result is not sent before the child has the flag.
            if (write(pipeEnds[1], &ready, 1) != 1) {
                _exit(100);
            }
            int got = own.WaitSyncCall();
            // _exit ends the forked copy at once, without running destructors or the rest of the
            // test program.
            _exit(got == result ? 0 : 1);
        }
        char ready = 0;
        ASSERT_EQ(read(pipeEnds[0], &ready, 1), 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);

        EXPECT_EQ(caller.SignalSyncCall(result), 0);
        int status = 0;
        ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "result " << result;
    }
    caller.Close();
}

// A call given up at its time-out may still be answered; that late result is dropped before
// the next call, which then waits for its own.
TEST_F(MailboxPortTest, TimedSyncCallGivesUpAndALateResultIsDropped) {
    CMailboxPort port;
    port.Open(kAddress);
    EXPECT_EQ(port.WaitSyncCall(20), -1) << "nobody answered";
    EXPECT_EQ(port.SignalSyncCall(5), 0);  // the late answer
    port.DropLateSyncCall();
    EXPECT_EQ(port.WaitSyncCall(20), -1) << "the late answer is not taken for a new one";
    EXPECT_EQ(port.SignalSyncCall(6), 0);
    EXPECT_EQ(port.WaitSyncCall(IPort::IPORT_INFINITE_TIMEOUT), 6);
    port.Close();
}

TEST_F(MailboxPortTest, UnopenedPortFails) {
    CMailboxPort port;
    char buffer[8];
    EXPECT_EQ(port.Send("x", 1, IPort::IPORT_NONBLOCK_TIMEOUT), -1);
    EXPECT_EQ(port.Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT), -1);
    EXPECT_STREQ(port.GetName(), "");
    EXPECT_EQ(port.Close(), 0);
}
