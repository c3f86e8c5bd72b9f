// Two nodes on this machine, each a process tree of its own: node /A (a broker instance for
// its link and the test services /SvcA and /SvcA2; this test process is its probe) and a peer
// node linked to it over TCP, UDP or a pair of mailboxes, with the test service that publishes
// the peer's topic. Frames, subscriptions, publications and the results of synchronous calls
// cross the link through the broker instances at both ends.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "broker/broker_test_support.h"
#include "config/port_map.h"

namespace {

struct LinkCase_t {
    const NodeLink_t* poLink;
    // UDP loses datagrams when a burst overruns the receiver's small socket buffer, as the link
    // allows: publications over it are asked for one at a time.
    bool bBurst;
    // A UDP server that restarts hears of its client only when the client sends.
    bool bServerRestartRecovers;
};

class BrokerNodesTest : public ::testing::TestWithParam<LinkCase_t> {
protected:
    void SetUp() override {
        m_stLink = *GetParam().poLink;
        if (GetParam().poLink == &kSerialLink && !SerialLineIsUp())
            GTEST_SKIP() << "no serial line: socat is not installed";
        ProbeDrain();
        StartNodeA();
        StartPeer();
        ASSERT_TRUE(AwaitPong(m_stLink.pcService)) << "the link never came up";
    }

    // The peer is stopped through the link, then node /A with its link down.
    void TearDown() override {
        if (m_nPeer > 0) {
            EXPECT_EQ(0, StopNode(m_nPeer, m_stLink.pcService));
        }
        if (m_nNodeA > 0) {
            EXPECT_EQ(0, StopNode(m_nNodeA, "/SvcA"));
        }
    }

    void StartNodeA() {
        m_nNodeA = StartNode("/A", {m_stLink.pcBrokerA, "/SvcA", "/SvcA2"});
        ASSERT_TRUE(AwaitHello({"/SvcA", "/SvcA2"}));
    }

    void StartPeer() { m_nPeer = StartNode(m_stLink.pcNode, {m_stLink.pcBrokerPeer, m_stLink.pcService}); }

    int Call(const char* service, int id, int param) {
        int result = 0;
        EXPECT_TRUE(ProbeCall(service, id, param, &result)) << "the call was never answered";
        return result;
    }

    // The subscriber count `service` reports for `topic`, once it is `expected` or after 30 s: a
    // subscription made at the other end of a link reaches this end some time after its DONE.
    int CountOnceSettled(const char* service, const char* topic, int expected) {
        int count = Call(service, eBT_COUNT, TopicId(topic));
        for (int attempt = 0; count != expected && attempt < 1500; ++attempt) {
            usleep(20000);
            count = Call(service, eBT_COUNT, TopicId(topic));
        }
        return count;
    }

    void Tell(const char* service, int id, const char* topic) {
        ASSERT_EQ(0, ProbeSend(service, id, 0, topic));
        ProbeFrame_t done;
        ASSERT_TRUE(ProbeAwait(eBT_DONE, &done));
    }

    // `publisher` publishes `copies` on `topic`; the sequence numbers that each of
    // `subscribers` received, by service id.
    std::map<int, std::vector<int>> Publish(const char* publisher, const char* topic, int copies,
                                            int subscribers) {
        std::map<int, std::vector<int>> received;
        const int rounds = GetParam().bBurst ? 1 : copies;
        const int perRound = GetParam().bBurst ? copies : 1;
        for (int round = 0; round < rounds; ++round) {
            EXPECT_EQ(0, ProbeSend(publisher, eBT_PUBLISH, perRound, topic));
            for (int i = 0; i < perRound * subscribers; ++i) {
                ProbeFrame_t frame;
                if (!ProbeAwait(eBT_RECEIVED, &frame))
                    return received;
                received[frame.nSender].push_back(perRound == 1 ? round : frame.nParam);
            }
        }
        return received;
    }

    int Id(const char* service) { return CPortMap::GetInstance()->GetServiceId(service); }
    int TopicId(const char* topic) { return CPortMap::GetInstance()->GetTopicId(topic); }

