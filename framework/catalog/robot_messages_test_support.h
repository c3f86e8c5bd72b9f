#pragma once
// Fixture of the sensor/actuator, input, event and motion message tests: a port map of one
// node with real mailboxes for the services and topics of these messages, a probe service
// subscribed to every topic, expected payloads written byte by byte at their offsets, and the
// received frame read back through the body layout. Header only: every test program of the
// catalogue is built from its one source file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/port_map.h"
#include "message/service_message.h"
#include "support/port_map_fixture.h"

namespace robot_messages_test {

using Bytes = std::vector<unsigned char>;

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

inline const std::vector<std::string>& Services() {
    static const std::vector<std::string> vecNames = {"/DAS",  "/Event", "/Input", "/Motion",
                                                      "/Navi", "/App",   "/Probe"};
    return vecNames;
}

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
    for (const std::string& strName : Services())
        test_support::DrainMailbox(strName.c_str());
}

// An expected payload: `size` zero bytes with little-endian values written at their offsets.
class Golden {
public:
    explicit Golden(size_t size) : m_vecBytes(size, 0) {}
    Golden& I32(size_t offset, int64_t value) { return Put(offset, static_cast<uint64_t>(value), 4); }
    Golden& I16(size_t offset, int64_t value) { return Put(offset, static_cast<uint64_t>(value), 2); }
    Golden& U8(size_t offset, int64_t value) { return Put(offset, static_cast<uint64_t>(value), 1); }
    Golden& F32(size_t offset, float value) {
        uint32_t nBits = 0;
        memcpy(&nBits, &value, sizeof(nBits));
        return Put(offset, nBits, 4);
    }
    Golden& Text(size_t offset, const char* text) {
        for (size_t i = 0; text[i] != '\0'; ++i)
            m_vecBytes.at(offset + i) = static_cast<unsigned char>(text[i]);
        return *this;
    }
    operator Bytes() const { return m_vecBytes; }

private:
    Golden& Put(size_t offset, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            m_vecBytes.at(offset + static_cast<size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    Bytes m_vecBytes;
};

// One received frame, checked for a sound header, with its body fields.
struct Received_t {
    int nFrameType = 0;  // 0 when nothing came
    int nFrameParam = 0;
    int nTimeout = 0;
    int nSender = 0;
    int nId = 0;
    int nParam = 0;
    Bytes vecPayload;
    Bytes vecFrame;  // the whole frame, for reading back through a message class
};

// The next frame in `service`'s mailbox; nFrameType 0 when none is waiting.
inline Received_t Receive(const char* service) {
    Received_t stReceived;
    stReceived.vecFrame = test_support::ReceiveFrame(service, 0);
    if (stReceived.vecFrame.empty())
        return stReceived;
    AServiceMessage oMessage(reinterpret_cast<signed char*>(stReceived.vecFrame.data()),
                             static_cast<int>(stReceived.vecFrame.size()));
    EXPECT_TRUE(oMessage.IsFrameValid());
    EXPECT_EQ(oMessage.GetMessageFrameworkSize(), FRAME_PAYLOAD_OFFSET + oMessage.GetMessagePayloadLength());
    EXPECT_EQ(static_cast<int>(stReceived.vecFrame.size()), oMessage.GetMessageFrameworkSize());
    stReceived.nFrameType = oMessage.GetMessageFrameworkType();
    stReceived.nFrameParam = oMessage.GetMessageFrameworkParam();
    stReceived.nTimeout = oMessage.GetMessageTimeout();
    stReceived.nSender = oMessage.GetMessageSender();
    stReceived.nId = oMessage.GetMessageType();
    stReceived.nParam = oMessage.GetMessageParam();
    stReceived.vecPayload.assign(stReceived.vecFrame.begin() + FRAME_PAYLOAD_OFFSET,
                                 stReceived.vecFrame.end());
    return stReceived;
}

// Wraps a received frame the way the service thread does, for reading through the accessors of
// a message class: `MessageClass oReader(oFrame.Get())`.
class ReceivedFrame {
public:
    explicit ReceivedFrame(Bytes& frame)
        : m_oMessage(reinterpret_cast<signed char*>(frame.data()), static_cast<int>(frame.size())) {}
    AServiceMessage* Get() { return &m_oMessage; }

private:
    AServiceMessage m_oMessage;
};

inline int ServiceId(const char* name) {
    return CPortMap::GetInstance()->GetServiceId(name);
}

inline int TopicId(const char* name) {
    return CPortMap::GetInstance()->GetTopicId(name);
}

}  // namespace robot_messages_test
