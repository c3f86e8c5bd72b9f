#pragma once
// Fixture of the voice, playback and remote-link message tests: a port map of one node with
// real mailboxes for every receiver of these messages and a probe service subscribed to every
// topic they publish on; tables of cases that send through one reused message object (its
// payload dirtied before each case, so that no leftover byte can hide) and compare what
// arrives, read back through the accessors of the same class. Header only: each test program
// of the catalogue is built from its one source file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "support/port_map_fixture.h"

namespace voice_link_test {

using catalog_test::Bytes;
using catalog_test::Dirty;
using catalog_test::Golden;
using catalog_test::ReceivedFrame_t;
using catalog_test::ReceiveMessage;
using catalog_test::Repeat;

constexpr int kIdProbe = 20;

// "/Sound" holds only a few of its small requests, so that a full mailbox can be reached.
// "/LS" and "/Probe" take the 10 and 11 kB frames of the recording and recognition results.
inline const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/App" class="CTestService" node="local" id="11" mailbox_size="4096"/>
    <service name="/Playback" class="CTestService" id="12" mail_size="512" mailbox_size="8192"/>
    <service name="/Sound" class="CTestService" id="13" mail_size="128" mailbox_size="256"/>
    <service name="/Keyword" class="CTestService" id="14" mail_size="256" mailbox_size="4096"/>
    <service name="/VR" class="CTestService" id="15" mail_size="256" mailbox_size="4096"/>
    <service name="/SSL" class="CTestService" id="16" mail_size="256" mailbox_size="4096"/>
    <service name="/LS" class="CTestService" id="17" mail_size="12288" mailbox_size="65536"/>
    <service name="/SmartControl" class="CTestService" id="18" mail_size="2048" mailbox_size="16384"/>
    <service name="/SmartData" class="CTestService" id="19" mail_size="2048" mailbox_size="16384"/>
    <service name="/Probe" class="CTestService" id="20" mail_size="12288" mailbox_size="131072"/>
  </serviceTable>
  <topicTable>
    <topic name="PlaybackState" id="24" publisher="/Playback"/>
    <topic name="Keyword" id="25" publisher="/Keyword"/>
    <topic name="SoundAck" id="26" publisher="/Sound"/>
    <topic name="VRResult" id="27" publisher="/VR"/>
    <topic name="SSLResult" id="28" publisher="/SSL"/>
    <topic name="SmartControlMessage" id="29" publisher="/SmartControl"/>
    <topic name="SMARTCONTROL_DUMMY" id="30"/>
    <topic name="SmartDataMessage" id="31" publisher="/SmartData"/>
  </topicTable>
</QVRP>)";

inline const std::vector<const char*>& AllServices() {
    static const std::vector<const char*> vecNames = {"/App",       "/Playback", "/Sound", "/Keyword",
                                                      "/VR",        "/SSL",      "/LS",    "/SmartControl",
                                                      "/SmartData", "/Probe"};
    return vecNames;
}

class VoiceLinkMessageTest : public test_support::MailboxTest {
protected:
    static void SetUpTestSuite() {
        test_support::BuildPortMap(kPortMapText, "/N");
        CPortMap* poMap = CPortMap::GetInstance();
        for (const auto& stTopic :
             {std::make_pair("PlaybackState", "/Playback"), std::make_pair("Keyword", "/Keyword"),
              std::make_pair("SoundAck", "/Sound"), std::make_pair("VRResult", "/VR"),
              std::make_pair("SSLResult", "/SSL"), std::make_pair("SmartControlMessage", "/SmartControl"),
              std::make_pair("SMARTCONTROL_DUMMY", "/SmartControl"),
              std::make_pair("SmartDataMessage", "/SmartData")}) {
            poMap->AddSubscriber(poMap->GetServiceId(stTopic.second), poMap->GetTopicId(stTopic.first),
                                 kIdProbe);
        }
    }
};

// A request (user frame to the message's receiver) or a publication (to the probe).
template <class TMessage>
struct Case {
    const char* pcName;
    std::function<int(TMessage&)> fnSend;
    int nId;
    int nParam;
    Bytes vecPayload;
};

// What arrives of one request or publication, and how it was sent.
struct Expected {
    const char* pcName;
    int nType;
    int nTimeout;  // checked for user frames only: a publication's follows its topic
    int nId;
    int nParam;
    const Bytes& vecPayload;
};

// Checks the frame's header and reads its body back through the accessors of `TMessage`.
template <class TMessage>
void ExpectFrame(ReceivedFrame_t& frame, const Expected& e) {
    ASSERT_TRUE(frame.HasBody()) << e.pcName << ": nothing arrived";
    EXPECT_EQ(frame.nType, e.nType) << e.pcName;
    if (e.nType == eMSGTYPE_FRAME_USER) {
        EXPECT_EQ(frame.nTimeout, e.nTimeout) << e.pcName;
    }
    EXPECT_EQ(static_cast<uint32_t>(frame.nTotalSize), FRAME_PAYLOAD_OFFSET + e.vecPayload.size())
        << e.pcName;
    AServiceMessage oRaw = frame.Wrap();
    TMessage oRead(&oRaw);
    EXPECT_TRUE(oRead.IsFrameValid()) << e.pcName;
    EXPECT_EQ(oRead.GetMessageType(), e.nId) << e.pcName;
    EXPECT_EQ(oRead.GetMessageParam(), e.nParam) << e.pcName;
    ASSERT_EQ(oRead.GetMessagePayloadLength(), static_cast<int>(e.vecPayload.size())) << e.pcName;
    EXPECT_TRUE(e.vecPayload.empty() ||
                memcmp(oRead.GetPayload(), e.vecPayload.data(), e.vecPayload.size()) == 0)
        << e.pcName;
}

// Sends every case through one message object from `sender` to `receiver` and expects each
// frame, alone, at `arrivesAt`: as a user frame with `timeout` when it is the receiver, else
// as a publication.
template <class TMessage>
void RunCases(const char* sender, const char* receiver, const char* arrivesAt, int timeout,
              const std::vector<Case<TMessage>>& cases) {
    TMessage oMessage(sender, receiver);
    const int nType = strcmp(arrivesAt, receiver) == 0 ? eMSGTYPE_FRAME_USER : eMSGTYPE_FRAME_PUBLISH;
    for (const Case<TMessage>& c : cases) {
        Dirty(oMessage);
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        ReceivedFrame_t stFrame = ReceiveMessage(arrivesAt);
        ExpectFrame<TMessage>(stFrame, {c.pcName, nType, timeout, c.nId, c.nParam, c.vecPayload});
        EXPECT_FALSE(ReceiveMessage(arrivesAt, 0).HasBody()) << c.pcName << ": more than one frame";
    }
}

// Nothing arrived at any mailbox.
inline void ExpectNothingSent(const char* name) {
    for (const char* pcService : AllServices())
        EXPECT_FALSE(ReceiveMessage(pcService, 0).HasBody()) << name << ": a frame arrived at " << pcService;
}

}  // namespace voice_link_test
