// The NFC tag functions against the stand-in tag: a file under the robot root that holds the
// tag's memory image.
#include "driver/nfc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/nfc_driver.h"

namespace {

namespace fs = std::filesystem;

const char kDevice[] = "/dev/i2c-1";

// Gives each test an empty tag file of its own, so Image() shows just the bytes that test wrote.
class NfcTag : public ::testing::Test {
protected:
    void SetUp() override {
        m_strPath = std::string(std::getenv("CLEANER_ROOT")) + kDevice;
        fs::create_directories(fs::path(m_strPath).parent_path());
        // The unnamed stream creates the file, or cuts an old one to zero length, and closes it at
        // once. The file has to exist before Open, which does not create it.
        std::ofstream(m_strPath, std::ios::binary | std::ios::trunc);
    }
    void TearDown() override { fs::remove(m_strPath); }

    std::vector<unsigned char> Image() const {
        std::ifstream in(m_strPath, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>());
    }

    std::string m_strPath;
};

TEST_F(NfcTag, FullWriteLaysOutTheRecordAndTheFlagWriteTouchesOneByte) {
    CNFCDriver oDriver;
    ASSERT_EQ(0, oDriver.Open(kDevice, 0x53));
    std::string text = "0123456789";
    text += '\xFE';
    ASSERT_EQ(11, oDriver.Write(&text[0], static_cast<unsigned int>(text.size()), NFC_WRITE_ALL));
    // 14 header bytes, then the 11 caller bytes, 25 in all; the return value above counts the
    // caller's 11 alone.
    const std::vector<unsigned char> expected = {0xE1, 0x40, 0xFF, 0x05, 0x03, 0x12, 0xD1, 0x01, 0x0E,
                                                 0x54, 0x02, 0x65, 0x6E, 0x00, '0',  '1',  '2',  '3',
                                                 '4',  '5',  '6',  '7',  '8',  '9',  0xFE};
    EXPECT_EQ(expected, Image());

    char cFlag = 1;
    // Option 1 is not NFC_WRITE_ALL, so a single byte goes to address 13 and the header and digits
    // must stay as they were.
    EXPECT_EQ(1, oDriver.Write(&cFlag, 1, 1));
    std::vector<unsigned char> flagged = expected;
    flagged[NFC_FLAG_ADDRESS] = 1;
    EXPECT_EQ(flagged, Image());
}

TEST_F(NfcTag, RefusesWhatItCannotWrite) {
    CNFCDriver oDriver;
    EXPECT_EQ(-3, oDriver.Open(kDevice, 256));
    // The fixture creates i2c-1 alone, so this name has no file to open.
    EXPECT_EQ(-2, oDriver.Open("/dev/i2c-9", 0x53));
    ASSERT_EQ(0, oDriver.Open(kDevice, 0x53));
    std::string longest(NFC_MAX_LENGTH + 1, 'x');
    EXPECT_EQ(-3, oDriver.Write(&longest[0], NFC_MAX_LENGTH + 1, NFC_WRITE_ALL));
    EXPECT_EQ(-2, oDriver.Write(nullptr, 4, NFC_WRITE_ALL));
    // The refused writes must fail before their first byte, leaving the file as SetUp made it.
    EXPECT_TRUE(Image().empty());
    EXPECT_EQ(-1, NFC_Write(nullptr, "x", 1, NFC_WRITE_ALL));
}

TEST_F(NfcTag, ALengthOf240Writes254Bytes) {
    CNFCDriver oDriver;
    ASSERT_EQ(0, oDriver.Open(kDevice, 0x53));
    std::string text(NFC_MAX_LENGTH, 'a');
    ASSERT_EQ(NFC_MAX_LENGTH, oDriver.Write(&text[0], NFC_MAX_LENGTH, NFC_WRITE_ALL));
    // 14 + 240 bytes: the last lands at address 253, which still fits the single low address byte.
    EXPECT_EQ(254u, Image().size());
}

}  // namespace
