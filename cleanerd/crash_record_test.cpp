/*
 * Checks the byte layout of a single record in memory, then the crash file as it grows, is cut to
 * size or cannot be created. The code under test opens the file by its robot path, while the tests
 * look at it with standard streams through the host path from OnHost. The fixture gives each file
 * test an existing folder without a crash file and removes the folder afterwards.
 */
#include "cleanerd/crash_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "osal/host.h"

namespace fs = std::filesystem;

namespace {

std::string OnHost(const char* robotPath) {
    char acPath[PATH_MAX];
    return HOST_ResolvePath(robotPath, acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

const std::string kFile = OnHost("/usr/data/blackbox/last_unexpected_info.txt");

// A missing file reads as an empty string, so the size checks of the tests catch it.
std::string ReadFile() {
    std::ifstream in(kFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The record's date field, then its text field, each up to its zero.
std::string Field(const std::string& record, size_t offset) {
    return record.substr(offset, record.find('\0', offset) - offset);
}

TEST(CrashRecord, HoldsTheDateThenKindPidStatusAndNameInSpaces) {
    struct Case {
        int status;
        const char* name;
        const char* text;
    };
    const std::string longName(200, 'n');
    // The numbers are raw wait statuses: 9 and 6 are deaths by those signals, 256 is an exit with
    // code 1. A null text marks the case where only the cut is checked.
    const Case cases[] = {
        {9, "/Motion", "\nKilled PID : 1234 (9) (/Motion)"},
        {256, "/Camera", "\nUnexpected close PID : 1234 (256) (/Camera)"},
        {6, longName.c_str(), nullptr},
    };
    const DEBG_TIMEDATE_T stNow = {500000, 1451606399};  // 2015-12-31 23:59:59.5 UTC
    for (const Case& c : cases) {
        char acRecord[CRASH_RECORD_SIZE];
        BuildCrashRecord(acRecord, stNow, 1234, c.status, c.name);
        const std::string record(acRecord, sizeof(acRecord));
        EXPECT_EQ("\n2015/12/31-23:59:59", Field(record, 0));
        // The date text is 20 characters with its newline and the zero is byte 20, which leaves
        // three spaces before offset 24.
        EXPECT_EQ(std::string(3, ' '), record.substr(21, 3));
        const std::string text = Field(record, CRASH_DATE_SIZE);
        if (c.text != nullptr) {
            EXPECT_EQ(c.text, text);
            // For "/Motion" the text has 32 characters, so 104 - 32 - 1 = 71 spaces must follow
            // its zero.
            EXPECT_EQ(std::string(CRASH_RECORD_SIZE - CRASH_DATE_SIZE - text.size() - 1, ' '),
                      record.substr(CRASH_DATE_SIZE + text.size() + 1));
        } else {
            // Cut to 103 characters and its zero: the record's last byte.
            EXPECT_EQ(103u, text.size());
            EXPECT_EQ('\0', record[CRASH_RECORD_SIZE - 1]);
        }
    }
}

class CrashRecordFile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(fs::path(kFile).parent_path());
        // A file left by an earlier run would show up as old records in the first table written.
        fs::remove(kFile);
    }
    void TearDown() override { fs::remove_all(OnHost("/usr/data/blackbox")); }
};

// Sixteen records, newest first: a seventeenth pushes the oldest out; the file stays 2048 bytes.
TEST_F(CrashRecordFile, KeepsTheSixteenNewestRecordsNewestFirst) {
    for (int pid = 1; pid <= 17; ++pid) {
        ASSERT_EQ(0, WriteLastUnexpectedInfo(pid, 9, "/Motion"));
        const std::string file = ReadFile();
        ASSERT_EQ(static_cast<size_t>(CRASH_FILE_SIZE), file.size());
        for (int slot = 0; slot < 16; ++slot) {
            const std::string record = file.substr(slot * CRASH_RECORD_SIZE, CRASH_RECORD_SIZE);
            // After the third write, slots 0 to 2 hold pids 3, 2 and 1 and the others are blank.
            // After the seventeenth, slot 15 holds pid 2 and pid 1 is gone.
            const int expected = pid - slot;
            if (expected >= 1) {
                EXPECT_EQ("\nKilled PID : " + std::to_string(expected) + " (9) (/Motion)",
                          Field(record, CRASH_DATE_SIZE));
            } else {
                EXPECT_EQ(std::string(CRASH_RECORD_SIZE, ' '), record) << "slot " << slot;
            }
        }
    }
}

TEST_F(CrashRecordFile, RewritesALongerFileToExactlyOneTable) {
    // Of the 3000 bytes, the first 1920 move behind the new record and the other 1080 must vanish.
    std::ofstream(kFile, std::ios::binary) << std::string(3000, 'x');
    ASSERT_EQ(0, WriteLastUnexpectedInfo(77, 15, "/Navi"));
    const std::string file = ReadFile();
    ASSERT_EQ(static_cast<size_t>(CRASH_FILE_SIZE), file.size());
    EXPECT_EQ("\nKilled PID : 77 (15) (/Navi)", Field(file, CRASH_DATE_SIZE));
    EXPECT_EQ(std::string(CRASH_FILE_SIZE - CRASH_RECORD_SIZE, 'x'), file.substr(CRASH_RECORD_SIZE));
}

TEST_F(CrashRecordFile, FailsWithoutItsFolder) {
    // Takes away the folder SetUp made, so the file can be neither opened nor created.
    fs::remove_all(OnHost("/usr/data/blackbox"));
    EXPECT_EQ(-1, WriteLastUnexpectedInfo(1, 9, "/Motion"));
    EXPECT_FALSE(fs::exists(kFile));
}

}  // namespace