    NodeLink_t m_stLink = {};
    pid_t m_nNodeA = 0;
    pid_t m_nPeer = 0;
};

std::vector<int> Sequence(int count) {
    std::vector<int> sequence;
    for (int i = 0; i < count; ++i)
        sequence.push_back(i);
    return sequence;
}

TEST_P(BrokerNodesTest, UserMessagesCrossBothWays) {
    ProbeFrame_t frame;
    ASSERT_EQ(0, ProbeSend("/SvcA", eBT_PING_VIA, 77, m_stLink.pcService));
    ASSERT_TRUE(ProbeAwait(eBT_RELAYED, &frame));
    EXPECT_EQ(77, frame.nParam);
    EXPECT_EQ(Id("/SvcA"), frame.nSender);

    ASSERT_EQ(0, ProbeSend(m_stLink.pcService, eBT_PING_VIA, 78, "/SvcA2"));
    ASSERT_TRUE(ProbeAwait(eBT_RELAYED, &frame));
    EXPECT_EQ(78, frame.nParam);
    EXPECT_EQ(Id(m_stLink.pcService), frame.nSender);
}

// Across nodes the result travels in the 16-bit parameter of an acknowledgement.
TEST_P(BrokerNodesTest, SynchronousCallResultsCrossAsSixteenBits) {
    struct Case {
        int nResult;
        int nArrives;
    };
    for (const Case& c : {Case{7, 7}, Case{0, 0}, Case{-1, 65535}, Case{70000, 70000 & 0xFFFF}})
        EXPECT_EQ(c.nArrives, Call(m_stLink.pcService, eBT_CALL, c.nResult)) << c.nResult;
}

TEST_P(BrokerNodesTest, LocalSubscribersReceiveEveryPublicationOfARemoteTopic) {
    const char* topic = m_stLink.pcTopic;
    const char* publisher = m_stLink.pcService;
    Tell("/SvcA", eBT_SUBSCRIBE, topic);
    Tell("/SvcA2", eBT_SUBSCRIBE, topic);
    // The publisher's side lists only the broker at its end of the link.
    EXPECT_EQ(1, CountOnceSettled(publisher, topic, 1));
    const int copies = 20;
    std::map<int, std::vector<int>> received = Publish(publisher, topic, copies, 2);
    EXPECT_EQ(Sequence(copies), received[Id("/SvcA")]);
    EXPECT_EQ(Sequence(copies), received[Id("/SvcA2")]);

    // With one of two local subscribers gone the broker stays subscribed for the other.
    Tell("/SvcA2", eBT_UNSUBSCRIBE, topic);
    EXPECT_EQ(1, Call(publisher, eBT_COUNT, TopicId(topic)));
    received = Publish(publisher, topic, 1, 1);
    EXPECT_EQ(Sequence(1), received[Id("/SvcA")]);
    // A copy for /SvcA2 would have reached its mailbox before the ping that follows.
    std::vector<ProbeFrame_t> skipped;
    ProbeFrame_t pong;
    ASSERT_EQ(0, ProbeSend("/SvcA2", eBT_PING, 5));
    ASSERT_TRUE(ProbeAwait(eBT_PONG, &pong, 30000, &skipped));
    for (const ProbeFrame_t& frame : skipped)
        EXPECT_FALSE(frame.nId == eBT_RECEIVED && frame.nSender == Id("/SvcA2"));

    Tell("/SvcA", eBT_UNSUBSCRIBE, topic);
    EXPECT_EQ(0, CountOnceSettled(publisher, topic, 0));
}

TEST_P(BrokerNodesTest, RemoteSubscriberReceivesEveryPublicationOfALocalTopic) {
    Tell(m_stLink.pcService, eBT_SUBSCRIBE, "TopicA");
    EXPECT_EQ(1, CountOnceSettled("/SvcA", "TopicA", 1));
    const int copies = 20;
    std::map<int, std::vector<int>> received = Publish("/SvcA", "TopicA", copies, 1);
    EXPECT_EQ(Sequence(copies), received[Id(m_stLink.pcService)]);
    Tell(m_stLink.pcService, eBT_UNSUBSCRIBE, "TopicA");
    EXPECT_EQ(0, CountOnceSettled("/SvcA", "TopicA", 0));
}

TEST_P(BrokerNodesTest, LinkIsRestoredWhenTheOtherEndRestarts) {
    KillNode(m_nPeer);
    StartPeer();
    EXPECT_TRUE(AwaitPong(m_stLink.pcService)) << "not restored after the peer restarted";
    if (!GetParam().bServerRestartRecovers)
        return;
    KillNode(m_nNodeA);
    StartNodeA();
    EXPECT_TRUE(AwaitPong(m_stLink.pcService)) << "not restored after node /A restarted";
}

TEST_P(BrokerNodesTest, NodeWhoseLinkNeverCameUpStopsPromptly) {
    KillNode(m_nPeer);
    m_nPeer = 0;
    KillNode(m_nNodeA);
    StartNodeA();
}

INSTANTIATE_TEST_SUITE_P(
    Links, BrokerNodesTest,
    ::testing::Values(LinkCase_t{&kTcpLink, true, true}, LinkCase_t{&kUdpLink, false, false},
                      LinkCase_t{&kSerialLink, true, true}, LinkCase_t{&kMailboxLink, true, true}),
    [](const ::testing::TestParamInfo<LinkCase_t>& info) { return std::string(info.param.poLink->pcKind); });

}  // namespace
