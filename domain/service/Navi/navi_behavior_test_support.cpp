/*
 * Gives tests a port map with real mailboxes and moves frames between those mailboxes and the code
 * under test. SetUpNaviPortMap comes first, because the Publish helpers reach "/Navi" only through
 * the subscriptions it records. From there DeliverToNavi or DeliverOne hands the frames to a
 * handler, and TakeAll or MotionCommands collects what the handler sent to other services. The
 * mailboxes are the shared state: reading a frame removes it, so the order of reads matters.
 */
#include "Navi/navi_behavior_test_support.h"

#include <gtest/gtest.h>

#include "Navi/behaviors/ibehavior.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "config/port_map.h"
#include "support/port_map_fixture.h"

namespace navi_test {

namespace {

// Frames of the navigation topics carry a whole map (136180 bytes).
const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/Navi" class="CTestService" node="local" id="17" mail_size="140000" mailbox_size="1200000"/>
    <service name="/Planner" class="CTestService" id="18" mail_size="140000" mailbox_size="1200000"/>
    <service name="/Motion" class="CTestService" id="16" mail_size="4096" mailbox_size="262144"/>
    <service name="/DAS" class="CTestService" id="11" mail_size="4096" mailbox_size="65536"/>
    <service name="/SLAM" class="CTestService" id="19" mail_size="4096" mailbox_size="65536"/>
    <service name="/BlackBox" class="CTestService" id="20" mail_size="140000" mailbox_size="600000"/>
    <service name="/Playback" class="CTestService" id="21" mail_size="4096" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="Sensor" id="2" publisher="/DAS"/>
    <topic name="DasEvent" id="3" publisher="/DAS"/>
    <topic name="ExtSensor" id="4" publisher="/DAS"/>
    <topic name="MotionState" id="11" publisher="/Motion"/>
    <topic name="CommandTransfer" id="13" publisher="/Navi"/>
    <topic name="BehaviorTransfer" id="14" publisher="/Navi"/>
    <topic name="ResponseBehavior" id="15" publisher="/Navi"/>
    <topic name="DiagnosisResult" id="17" publisher="/Navi"/>
    <topic name="AutoDocking" id="18" publisher="/Navi"/>
    <topic name="AroundState" id="19" publisher="/Navi"/>
    <topic name="SLAM_VCMapRotationEvent" id="23" publisher="/SLAM"/>
  </topicTable>
</QVRP>)";

// DrainAll walks this list, so it has to name each service of the table above; one left out would
// carry its frames over into the next test.
const char* const kServices[] = {"/Navi", "/Planner", "/Motion", "/DAS", "/SLAM", "/BlackBox", "/Playback"};

}  // namespace

void SetUpNaviPortMap() {
    test_support::BuildPortMap(kPortMapText, "/N");
    for (const char* pcTopic : {"Sensor", "DasEvent", "ExtSensor"})
        test_support::Subscribe("/DAS", pcTopic, "/Navi");
    test_support::Subscribe("/Motion", "MotionState", "/Navi");
    for (const char* pcTopic : {"CommandTransfer", "BehaviorTransfer", "ResponseBehavior", "AutoDocking",
                                "AroundState", "DiagnosisResult"})
        test_support::Subscribe("/Navi", pcTopic, "/Planner");
    // Draining last clears frames left by an earlier test, which would upset helpers that expect
    // exactly one frame.
    DrainAll();
}

void DrainAll() {
    for (const char* pcService : kServices)
        test_support::DrainMailbox(pcService);
}

std::vector<Frame_t> TakeAll(const char* service) {
    std::vector<Frame_t> vecFrames;
    for (;;) {
        std::vector<unsigned char> vecFrame = test_support::ReceiveFrame(service, 0);
        if (vecFrame.empty())
            return vecFrames;
        AServiceMessage oMessage(reinterpret_cast<signed char*>(vecFrame.data()),
                                 static_cast<int>(vecFrame.size()));
        // EXPECT rather than ASSERT, since ASSERT needs a void function; a bad frame fails the
        // test but is still returned.
        EXPECT_TRUE(oMessage.IsFrameValid());
        Frame_t stFrame;
        stFrame.nFrameType = oMessage.GetMessageFrameworkType();
        stFrame.nId = oMessage.GetMessageType();
        stFrame.nParam = oMessage.GetMessageParam();
        const int nLength = oMessage.GetMessagePayloadLength();
        // A length beyond the capacity leaves vecPayload empty while the frame still counts, and
        // Word then gives 0.
        if (nLength > 0 && nLength <= oMessage.GetPayloadCapacity())
            stFrame.vecPayload.assign(oMessage.GetPayload(), oMessage.GetPayload() + nLength);
        vecFrames.push_back(std::move(stFrame));
    }
}

