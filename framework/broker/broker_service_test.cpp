// Routing by one broker instance, driven by hand in this process: /broker_A_E of node /A, whose
// link /E (with the relay /F behind it) is a pair of mailboxes that the test plays the far
// end of. Frames are taken from the instance's mailbox and handed to OnReceive as its service
// thread would.
#include "broker/broker_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "broker/broker_test_support.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "support/port_map_fixture.h"

namespace {

// These ids must agree with the port map the tests run with, as the expectations compare plain
// numbers. The broker's 3 lies below the fan-out limit of 11, the services' ids do not.
constexpr int kBrokerId = 3;  // /broker_A_E
constexpr int kProbeId = 13;
constexpr int kSvcAId = 11;
constexpr int kSvcEId = 51;
constexpr int kTopicA = 1;
constexpr int kTopicE = 5;
const char kBroker[] = "/broker_A_E";

// Copies the frame as the message holds it, so the bytes outlive the message. The length comes
// from the header's size field, which therefore has to be filled in already.
std::vector<signed char> Bytes(AServiceMessage* message) {
    const signed char* frame = message->Serialize(nullptr);
    return std::vector<signed char>(frame, frame + message->GetMessageFrameworkSize());
}

// An empty result means that no frame came in time; by default it looks once without waiting. The
// bytes are converted to signed so that they compare directly with those from Bytes.
std::vector<signed char> Received(const char* service, int timeoutMs = 0) {
    std::vector<unsigned char> frame = test_support::ReceiveFrame(service, timeoutMs);
    return std::vector<signed char>(frame.begin(), frame.end());
}

// A user frame from `sender` to `receiver` as it stands after sending (time, checksum, size).
std::vector<signed char> UserFrame(const char* sender, const char* receiver, int param, IPort* through,
                                   int timeout = IPort::IPORT_INFINITE_TIMEOUT) {
    // Eight bytes hold the seven letters of "payload" and the terminating zero.
    AServiceMessage message(sender, receiver, 8);
    if (through != nullptr)
        message.SetServicePort(through);
    // Folds the results into two: a negative one becomes -1 and fails the expectation, zero or
    // more counts as sent.
    EXPECT_EQ(0, message.SendMessage(0x42, param, "payload", 8, timeout) < 0 ? -1 : 0);
    return Bytes(&message);
}

// Runs a real link worker once the broker is started, but no service thread: the test thread takes
// that part through RouteNext, so a frame is routed exactly when a test asks for it.
class BrokerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Requires the port map to hold a CTestMailboxConnect for /E: the cast does not check the
        // type, and the assertion below catches only a missing connect.
        m_poLink = static_cast<CTestMailboxConnect*>(CPortMap::GetInstance()->GetConnectPort("/E"));
        ASSERT_NE(nullptr, m_poLink);
        // The mailboxes belong to the process and not to the fixture, so a frame left by an
        // earlier test would be taken for a result of this one.
        for (const char* service : {kBroker, "/Probe", "/SvcA", "/SvcA2"})
            test_support::DrainMailbox(service);
        m_oFarEnd.Drain();
        // Name and parameters have to be in place before StartBroker, because Initialize reads
        // both.
        m_oBroker.SetName(kBroker);
        m_oBroker.SetParameterList(&m_oParameters);
    }

    void TearDown() override {
        // Stops the worker before the mailboxes are emptied, so that it cannot put another frame
        // into them afterwards. After a test that has finalized the broker itself this call finds
        // no workers.
        m_oBroker.Finalize();
        m_oFarEnd.Drain();
        for (const char* service : {kBroker, "/Probe", "/SvcA", "/SvcA2"})
            test_support::DrainMailbox(service);
    }

    void StartBroker() {
        // Initialize returns without waiting for the connection unless the connect is in mode
        // "sync", hence the separate wait.
        ASSERT_EQ(0, m_oBroker.Initialize());
        AwaitLinkUp();
    }

    // Polls every 5 ms for at most 30 seconds. The loop ends on success and on time-out alike; the
    // assertion after it tells the two apart.
    void AwaitLinkUp() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_poLink->IsConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(m_poLink->IsConnected());
    }

    // Hands the next frame of the instance's mailbox to OnReceive: its result, or -2 when no
    // frame came.
    int RouteNext(int timeoutMs = 30000) {
        // The -2 for an empty mailbox differs from the 0 and -1 of OnReceive, so a test can tell a
        // lost frame from a refused one.
        std::vector<unsigned char> frame = test_support::ReceiveFrame(kBroker, timeoutMs);
        if (frame.empty())
            return -2;
        AServiceMessage message(reinterpret_cast<signed char*>(frame.data()), static_cast<int>(frame.size()));
        return m_oBroker.OnReceive(&message);
    }

    // Sending to this port puts a frame straight into the instance's mailbox, past the link and
    // its worker.
    IPort* BrokerPort() { return CPortMap::GetInstance()->GetServicePort(kBroker); }

    // Looks without waiting, so it says something only after RouteNext has returned. It also
    // consumes: a frame it finds is gone from its mailbox.
    bool NothingMoved() {
        return m_oFarEnd.Take().empty() && Received(kBroker).empty() && Received("/Probe").empty() &&
               Received("/SvcA").empty();
    }

    // Declared before the broker and so destroyed after it, since the broker keeps a pointer to
    // the list.
    CParameterList m_oParameters;
    CBrokerService m_oBroker;
    CTestMailboxConnect* m_poLink = nullptr;
    CFarEnd m_oFarEnd{"/E"};
};

