/*
 * Passes camera messages through real mailboxes, compares the arriving frames with payloads
 * written out by offset, and reads values back through a second message object built on the
 * received frame. The suite's port map gives "/SLAM" and "/Camera" a mailbox each and subscribes
 * "/SLAM" to both topics, so requests are collected at "/Camera" and publications at "/SLAM".
 * Further tests cover null records and frames too short for a reader.
 */
#include "catalog/camera_service_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "config/port_map.h"

using namespace catalog_test;

namespace {

// Both numbers must equal the service ids in kPortMapText, since the subscriptions and the
// expected sender of a frame are given by id and not by name.
constexpr int kIdSLAM = 31;
constexpr int kIdCamera = 32;

// A grabbed image is 150 kB: the SLAM mailbox takes a few of them.
const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/SLAM" class="CTestService" node="local" id="31" mail_size="160000" mailbox_size="500000"/>
    <service name="/Camera" class="CTestService" id="32" mail_size="1024" mailbox_size="8192"/>
  </serviceTable>
  <topicTable>
    <topic name="CameraGrabImage" id="90" publisher="/Camera" ack="true"/>
    <topic name="CameraState" id="91" publisher="/Camera" ack="true"/>
  </topicTable>
</QVRP>)";

class CameraServiceMessageTest : public test_support::MailboxTest {
protected:
    // Runs once for the whole suite. The map has to be built first, because the topic ids are
    // looked up in it by name; the subscriptions then make "/SLAM" the receiver of both
    // publications.
    static void SetUpTestSuite() {
        test_support::BuildPortMap(kPortMapText, "/N");
        CPortMap* poMap = CPortMap::GetInstance();
        poMap->AddSubscriber(kIdCamera, poMap->GetTopicId("CameraGrabImage"), kIdSLAM);
        poMap->AddSubscriber(kIdCamera, poMap->GetTopicId("CameraState"), kIdSLAM);
    }
};

// Requests reach "/Camera" with parameter 0; a setting fills only the first two of its four
// payload bytes, and the other two are zero whatever the message object held before.
TEST_F(CameraServiceMessageTest, RequestsCarryTheirLayout) {
    struct Case {
        const char* pcName;
        std::function<int(CCameraServiceMessage&)> fnSend;
        int nId;
        Bytes vecPayload;
        // Null for requests that carry no value; nRead is then unused. The 16-bit getters are
        // widened to int so that one signature serves all cases.
        std::function<int(CCameraServiceMessage&)> fnRead;
        int nRead;
    };
    // The values probe width and sign: 100000 does not fit in 16 bits and would come back as 34464
    // if cut to them, while -7 and -32768, the lowest 16-bit value, would turn positive if read as
    // unsigned.
    const std::vector<Case> vecCases = {
        {"grab", [](CCameraServiceMessage& m) { return m.SendRequestGrab(); }, 0x903, Bytes{}, nullptr, 0},
        {"camera state", [](CCameraServiceMessage& m) { return m.SendRequestCamState(); }, 0x904, Bytes{},
         nullptr, 0},
        {"grab continuously", [](CCameraServiceMessage& m) { return m.SendRequestGrabContinuous(100000); },
         0x905, Golden(4).I32(0, 100000),
         [](CCameraServiceMessage& r) { return r.GetGrabIntevalFromMessage(); }, 100000},
        {"gain", [](CCameraServiceMessage& m) { return m.SendSetGain(-7); }, 0x906, Golden(4).I16(0, -7),
         [](CCameraServiceMessage& r) { return static_cast<int>(r.GetGainFromMessage()); }, -7},
        {"power", [](CCameraServiceMessage& m) { return m.SendSetCamPower(1); }, 0x907, Golden(4).I16(0, 1),
         [](CCameraServiceMessage& r) { return static_cast<int>(r.GetCamPowerFromMessage()); }, 1},
        {"exposure time", [](CCameraServiceMessage& m) { return m.SendSetExposureTime(512); }, 0x908,
         Golden(4).I16(0, 512),
         [](CCameraServiceMessage& r) { return static_cast<int>(r.GetExposureTimeFromMessage()); }, 512},
        {"frame rate", [](CCameraServiceMessage& m) { return m.SendSetFrameRate(30); }, 0x90B,
         Golden(4).I16(0, 30),
         [](CCameraServiceMessage& r) { return static_cast<int>(r.GetFrameRateFromMessage()); }, 30},
        {"average intensity", [](CCameraServiceMessage& m) { return m.SendAvgIntensity(-32768); }, 0x90C,
         Golden(4).I16(0, -32768),
         [](CCameraServiceMessage& r) { return static_cast<int>(r.GetAvgIntensityFromMessage()); }, -32768},
    };
    CCameraServiceMessage oMessage("/SLAM", "/Camera");
    for (const Case& c : vecCases) {
        // One message object serves all cases, so its buffer is refilled with 0xAB before each
        // send. A setting that stored only its two value bytes would show up as AB AB at offsets 2
        // and 3.
        Dirty(oMessage);
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        ReceivedFrame_t stFrame = ReceiveMessage("/Camera");
        ExpectFrame(stFrame, eMSGTYPE_FRAME_USER, kIdSLAM, c.nId, 0, c.vecPayload, c.pcName);
        if (c.fnRead && stFrame.HasBody()) {
            // Wrap yields the base type, so a camera message is built on it to reach the typed
            // getters.
            AServiceMessage oReceived = stFrame.Wrap();
            CCameraServiceMessage oReader(&oReceived);
            EXPECT_EQ(c.fnRead(oReader), c.nRead) << c.pcName;
        }
    }
}