// Empties the whole mailbox and drops frames with other ids, so a second call for another id finds
// nothing that was waiting before the first.
std::vector<Frame_t> TakeAll(const char* service, int id) {
    std::vector<Frame_t> vecFrames;
    for (Frame_t& stFrame : TakeAll(service))
        if (stFrame.nId == id)
            vecFrames.push_back(std::move(stFrame));
    return vecFrames;
}

// Runs until the mailbox is empty, so a frame the handler itself sends to "/Navi" is handled and
// counted in the same call. The message lives for one pass of the loop; a handler must not keep
// its pointer.
int DeliverToNavi(const std::function<void(AServiceMessage*)>& handler) {
    int nCount = 0;
    for (;;) {
        std::vector<unsigned char> vecFrame = test_support::ReceiveFrame("/Navi", 0);
        if (vecFrame.empty())
            return nCount;
        AServiceMessage oMessage(reinterpret_cast<signed char*>(vecFrame.data()),
                                 static_cast<int>(vecFrame.size()));
        handler(&oMessage);
        ++nCount;
    }
}

SensorData_t MakeSensor(int x, int y, int theta) {
    SensorData_t stSensor = {};
    stSensor.m_nOdometryXmm = x;
    stSensor.m_nOdometryYmm = y;
    stSensor.m_nOdometryTheta = theta;
    stSensor.m_nPoseXmm = x;
    stSensor.m_nPoseYmm = y;
    stSensor.m_nPoseTheta = theta;
    stSensor.m_anUltrasonic[0] = 250;
    stSensor.m_anUltrasonic[1] = 250;
    stSensor.m_anPSDRangemm[0] = 250;
    stSensor.m_anPSDRangemm[1] = 250;
    return stSensor;
}

void PublishSensor(const SensorData_t& sensor) {
    CDataAccessServiceMessage oDas("/DAS", "/DAS");
    // A fatal assertion leaves only this helper; the calling test carries on, marked as failed.
    ASSERT_EQ(oDas.DasPublishSensorData(&sensor), 0);
}

void PublishMotionState(int motion, int state) {
    CMotionServiceMessage oMotion("/Motion", "/Motion");
    ASSERT_EQ(oMotion.PublishMotionState(motion, state), 0);
}

void PublishDasEvent(uint32_t code, uint32_t value) {
    CDataAccessServiceMessage oDas("/DAS", "/DAS");
    // Filled by position: code and value must stay in the order of the record's fields.
    const DasEvent_t stEvent = {code, value};
    ASSERT_EQ(oDas.DasPublishEvent(&stEvent), 0);
}

CLocalMessage::CLocalMessage(int id, int param, const void* payload, int length)
    : m_oMessage("/Planner", "/Navi", length) {
    ServiceMessageBody_t* pstBody = m_oMessage.GetBody();
    pstBody->m_nFrameMessageType = static_cast<decltype(pstBody->m_nFrameMessageType)>(id);
    pstBody->m_nParam = param;
    pstBody->m_nLength = static_cast<uint32_t>(length);
    // With length 0 the payload may be null, because memcpy is not reached; otherwise it must hold
    // at least length bytes.
    if (length > 0)
        memcpy(m_oMessage.GetPayload(), payload, static_cast<size_t>(length));
}

int DeliverOne(IBehavior* behavior) {
    std::vector<int> vecStatus;
    DeliverToNavi(
        [&](AServiceMessage* message) { vecStatus.push_back(behavior->OnMessageHandler(message)); });
    // None or several frames fail the test, yet a status still comes back: NO_STATUS for none, the
    // last one for several.
    EXPECT_EQ(vecStatus.size(), 1u);
    return vecStatus.empty() ? NO_STATUS : vecStatus.back();
}

std::vector<Frame_t> MotionCommands() {
    return TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
}

Frame_t OneMotionCommand() {
    std::vector<Frame_t> vecMotions = MotionCommands();
    EXPECT_EQ(vecMotions.size(), 1u);
    // Without a frame the caller gets one with zero fields and no payload, so it can read on; with
    // several it gets the oldest.
    return vecMotions.empty() ? Frame_t{} : vecMotions[0];
}

}  // namespace navi_test