// Covers the branch of RouteFrame that uses the instance's link. /SvcF passes only if the relay's
// node was recorded next to that of the direct connect.
TEST_F(BrokerServiceTest, LocalFramesLeaveOnTheLinkUnchanged) {
    StartBroker();
    // A service of node /E and one of /F, reached through the relay over /E.
    for (const char* receiver : {"/SvcE", "/SvcF"}) {
        // The finite time-out of 250 is part of the comparison: Forward has to send with the
        // frame's own value, and with the checksum kept, for the bytes to stay equal.
        const std::vector<signed char> sent = UserFrame("/Probe", receiver, 7, nullptr, 250);
        ASSERT_EQ(0, RouteNext()) << receiver;
        EXPECT_EQ(sent, m_oFarEnd.Take()) << receiver;
    }
}

// The opposite way: the link worker moves the frame into the instance's mailbox, and RouteFrame,
// finding the receiver's node not behind the link, uses the port of the local service.
TEST_F(BrokerServiceTest, LinkFramesReachLocalServicesUnchanged) {
    StartBroker();
    for (const char* receiver : {"/Probe", "/SvcA"}) {
        const std::vector<signed char> sent = UserFrame("/SvcE", receiver, 9, m_oFarEnd.ToBroker());
        ASSERT_EQ(0, RouteNext()) << receiver;
        EXPECT_EQ(sent, Received(receiver, 30000)) << receiver;
    }
}

// A frame is passed on only when its size field is what arrived and its body matches the
// checksum: whether it came over the link or was put into the instance's mailbox.
TEST_F(BrokerServiceTest, DamagedFramesAreRefused) {
    StartBroker();
    struct Case {
        const char* pcWhat;
        void (*pfDamage)(std::vector<signed char>* frame);
    };
    const Case cases[] = {
        {"size field beyond the frame",
         [](std::vector<signed char>* f) {
             // Four more than arrived, and four less in the next case: the size has to match
             // exactly, so both directions are tried.
             reinterpret_cast<FrameworkMessageHeader_t*>(f->data())->m_nTotalSize += 4;
         }},
        {"size field short of the frame",
         [](std::vector<signed char>* f) {
             reinterpret_cast<FrameworkMessageHeader_t*>(f->data())->m_nTotalSize -= 4;
         }},
        {"size field below a header",
         [](std::vector<signed char>* f) {
             reinterpret_cast<FrameworkMessageHeader_t*>(f->data())->m_nTotalSize = 16;
         }},
        {"shorter than a header", [](std::vector<signed char>* f) { f->assign(4, 0); }},
        {"body changed", [](std::vector<signed char>* f) { f->back() ^= 0x10; }},
    };
    // Over the link the worker handles the frame before OnReceive could; put into the mailbox it
    // meets only the check in OnReceive.
    for (const bool viaLink : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pcWhat) + (viaLink ? " (link)" : " (mailbox)"));
            AServiceMessage message("/SvcE", "/Probe", 8);
            // The message has no port and its result is not looked at: it is sent only to get a
            // complete frame whose bytes can then be damaged.
            message.SetServicePort(nullptr);
            message.SendMessage(0x42, 1, "payload", 8, IPort::IPORT_INFINITE_TIMEOUT);
            std::vector<signed char> damaged = Bytes(&message);
            c.pfDamage(&damaged);
            if (viaLink) {
                // Nothing announces that a frame was discarded on the way, so a good one follows.
                // Had the damaged one got through, RouteNext would have taken it instead and
                // /Probe would have stayed empty.
                m_oFarEnd.Put(damaged.data(), static_cast<int>(damaged.size()));
                const std::vector<signed char> good = UserFrame("/SvcE", "/Probe", 2, m_oFarEnd.ToBroker());
                // Frames pass the worker in order: the good one is the first to reach the mailbox.
                ASSERT_EQ(0, RouteNext());
                EXPECT_EQ(good, Received("/Probe", 30000));
            } else {
                // Here the 0 from RouteNext shows that the frame did arrive and was refused; a
                // frame that never came would give -2.
                BrokerPort()->Send(damaged.data(), static_cast<int>(damaged.size()), 0);
                ASSERT_EQ(0, RouteNext());
            }
            EXPECT_TRUE(NothingMoved());
        }
    }
}

