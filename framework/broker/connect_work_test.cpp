// The link worker of a broker instance, on the hand-driven mailbox links /E and /G of node /A:
// connecting (also in "sync" mode), restoring a lost link, the receive time-out, and ending
// promptly when the instance is finalized, also while the link is idle or down.
#include "broker/connect_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "broker/broker_service.h"
#include "broker/broker_test_support.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "support/port_map_fixture.h"

namespace {

constexpr auto kGenerous = std::chrono::seconds(30);

template <typename Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ConnectWorkTest : public ::testing::Test {
protected:
    // A broker instance for the link `connect` of node /A, whose path becomes `path` (the
    // far end's mailboxes and the number of failing connection attempts).
    void Start(const char* broker, const char* connect, const std::string& failures) {
        CPortMap* map = CPortMap::GetInstance();
        if (m_strConnect.empty()) {
            m_strConnect = connect;
            m_strPath = map->GetConnectMap()->at(connect)->GetPath();
        }
        map->SetConnectPath("/A", connect,
                            (m_strPath.substr(0, m_strPath.rfind('|') + 1) + failures).c_str());
        m_poLink = static_cast<CTestMailboxConnect*>(map->GetConnectPort(connect));
        m_poFarEnd.reset(new CFarEnd(connect));
        m_poFarEnd->Drain();
        m_strBroker = broker;
        test_support::DrainMailbox(broker);
        m_oBroker.SetName(broker);
        m_oBroker.SetParameterList(&m_oParameters);
        ASSERT_EQ(0, m_oBroker.Initialize());
    }

    void TearDown() override {
        FinalizePromptly();
        if (!m_strConnect.empty())
            CPortMap::GetInstance()->SetConnectPath("/A", m_strConnect.c_str(), m_strPath.c_str());
        if (m_poFarEnd)
            m_poFarEnd->Drain();
        if (!m_strBroker.empty())
            test_support::DrainMailbox(m_strBroker.c_str());
    }

    void FinalizePromptly() {
        std::future<int> finalize = std::async(std::launch::async, [this] { return m_oBroker.Finalize(); });
        ASSERT_EQ(std::future_status::ready, finalize.wait_for(kGenerous)) << "Finalize hangs";
        EXPECT_EQ(0, finalize.get());
    }

    // A frame put on the link's far end reaches the instance's mailbox.
    void ExpectFrameCrosses(int param) {
        AServiceMessage message("/SvcE", "/Probe", 0);
        message.SetServicePort(m_poFarEnd->ToBroker());
        ASSERT_EQ(0, message.SendMessage(0x42, param, 0, IPort::IPORT_INFINITE_TIMEOUT));
        std::vector<unsigned char> frame = test_support::ReceiveFrame(m_strBroker.c_str(), 30000);
        ASSERT_FALSE(frame.empty());
        AServiceMessage arrived(reinterpret_cast<signed char*>(frame.data()), static_cast<int>(frame.size()));
        EXPECT_EQ(param, arrived.GetMessageParam());
    }

    CParameterList m_oParameters;
    CBrokerService m_oBroker;
    CTestMailboxConnect* m_poLink = nullptr;
    std::unique_ptr<CFarEnd> m_poFarEnd;
    std::string m_strConnect;
    std::string m_strPath;
    std::string m_strBroker;
};

TEST_F(ConnectWorkTest, SyncModeReturnsOnlyOnceTheLinkIsConnected) {
    // /G is in mode "sync"; its first two connection attempts fail, retried every 1000 ms.
    Start("/broker_A_G", "/G", "2");
    EXPECT_TRUE(m_poLink->IsConnected());
    EXPECT_EQ(1, m_poLink->GetConnects());
    EXPECT_EQ(2, m_poLink->GetReconnects());
    ExpectFrameCrosses(1);
}

TEST_F(ConnectWorkTest, OtherModesConnectInTheBackground) {
    Start("/broker_A_E", "/E", "1");
    ASSERT_TRUE(Eventually([this] { return m_poLink->IsConnected(); }));
    EXPECT_EQ(1, m_poLink->GetReconnects());
    ExpectFrameCrosses(2);
}

TEST_F(ConnectWorkTest, LostLinkIsRestored) {
    Start("/broker_A_E", "/E", "0");
    ASSERT_TRUE(Eventually([this] { return m_poLink->IsConnected(); }));
    ExpectFrameCrosses(3);
    m_poFarEnd->PutLoss();
    ASSERT_TRUE(Eventually([this] { return m_poLink->GetReconnects() == 1 && m_poLink->IsConnected(); }));
    ExpectFrameCrosses(4);
}

TEST_F(ConnectWorkTest, ReceiveTimeOutIsTheWorkerParameter) {
    struct Case {
        const char* pcValue;
        int nTimeout;
    };
    for (const Case& c : {Case{nullptr, 10}, Case{"25", 25}}) {
        m_oParameters.DeleteAll();
        if (c.pcValue != nullptr)
            m_oParameters.AddParameter("/broker_A_E_worker.Timeout", c.pcValue);
        Start("/broker_A_E", "/E", "0");
        EXPECT_TRUE(Eventually([&] { return m_poLink->GetLastTimeout() == c.nTimeout; })) << c.nTimeout;
        FinalizePromptly();
    }
}

TEST_F(ConnectWorkTest, FinalizeReturnsPromptlyWhileTheLinkIsIdleOrDown) {
    struct Case {
        const char* pcWhat;
        const char* pcFailures;
    };
    for (const Case& c : {Case{"idle", "0"}, Case{"never connects", "1000000"}}) {
        SCOPED_TRACE(c.pcWhat);
        Start("/broker_A_E", "/E", c.pcFailures);
        ASSERT_TRUE(Eventually([this] { return m_poLink->GetConnects() == 1; }));
        FinalizePromptly();
        // The worker closed the link on its way out.
        EXPECT_EQ(1, m_poLink->GetCloses());
    }
}

}  // namespace
