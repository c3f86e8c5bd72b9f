/*
 * Checks the base64 functions against known pairs in both directions, then at the edges of the
 * buffer size and with foreign characters in the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "mail/mail_client.h"

namespace {

TEST(MailBase64, EncodesAndDecodesWithPaddingAndLimits) {
    // The data lengths give groups with no, one and two paddings. The string with zero bytes needs
    // its explicit length, since construction from a plain literal would end at the first one.
    const struct {
        std::string data;
        const char* text;
    } kCases[] = {{"", ""},
                  {"f", "Zg=="},
                  {"fo", "Zm8="},
                  {"foo", "Zm9v"},
                  {"foob", "Zm9vYg=="},
                  {std::string("u\0u\0pw", 6), "dQB1AHB3"},
                  {"Username:", "VXNlcm5hbWU6"}};
    for (const auto& c : kCases) {
        char acText[64];
        ASSERT_EQ(mail_b64_encode(reinterpret_cast<const unsigned char*>(c.data.data()),
                                  static_cast<int>(c.data.size()), acText, sizeof(acText)),
                  1);
        EXPECT_STREQ(acText, c.text);
        unsigned char acData[64];
        const int length = mail_b64_decode(c.text, acData, sizeof(acData));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(acData), length), c.data) << c.text;
    }
    // Room for one group and the terminator: four bytes would need 9 characters, three need
    // exactly 5.
    char acSmall[5];
    EXPECT_EQ(mail_b64_encode(reinterpret_cast<const unsigned char*>("abcd"), 4, acSmall, sizeof(acSmall)),
              0);
    EXPECT_EQ(mail_b64_encode(reinterpret_cast<const unsigned char*>("abc"), 3, acSmall, sizeof(acSmall)), 1);
    unsigned char acTwo[2];
    EXPECT_EQ(mail_b64_decode("Zm9v", acTwo, sizeof(acTwo)), -1);
    // Characters outside the alphabet are skipped; decoding ends after a padded group.
    unsigned char acData[16];
    // "Zm9v" gives "foo" across the line break, "Yg==" adds "b" and ends the decoding, so the last
    // group is not read.
    EXPECT_EQ(mail_b64_decode("Zm\r\n9v Yg==Zm9v", acData, sizeof(acData)), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(acData), 4), "foob");
}

}  // namespace