TEST_F(BrokerServiceTest, SubscribesOnBehalfOfLocalSubscribersAndFansPublicationsOut) {
    StartBroker();
    CPortMap* map = CPortMap::GetInstance();
    // Sends a request for TopicE and routes it at once, returning the result of OnReceive. The
    // values 1, 2 and 3 are there to be found again in the forwarded body.
    auto subscription = [&](const char* subscriber, bool subscribe) {
        AServiceMessage message(subscriber, "/SvcE", 0);
        if (subscribe)
            message.Subscribe(subscriber, "TopicE", 1, 2, 3);
        else
            message.Unsubscribe(subscriber, "TopicE", 1, 2, 3);
        return RouteNext();
    };
    // Reads the request as the publisher's node would get it. IsWholeFrame also proves that the
    // checksum was renewed after the subscriber id in the body had been replaced.
    auto expectForwarded = [&](int type) {
        std::vector<signed char> frame = m_oFarEnd.Take();
        ASSERT_FALSE(frame.empty());
        AServiceMessage message(frame.data(), static_cast<int>(frame.size()));
        EXPECT_TRUE(CBrokerService::IsWholeFrame(&message));
        EXPECT_EQ(type, message.GetMessageFrameworkType());
        EXPECT_EQ(kSvcEId, message.GetMessageReceiver());
        const SubscribeMessageBody_t* body = message.GetSubscribeBody();
        EXPECT_EQ(kTopicE, body->m_nTopicId);
        EXPECT_EQ(kBrokerId, body->m_nSubscriberId);  // the publisher's side knows only the broker
        EXPECT_EQ(1, body->m_nFirst);
        EXPECT_EQ(3, body->m_nThird);
    };
    // Plays the remote publisher: the frame comes in over the link, is addressed to the broker's
    // id and names the topic in the framework parameter, where RoutePublication looks it up.
    auto publish = [&]() {
        AServiceMessage message("/SvcE", nullptr, 0);
        message.SetServicePort(m_oFarEnd.ToBroker());
        message.SetMessageReceiver(kBrokerId);
        message.SetMessageFrameworkParam(kTopicE);
        message.GetBody()->m_nFrameMessageType = eBT_PUBLICATION;
        message.GetBody()->m_nParam = 5;
        ASSERT_EQ(0,
                  message.Send(eMSGTYPE_FRAME_PUBLISH, FRAME_BODY_HEAD_SIZE, IPort::IPORT_INFINITE_TIMEOUT));
        ASSERT_EQ(0, RouteNext());
    };
    // No waiting is needed, as RouteNext has already delivered the copies. The receiver must be
    // the subscriber's own id, although the copies are sent from one message object.
    auto expectPublication = [&](const char* subscriber, int id) {
        std::vector<signed char> frame = Received(subscriber);
        ASSERT_FALSE(frame.empty()) << subscriber;
        AServiceMessage message(frame.data(), static_cast<int>(frame.size()));
        EXPECT_TRUE(CBrokerService::IsWholeFrame(&message));
        EXPECT_EQ(eMSGTYPE_FRAME_PUBLISH, message.GetMessageFrameworkType());
        EXPECT_EQ(id, message.GetMessageReceiver());
        EXPECT_EQ(kSvcEId, message.GetMessageSender());
        EXPECT_EQ(5, message.GetMessageParam());
    };

    ASSERT_EQ(0, subscription("/Probe", true));
    expectForwarded(eMSGTYPE_FRAME_SUBSCRIBE);
    // A second local subscriber is recorded and forwarded again.
    ASSERT_EQ(0, subscription("/SvcA", true));
    expectForwarded(eMSGTYPE_FRAME_SUBSCRIBE);
    // The list is expected by id and not by time of subscribing: /Probe with 13 came before /SvcA
    // with 11.
    EXPECT_EQ((std::vector<int>{kSvcAId, kProbeId}), map->GetSubscriberList(kBrokerId, kTopicE));

    publish();
    expectPublication("/Probe", kProbeId);
    expectPublication("/SvcA", kSvcAId);

    // Unsubscribing one of two sends nothing over the link; the last one is passed on.
    ASSERT_EQ(0, subscription("/SvcA", false));
    EXPECT_TRUE(m_oFarEnd.Take().empty());
    publish();
    expectPublication("/Probe", kProbeId);
    EXPECT_TRUE(Received("/SvcA").empty());
    ASSERT_EQ(0, subscription("/Probe", false));
    expectForwarded(eMSGTYPE_FRAME_UNSUBSCRIBE);
    // With the last subscriber removed the fan-out loop has nobody to serve, so this publication
    // is accepted and goes nowhere.
    publish();
    EXPECT_TRUE(NothingMoved());
}

