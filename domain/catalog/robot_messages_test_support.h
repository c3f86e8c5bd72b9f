#pragma once
// Fixture of the sensor/actuator, input, event and motion message tests: a port map of one
// node with real mailboxes for the services and topics of these messages and a probe service
// subscribed to every topic. Header only: every test program of the catalogue is built from
// its one source file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/port_map.h"
#include "message/service_message.h"
#include "support/golden_payload.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace robot_messages_test {

using test_support::Bytes;
using test_support::Golden;
using test_support::ReceivedFrame_t;

inline const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/DAS" class="CTestService" node="local" id="11" mailbox_size="16384"/>
    <service name="/Event" class="CTestService" id="12" mailbox_size="16384"/>
    <service name="/Input" class="CTestService" id="13" mailbox_size="16384"/>
    <service name="/Motion" class="CTestService" id="14" mailbox_size="16384"/>
    <service name="/Navi" class="CTestService" id="15" mailbox_size="16384"/>
    <service name="/App" class="CTestService" id="16" mailbox_size="16384"/>
    <service name="/Probe" class="CTestService" id="17" mailbox_size="16384"/>
  </serviceTable>
  <topicTable>
    <topic name="Sensor" id="100" publisher="/DAS"/>
    <topic name="RawSensor" id="101" publisher="/DAS"/>
    <topic name="Timetick" id="102" publisher="/DAS"/>
    <topic name="DasEvent" id="103" publisher="/DAS"/>
    <topic name="SensorAccBump" id="104" publisher="/DAS"/>
    <topic name="ExtSensor" id="105" publisher="/DAS"/>
    <topic name="UserInput" id="106" publisher="/Input"/>
    <topic name="Event" id="107" publisher="/Event"/>
    <topic name="MotionState" id="108" publisher="/Motion"/>
    <topic name="WheeldropMotionFail" id="109" publisher="/Motion"/>
  </topicTable>
</QVRP>)";

// Builds the port map once, subscribes "/Probe" to every topic and empties all mailboxes.
inline void SetUpRobotPortMap() {
    test_support::BuildPortMap(kPortMapText, "/N");
    CPortMap* poMap = CPortMap::GetInstance();
    const int nProbe = poMap->GetServiceId("/Probe");
    for (const auto& stTopic : poMap->GetTopicMap()) {
        const char* pcTopic = stTopic.first.c_str();
        const int nTopic = poMap->GetTopicId(pcTopic);
        const int nPublisher = poMap->GetTopicPublisherId(pcTopic);
        if (poMap->GetSubscriberList(nPublisher, nTopic).empty())
            poMap->AddSubscriber(nPublisher, nTopic, nProbe);
    }
    test_support::DrainAllMailboxes();
}

// The base of each test's fixture: nothing a test sent is left for the next one.
class RobotMessageTest : public test_support::MailboxTest {
protected:
    void SetUp() override { SetUpRobotPortMap(); }
};

// The next frame in `service`'s mailbox, checked for a sound header; nType 0 when none is
// waiting.
inline ReceivedFrame_t Receive(const char* service) {
    ReceivedFrame_t stReceived = test_support::ReceiveMessage(service, 0);
    if (stReceived.vecFrame.empty())
        return stReceived;
    AServiceMessage oMessage = stReceived.Wrap();
    EXPECT_TRUE(oMessage.IsFrameValid());
    EXPECT_EQ(oMessage.GetMessageFrameworkSize(), FRAME_PAYLOAD_OFFSET + oMessage.GetMessagePayloadLength());
    EXPECT_EQ(static_cast<int>(stReceived.vecFrame.size()), oMessage.GetMessageFrameworkSize());
    return stReceived;
}

inline int ServiceId(const char* name) {
    return CPortMap::GetInstance()->GetServiceId(name);
}

inline int TopicId(const char* name) {
    return CPortMap::GetInstance()->GetTopicId(name);
}

}  // namespace robot_messages_test
