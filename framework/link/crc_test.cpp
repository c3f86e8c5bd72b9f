/*
 * Compares the checksums with known CRC-32 values, then checks that cutting a text into header and
 * data does not change the result.
 */
#include "link/crc.h"

#include <gtest/gtest.h>

#include <string>

#include "link/uart_connect.h"

TEST(Crc, MatchesTheKnownCheckValues) {
    struct Case {
        const char* pcText;
        uint32_t nCrc;
    };
    const Case cases[] = {
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcText);
        const int length = static_cast<int>(std::string(c.pcText).size());
        EXPECT_EQ(c.nCrc, CRC_GenerateCrcPacket(c.pcText, length));
        EXPECT_EQ(c.nCrc, CRC_GenerateCrcPacket2(c.pcText, length, nullptr, 0));
    }
    // Length 0 and a null buffer are refused before any byte is read.
    EXPECT_EQ(0u, CRC_GenerateCrcPacket("x", 0));
    EXPECT_EQ(0u, CRC_GenerateCrcPacket(nullptr, 5));
}

TEST(Crc, HeaderAndDataGiveTheCrcOfBothInARow) {
    const std::string text = "123456789";
    // Splits 0 and 9 leave the header or the data empty, so the skipped buffers are covered along
    // with the cuts between. MakeCrc has to agree at each of them.
    for (int split = 0; split <= 9; ++split) {
        SCOPED_TRACE(split);
        EXPECT_EQ(0xCBF43926u, CRC_GenerateCrcPacket2(text.data(), split, text.data() + split, 9 - split));
        EXPECT_EQ(0xCBF43926u, CUartConnect::MakeCrc(text.data(), split, text.data() + split, 9 - split));
    }
}
