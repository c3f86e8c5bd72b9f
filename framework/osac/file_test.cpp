/*
 * Checks CFile against real files: the length that Tell reports, the emptying Flush, and the state
 * of the handle after a close or a failed open. Each test makes its directories first and removes
 * its file at the end.
 */
#include "osac/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

TEST(FileTest, TellIsTheLengthWhereverThePositionIs) {
    ASSERT_GE(FILE_Control_MakeDirectory("/usr"), 0);
    ASSERT_GE(FILE_Control_MakeDirectory("/usr/data"), 0);

    char pattern[1000];
    for (int i = 0; i < 1000; ++i) {
        // The bytes at the tested positions 0, 3 and 999 differ (0, 3 and 999 % 251 = 246), so a
        // read from a wrong one of them shows.
        pattern[i] = static_cast<char>(i % 251);
    }
    OSAC::CFile file;
    ASSERT_EQ(file.Open("/usr/data/x", eFILE_WRITE | eFILE_CREATE_TRUNCATE), 0);
    ASSERT_EQ(file.Write(pattern, 1000), 1000);
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Close(), -1);
    // The robot path is looked up below the CLEANER_ROOT directory of the host.
    EXPECT_EQ(access((std::string(std::getenv("CLEANER_ROOT")) + "/usr/data/x").c_str(), F_OK), 0);

    ASSERT_EQ(file.Open("/usr/data/x", eFILE_READ), 0);
    // Position 1000 is the end of the file: the seek succeeds, but a read there gives 0 bytes.
    for (int position : {0, 3, 999, 1000}) {
        ASSERT_EQ(file.Seek(position, eFILE_SEEK_SET), position);
        EXPECT_EQ(file.Tell(), 1000) << position;
        char byte = 0;
        // Tell leaves the position where it was.
        EXPECT_EQ(file.Read(&byte, 1), position < 1000 ? 1 : 0) << position;
        if (position < 1000) {
            EXPECT_EQ(byte, pattern[position]) << position;
        }
    }
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(FILE_Control_Remove("/usr/data/x"), 0);
}

TEST(FileTest, FlushEmptiesTheFile) {
    ASSERT_GE(FILE_Control_MakeDirectory("/usr"), 0);
    ASSERT_GE(FILE_Control_MakeDirectory("/usr/data"), 0);
    OSAC::CFile file;
    ASSERT_EQ(file.Open("/usr/data/y", eFILE_READWRITE | eFILE_CREATE_TRUNCATE), 0);
    ASSERT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.Flush(), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(FILE_Control_Remove("/usr/data/y"), 0);
    EXPECT_EQ(file.Open("/usr/data/y", eFILE_READ), -1);
    EXPECT_EQ(file.m_hFile, FILE_INVALID_HANDLE);
}