TEST_F(CameraServiceMessageTest, GrabbedImageIsPublishedWhole) {
    // Static storage keeps the 153,606-byte record off the stack.
    static CameraServiceGrabImage_t stImage;
    stImage.nWidth = CAMERA_IMAGE_WIDTH;
    stImage.nHeight = CAMERA_IMAGE_HEIGHT;
    stImage.nBytesPerPixel = CAMERA_IMAGE_BYTES_PER_PIXEL;
    // Without the i / 256 term the pattern would repeat every 256 bytes and hide a block copied to
    // the wrong place. With it, byte 0 is 0 and byte 256 is 3328 + 1 = 3329, stored as 1; the
    // pattern repeats only after 65,536 bytes.
    for (size_t i = 0; i < sizeof(stImage.aucPixel); ++i)
        stImage.aucPixel[i] = static_cast<uint8_t>(i * 13 + i / 256);
    CCameraServiceMessage oCamera("/Camera", "/Camera");
    ASSERT_EQ(oCamera.PublishGrabImage("CameraGrabImage", &stImage), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/SLAM");
    // Three 16-bit fields take offsets 0 to 5 and the pixels follow at 6, so 6 + 153,600 gives the
    // full 0x25806 bytes.
    ExpectFrame(
        stFrame, eMSGTYPE_FRAME_PUBLISH, kIdCamera, 0x909, 0,
        Golden(0x25806).I16(0, 320).I16(2, 240).I16(4, 2).Raw(6, stImage.aucPixel, sizeof(stImage.aucPixel)),
        "grab image");
    ASSERT_TRUE(stFrame.HasBody());
    // The topic's id in the port map, carried beside the message parameter, which stays 0.
    EXPECT_EQ(stFrame.nFrameParam, 90);
    AServiceMessage oReceived = stFrame.Wrap();
    CCameraServiceMessage oReader(&oReceived);
    ASSERT_NE(oReader.GetCameraServiceGrabImageMessage(), nullptr);
    EXPECT_EQ(oReader.GetCameraServiceGrabImageMessage()->nHeight, 240);
    // Index 320 * 240 * 2 - 1 is the last pixel byte, so this reaches the very end of the record.
    EXPECT_EQ(oReader.GetCameraServiceGrabImageMessage()->aucPixel[153599], stImage.aucPixel[153599]);
}

TEST_F(CameraServiceMessageTest, CameraStateIsPublishedOnTheNamedTopic) {
    // The last field, nReserved, is 0 and is not written into the expected payload, whose bytes 10
    // and 11 stay zero.
    CamearaServiceState_t stState = {40, 1, 300, 320, 240, 0};
    CCameraServiceMessage oCamera("/Camera", "/Camera");
    Dirty(oCamera);
    ASSERT_EQ(oCamera.PublishCameraState("CameraState", &stState), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/SLAM");
    ExpectFrame(stFrame, eMSGTYPE_FRAME_PUBLISH, kIdCamera, 0x90A, 0,
                Golden(12).I16(0, 40).I16(2, 1).I16(4, 300).I16(6, 320).I16(8, 240), "camera state");
    EXPECT_EQ(stFrame.nFrameParam, 91);
}

TEST_F(CameraServiceMessageTest, MissingRecordPublishesNothing) {
    CCameraServiceMessage oCamera("/Camera", "/Camera");
    EXPECT_EQ(oCamera.PublishGrabImage("CameraGrabImage", nullptr), -1);
    EXPECT_EQ(oCamera.PublishCameraState("CameraState", nullptr), -1);
    // One receive covers both refusals, since "/SLAM" subscribes to both topics and either
    // publication would have arrived there.
    EXPECT_FALSE(ReceiveMessage("/SLAM", 0).HasBody());
}

// A reader over a frame too short for the value gives 0 rather than bytes beyond the frame.
TEST_F(CameraServiceMessageTest, ReadersOfAShortFrameGiveNothing) {
    CCameraServiceMessage oMessage("/SLAM", "/Camera");
    // A grab request has an empty payload, which is too short for the 4-byte interval, the 2-byte
    // setting and the image record alike.
    ASSERT_EQ(oMessage.SendRequestGrab(), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/Camera");
    ASSERT_TRUE(stFrame.HasBody());
    AServiceMessage oReceived = stFrame.Wrap();
    CCameraServiceMessage oReader(&oReceived);
    EXPECT_EQ(oReader.GetGrabIntevalFromMessage(), 0);
    EXPECT_EQ(oReader.GetGainFromMessage(), 0);
    EXPECT_EQ(oReader.GetCameraServiceGrabImageMessage(), nullptr);
}

}  // namespace
