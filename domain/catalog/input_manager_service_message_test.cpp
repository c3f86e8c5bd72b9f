/*
 * Checks key events in both directions: each is published, received at "/Probe", compared byte by
 * byte and then read back through a second message object. A further test covers a null event and
 * a frame too short for the record.
 */
#include "catalog/input_manager_service_message.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog/robot_messages_test_support.h"

using namespace robot_messages_test;

namespace {

class InputManagerServiceMessageTest : public RobotMessageTest {};

TEST_F(InputManagerServiceMessageTest, KeyEventsArePublishedAndReadBack) {
    struct Case {
        const char* pcName;
        InputManagerServiceMessageUserData_t stData;
        Bytes vecPayload;
    };
    // The first two cases fill only the remote or only the touch half, so a value landing in the
    // wrong half shows. Count 0xFFFF uses all 16 bits.
    const Case acCases[] = {
        {"remote held",
         {0x21, eINPUTKIND_LONG_REPEAT, 0x0102, 0, eINPUTKIND_NONE, 0},
         Golden(8).U8(0, 0x21).U8(1, 3).I16(2, 0x0102)},
        {"touch released",
         {0, eINPUTKIND_NONE, 0, 0x04, eINPUTKIND_LONG_RELEASE, 0xFFFF},
         Golden(8).U8(4, 0x04).U8(5, 4).I16(6, 0xFFFF)},
        {"both clicked",
         {0x30, eINPUTKIND_CLICK, 0, 0x10, eINPUTKIND_CLICK, 0},
         Golden(8).U8(0, 0x30).U8(1, 1).U8(4, 0x10).U8(5, 1)},
    };
    CInputManagerServiceMessage oMessage("/Input", "/Event");
    for (const Case& c : acCases) {
        ASSERT_EQ(oMessage.InputManagerPublishUserInput(&c.stData), 0) << c.pcName;
        ReceivedFrame_t stReceived = Receive("/Probe");
        EXPECT_EQ(stReceived.nType, eMSGTYPE_FRAME_PUBLISH) << c.pcName;
        EXPECT_EQ(stReceived.nFrameParam, TopicId("UserInput")) << c.pcName;
        EXPECT_EQ(stReceived.nSender, ServiceId("/Input")) << c.pcName;
        EXPECT_EQ(stReceived.nId, 0x500) << c.pcName;
        EXPECT_EQ(stReceived.nParam, 0) << c.pcName;
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;

        AServiceMessage oFrame = stReceived.Wrap();
        CInputManagerServiceMessage oReader(&oFrame);
        const InputManagerServiceMessageUserData_t* pstData = oReader.GetUserInputData();
        // Ends the test on null, since the lines below read through the pointer.
        ASSERT_NE(pstData, nullptr) << c.pcName;
        EXPECT_EQ(pstData->m_nRemoteKey, c.stData.m_nRemoteKey) << c.pcName;
        EXPECT_EQ(pstData->m_nRemoteCount, c.stData.m_nRemoteCount) << c.pcName;
        EXPECT_EQ(pstData->m_nTouchKind, c.stData.m_nTouchKind) << c.pcName;
        EXPECT_EQ(pstData->m_nTouchCount, c.stData.m_nTouchCount) << c.pcName;
    }
}

TEST_F(InputManagerServiceMessageTest, NullKeyEventAndShortFramesAreRefused) {
    CInputManagerServiceMessage oMessage("/Input", "/Event");
    EXPECT_EQ(oMessage.InputManagerPublishUserInput(nullptr), -1);
    // Type 0 means that nothing was published.
    EXPECT_EQ(Receive("/Probe").nType, 0);

    // A frame with a 4-byte payload cannot hold a key event.
    AServiceMessage oShort("/Input", "/Probe", 4);
    // Sent directly, as the publishing method sends 8 bytes. The id is that of a real key event,
    // so the length alone makes GetUserInputData return null.
    ASSERT_EQ(oShort.SendMessage(0x500, 0, 4, -1), 0);
    ReceivedFrame_t stReceived = Receive("/Probe");
    AServiceMessage oFrame = stReceived.Wrap();
    CInputManagerServiceMessage oReader(&oFrame);
    EXPECT_EQ(oReader.GetUserInputData(), nullptr);
}

}  // namespace
