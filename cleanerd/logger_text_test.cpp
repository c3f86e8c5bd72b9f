/*
 * Sends texts to a logger mailbox of the test port map and reads each frame back, checking header
 * fields, id and the exact payload bytes.
 */
#include "cleanerd/logger_text.h"

#include <gtest/gtest.h>

#include <string>

#include "message/service_message.h"
#include "cleanerd/supervisor_test_support.h"

namespace {

using namespace supervisor_test;

TEST(LoggerText, SendsAtMost126CharactersAndTheZeroAsMessageZero) {
    BuildTestPortMap();
    DrainAll();
    AServiceMessage oLogger("/App", "/logger_pc", 128);
    const std::string longText(200, 'x');
    struct Case {
        std::string text;
        std::string payload;  // as it arrives, its length the payload length
    };
    // The zeros are added as characters because a std::string built from a literal stops at the
    // first zero; the comparison then covers the length too.
    const Case cases[] = {
        {"(/Motion) 9\n", std::string("(/Motion) 9\n") + '\0'},
        {"", std::string(1, '\0')},
        // 127 bytes of text would not fit: the zero ends at 126, and 128 bytes travel.
        {longText, std::string(126, 'x') + std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, SendTextToLogger(&oLogger, "%s", c.text.c_str()));
        Frame_t stFrame;
        ASSERT_TRUE(Receive("/logger_pc", &stFrame));
        EXPECT_EQ(eMSGTYPE_FRAME_USER, stFrame.nType);
        EXPECT_EQ(13, stFrame.nSender);
        EXPECT_EQ(33, stFrame.nReceiver);
        EXPECT_EQ(-1, stFrame.nTimeout);
        EXPECT_EQ(0, stFrame.nId);
        EXPECT_EQ(c.payload, stFrame.strPayload);
    }

    // A send that fails hands its -1 through, and a null message is refused before its payload is
    // touched.
    AServiceMessage oNowhere("/App", "/logger_vision", 128);
    EXPECT_EQ(-1, SendTextToLogger(&oNowhere, "(%s) %d\n", "/Motion", 9));
    EXPECT_EQ(-1, SendTextToLogger(nullptr, "text"));
}

}  // namespace