// The mirror of the test before: the subscriber is on the far node and the publisher is local, so
// the request ends in a local mailbox and the publication leaves on the link.
TEST_F(BrokerServiceTest, RemoteSubscribersAreServedThroughTheBroker) {
    StartBroker();
    AServiceMessage subscription("/SvcE", "/SvcA", 0);
    subscription.SetServicePort(m_oFarEnd.ToBroker());
    ASSERT_EQ(0, subscription.Subscribe("/SvcE", "TopicA", 4, 5, 6));
    ASSERT_EQ(0, RouteNext());
    std::vector<signed char> frame = Received("/SvcA", 30000);
    ASSERT_FALSE(frame.empty());
    AServiceMessage atPublisher(frame.data(), static_cast<int>(frame.size()));
    EXPECT_TRUE(CBrokerService::IsWholeFrame(&atPublisher));
    EXPECT_EQ(kBrokerId, atPublisher.GetSubscribeBody()->m_nSubscriberId);
    EXPECT_EQ(kTopicA, atPublisher.GetSubscribeBody()->m_nTopicId);
    // The broker keeps the real subscriber, 51, in its own list, while the publisher was told only
    // of 3.
    EXPECT_EQ(std::vector<int>{kSvcEId}, CPortMap::GetInstance()->GetSubscriberList(kBrokerId, kTopicA));

    // The publisher's copy for the broker goes over the link to the remote subscriber.
    AServiceMessage publication("/SvcA", kBroker, 0);
    // The receiver is the broker with id 3, below 11, so this topic id selects the list to fan out
    // to, which here holds just /SvcE.
    publication.SetMessageFrameworkParam(kTopicA);
    ASSERT_EQ(0,
              publication.Send(eMSGTYPE_FRAME_PUBLISH, FRAME_BODY_HEAD_SIZE, IPort::IPORT_INFINITE_TIMEOUT));
    ASSERT_EQ(0, RouteNext());
    frame = m_oFarEnd.Take();
    ASSERT_FALSE(frame.empty());
    AServiceMessage onLink(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(eMSGTYPE_FRAME_PUBLISH, onLink.GetMessageFrameworkType());
    EXPECT_EQ(kSvcEId, onLink.GetMessageReceiver());
    EXPECT_TRUE(CBrokerService::IsWholeFrame(&onLink));
    // The port map is shared by the tests of this process; a subscriber left in it would receive
    // publications of later tests.
    CPortMap::GetInstance()->RemoveSubscriber(kBrokerId, kTopicA, kSvcEId);
}

// The caller blocks on its own flag; the result comes back over the link in the 16-bit
// parameter of an acknowledgement, which the broker hands to that flag.
TEST_F(BrokerServiceTest, SynchronousCallResultsComeBackAsSixteenBits) {
    StartBroker();
    struct Case {
        int nResult;
        int nArrives;
    };
    // The last two do not fit into 16 bits: -1 arrives as 65535, and 70000 loses 65536 and arrives
    // as 4464.
    for (const Case& c : {Case{7, 7}, Case{0, 0}, Case{-1, 65535}, Case{70000, 70000 & 0xFFFF}}) {
        SCOPED_TRACE(c.nResult);
        // The call blocks until its result is there, so it runs on a thread of its own while this
        // one plays broker and far end. A failed call gives -12345, which no 16-bit value can be
        // mistaken for.
        std::future<int> call = std::async(std::launch::async, [] {
            int result = 0;
            return ProbeCall("/SvcE", eBT_CALL, 1, &result) ? result : -12345;
        });
        ASSERT_EQ(0, RouteNext());
        std::vector<signed char> frame = m_oFarEnd.Take(30000);
        ASSERT_FALSE(frame.empty());
        AServiceMessage request(frame.data(), static_cast<int>(frame.size()));
        EXPECT_EQ(eMSGTYPE_FRAME_SYNC_CALL, request.GetMessageFrameworkType());
        AServiceMessage ack("/SvcE", "/Probe", 0);
        ack.SetServicePort(m_oFarEnd.ToBroker());
        ASSERT_EQ(0, ack.SendAck(c.nResult));
        ASSERT_EQ(0, RouteNext());
        EXPECT_EQ(c.nArrives, call.get());
        // The acknowledgement is used up by waking the caller; it must not turn up in /Probe's
        // mailbox as well.
        EXPECT_TRUE(NothingMoved());
    }
}

TEST_F(BrokerServiceTest, FramesWithoutDestinationAreDropped) {
    StartBroker();
    struct Case {
        const char* pcWhat;
        const char* pcReceiver;
        int nType;
    };
    // The first three have types that OnReceive does not route and end in its default branch. The
    // last two do reach Forward, which drops them: one would go to the instance's own mailbox, the
    // other has no port to go to.
    const Case cases[] = {
        {"permission frame", "/SvcE", eMSGTYPE_FRAME_PERMISSION},
        {"frame type 0", "/SvcE", 0},
        {"frame type 14", "/SvcE", 14},
        // Routed like any frame, it would come back to the instance's own mailbox for ever.
        {"user frame to the broker itself", kBroker, eMSGTYPE_FRAME_USER},
        {"user frame to a service of no node", "/broker_B_A", eMSGTYPE_FRAME_USER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcWhat);
        AServiceMessage message("/Probe", c.pcReceiver, 0);
        // Put directly into the instance's mailbox, so that the broker gets the frame whatever
        // receiver it names.
        message.SetServicePort(BrokerPort());
        message.SetMessageReceiver(CPortMap::GetInstance()->GetServiceId(c.pcReceiver));
        ASSERT_EQ(0, message.Send(c.nType, FRAME_MIN_BODY_SIZE, 0));
        // A dropped frame still gives 0: only a finalize frame for the instance may end its
        // service.
        ASSERT_EQ(0, RouteNext());
        EXPECT_TRUE(NothingMoved());
    }
}

TEST_F(BrokerServiceTest, DebugLevelAndFinalizeAddressedToTheBrokerAreHandled) {
    StartBroker();
    // The level is global to the process, so it is saved here and put back before the test goes
    // on.
    const int level = debug_level;
    AServiceMessage control("/Probe", kBroker, 0);
    ASSERT_EQ(0, control.SendDebugLevel(eDEBG_WARN));
    ASSERT_EQ(0, RouteNext());
    EXPECT_EQ(eDEBG_WARN, debug_level);
    DEBG_SetLevel(level);
    // A control frame for the instance is consumed by OnReceive and not passed on.
    EXPECT_TRUE(NothingMoved());

    ASSERT_EQ(0, control.Finalize(0));
    // OnReceive has run Finalize by the time it returns -1. As the worker was joined there, the
    // count of closes can be read at once.
    EXPECT_EQ(-1, RouteNext());
    // The worker has ended and closed the link.
    EXPECT_EQ(1, m_poLink->GetCloses());
}

}  // namespace
