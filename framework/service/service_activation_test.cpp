/*
 * Starts real service processes and follows them from activation to exit. The probe port sends
 * them frames and receives their greetings, replies and farewells, while waitpid shows how rprun
 * ended. The tests cover finalizing, traffic between two processes, publishing to a subscriber
 * whose mailbox is full, names that cannot be activated and the expansion of the broker name.
 * Tests that expect frames in a fixed order first wait for the greeting, which would otherwise be
 * mixed in with them.
 */
#include "service/service_activation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "config/port_map.h"
#include "message/service_message.h"
#include "service/service_test_support.h"

namespace {

int Id(const char* service) {
    return CPortMap::GetInstance()->GetServiceId(service);
}

class ServiceProcessTest : public ::testing::Test {
protected:
    void TearDown() override { CleanUpAfterTest(&m_vecProcesses); }

    pid_t Start(const std::vector<std::string>& names) {
        const pid_t pid = StartServiceProcess(names);
        // Recorded at once, so that TearDown knows the process even when a later assertion ends
        // the test early.
        m_vecProcesses.push_back(pid);
        return pid;
    }

    std::vector<pid_t> m_vecProcesses;
};

TEST_F(ServiceProcessTest, FinalizeEndsTheServiceAndRprunReturnsZeroAfterDeletingIt) {
    // A reply id of 0 asks for no answer, so the farewell is the first frame; with 0x77 the reply
    // precedes it, since OnReceive answers before it ends the thread.
    for (int replyId : {0, 0x77}) {
        SCOPED_TRACE(replyId);
        const pid_t pid = Start({"/Echo"});
        ASSERT_TRUE(AwaitHello({"/Echo"}));
        ASSERT_EQ(0, ProbeLifecycle("/Echo", eMSGTYPE_FRAME_FINALIZE, replyId));
        ProbeFrame_t frame;
        if (replyId != 0) {
            ASSERT_TRUE(ProbeReceive(&frame));
            EXPECT_EQ(replyId, frame.nId);
        }
        // The destructor's farewell comes from rprun, after the thread was joined.
        ASSERT_TRUE(ProbeReceive(&frame));
        EXPECT_EQ(eTEST_GONE, frame.nId);
        EXPECT_EQ(Id("/Echo"), frame.nParam);
        int status = 0;
        // Waiting for this pid shows that rprun returned by itself, with no further stop frame.
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}

TEST_F(ServiceProcessTest, UserMessagesAndCallsFlowBetweenProcesses) {
    const pid_t echo = Start({"/Echo"});
    ASSERT_TRUE(AwaitHello({"/Echo"}));
    const pid_t peer = Start({"/Peer"});
    ASSERT_TRUE(AwaitHello({"/Peer"}));

    // Probe -> /Echo -> /Peer -> /Echo -> probe.
    const char target[] = "/Peer";
    // The payload is the target's name without its closing zero, 5 bytes for /Peer. The 9 has to
    // survive the entire round trip.
    ASSERT_EQ(0, ProbeSend("/Echo", eTEST_FORWARD, 9, target, sizeof(target) - 1));
    ProbeFrame_t frame;
    ASSERT_TRUE(ProbeReceive(&frame));
    EXPECT_EQ(eTEST_RELAYED, frame.nId);
    EXPECT_EQ(9, frame.nParam);
    EXPECT_EQ(Id("/Echo"), frame.nSender);
    // Calls the second process directly; 21 doubled shows that its own OnMessage answered.
    EXPECT_EQ(42, ProbeCall("/Peer", eTEST_CALL, 21));

    EXPECT_EQ(0, StopServiceProcess(peer, {"/Peer"}));
    EXPECT_EQ(0, StopServiceProcess(echo, {"/Echo"}));
}

// Publications of `copies` on `topic` from /Echo, with /Slow subscribed but not yet running.
void PublishToStoppedSubscriber(const char* topicName, bool alsoProbe, int copies) {
    AServiceMessage subscription("/Probe", "/Echo", 0);
    // The subscription names /Slow, although the probe sends it on that service's behalf: /Slow is
    // not running and cannot subscribe itself.
    ASSERT_EQ(0, subscription.Subscribe("/Slow", topicName, 0, 0, 0));
    if (alsoProbe) {
        ASSERT_EQ(0, subscription.Subscribe("/Probe", topicName, 0, 0, 0));
    }
    ASSERT_EQ(2, ProbeCall("/Echo", eTEST_CALL, 1));  // subscriptions recorded
    const int topic = CPortMap::GetInstance()->GetTopicId(topicName);
    // Asks for `copies` publications in one message, so they are produced by a single handler run
    // in /Echo.
    ASSERT_EQ(0, ProbeSend("/Echo", eTEST_PUBLISH, copies, &topic, sizeof(topic)));
}

TEST_F(ServiceProcessTest, AcknowledgedTopicWaitsForRoomInAFullSubscriber) {
    constexpr int kCopies = 20;  // far more than /Slow's mailbox holds
    const pid_t echo = Start({"/Echo"});
    ASSERT_TRUE(AwaitHello({"/Echo"}));
    PublishToStoppedSubscriber("EchoAck", false, kCopies);
    // Started only after the publish request, so the mailbox fills up first and the publisher has
    // to wait until /Slow takes frames out.
    const pid_t slow = Start({"/Slow"});

    int forwarded = 0;
    bool done = false;
    bool hello = false;
    ProbeFrame_t frame;
    // Greeting, completion and forwarded copies come from two processes and can interleave in
    // several ways, so the loop waits for all three. Only the copies among themselves have a fixed
    // order, 0 to 19. A failed receive also ends the loop, and the checks after it then report
    // what is missing.
    while ((forwarded < kCopies || !done || !hello) && ProbeReceive(&frame)) {
        if (frame.nId == eTEST_FORWARDED) {
            EXPECT_EQ(forwarded, frame.nParam);
            ++forwarded;
        } else if (frame.nId == eTEST_DONE) {
            EXPECT_EQ(kCopies, frame.nParam);
            done = true;
        } else {
            EXPECT_EQ(eTEST_HELLO, frame.nId);
            hello = true;
        }
    }
    EXPECT_EQ(kCopies, forwarded);
    EXPECT_TRUE(done);
    ASSERT_EQ(0, ProbeSend("/Slow", eTEST_FLUSH, 0));
    ASSERT_TRUE(ProbeReceive(&frame));
    EXPECT_EQ(eTEST_FLUSHED, frame.nId);
    // The flush answer carries the number of copies /Slow has handled, which must be all 20.
    EXPECT_EQ(kCopies, frame.nParam);

    EXPECT_EQ(0, StopServiceProcess(slow, {"/Slow"}));
    EXPECT_EQ(0, StopServiceProcess(echo, {"/Echo"}));
}

TEST_F(ServiceProcessTest, UnacknowledgedTopicLosesOnlyTheFullSubscribersCopies) {
    constexpr int kCopies = 20;
    const pid_t echo = Start({"/Echo"});
    ASSERT_TRUE(AwaitHello({"/Echo"}));
    // The probe subscribes as well, so that losses at /Slow can be told apart from losses for
    // everyone.
    PublishToStoppedSubscriber("EchoLossy", true, kCopies);

    // The publisher does not wait for /Slow: every copy of the probe arrives, then the end.
    ProbeFrame_t frame;
    for (int i = 0; i < kCopies; ++i) {
        ASSERT_TRUE(ProbeReceive(&frame));
        EXPECT_EQ(eMSGTYPE_FRAME_PUBLISH, frame.nType);
        EXPECT_EQ(i, frame.nParam);
    }
    ASSERT_TRUE(ProbeReceive(&frame));
    EXPECT_EQ(eTEST_DONE, frame.nId);

    // Started after the publisher reported completion, so it finds just what fitted into its
    // mailbox.
    const pid_t slow = Start({"/Slow"});
    ASSERT_TRUE(AwaitHello({"/Slow"}));
    ASSERT_EQ(0, ProbeSend("/Slow", eTEST_FLUSH, 0));
    int kept = 0;
    // Stops at the first frame that is not a forwarded copy, which must be the flush answer. The
    // mailbox is read in order, so the flush comes after all copies that were kept.
    while (ProbeReceive(&frame) && frame.nId == eTEST_FORWARDED) {
        // The kept copies are numbered 0, 1, 2 and so on without a gap: the early ones found room
        // and the later ones were lost.
        EXPECT_EQ(kept, frame.nParam);
        ++kept;
    }
    EXPECT_EQ(eTEST_FLUSHED, frame.nId);
    EXPECT_EQ(kept, frame.nParam);
    // The exact count depends on the mailbox size, so the test only demands that some copies were
    // kept and some lost.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kCopies);

    EXPECT_EQ(0, StopServiceProcess(slow, {"/Slow"}));
    EXPECT_EQ(0, StopServiceProcess(echo, {"/Echo"}));
}

TEST_F(ServiceProcessTest, NameWithoutALocalServiceEndsTheProcessAtOnce) {
    // For each of these names activation stops before an activity exists, so no service thread
    // runs and nothing greets the probe.
    for (const char* name : {"/NoClass", "/Remote", "/NotInTheMap"}) {
        SCOPED_TRACE(name);
        const pid_t pid = Start({name});
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_TRUE(ProbeIsEmpty());
    }
}

TEST_F(ServiceProcessTest, BrokerStartsOneInstancePerDirectLink) {
    const pid_t pid = Start({"broker"});
    // One name on the command line has to produce two greetings, one for each direct link of the
    // local node.
    ASSERT_TRUE(AwaitHello({"/broker_A_B", "/broker_A_C"}));
    // Different arguments, 1 and 2, give different answers, 2 and 4, so each instance is seen to
    // handle its own call.
    EXPECT_EQ(2, ProbeCall("/broker_A_B", eTEST_CALL, 1));
    EXPECT_EQ(4, ProbeCall("/broker_A_C", eTEST_CALL, 2));
    EXPECT_EQ(0, StopServiceProcess(pid, {"/broker_A_B", "/broker_A_C"}));
    // The relay /D has no broker of its own.
    EXPECT_TRUE(ProbeIsEmpty());
}

}  // namespace
