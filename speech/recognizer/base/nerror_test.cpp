/*
 * Checks the three reporting paths of Error through what a caller can observe: the thrown text,
 * the captured standard error and the exit status. The recorded source position is read straight
 * from the static members.
 */
#include "base/nerror.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"

TEST(ErrorTest, ChuckThrowsTheFormattedTextCutAt1022Characters) {
    EXPECT_EQ(ThrownText([] { Error::chuck("NTokenMap::build() - object already initialized"); }),
              "NTokenMap::build() - object already initialized");
    EXPECT_EQ(ThrownText([] { Error::chuck("100%% of %s line %d", "a.txt", 7); }), "100% of a.txt line 7");

    const std::string sLong(2000, 'x');
    const std::string sThrown = ThrownText([&] { Error::chuck("%s", sLong.c_str()); });
    // The limit passed to vsnprintf is 1023 including the terminator, which leaves 1022 of the
    // 2000 characters.
    EXPECT_EQ(sThrown, sLong.substr(0, 1022));
}

TEST(ErrorTest, WarningWritesOneLineOnStandardError) {
    testing::internal::CaptureStderr();
    Error::warning("abc");
    Error::warning("%d items", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: abc\nWARNING: 3 items\n");
}

TEST(ErrorTest, ErrorWritesItsLineAndEndsTheProcessWithStatusOne) {
    // The death test runs the call in a child process, so std::exit does not end the test run.
    EXPECT_EXIT(Error::error("model %s missing", "gmm"), testing::ExitedWithCode(1),
                "ERROR: model gmm missing\n");
}

TEST(ErrorTest, HeaderKeepsAtMost1023CharactersOfTheFileName) {
    Error::header("nstring.cpp", 42);
    EXPECT_STREQ(Error::m_file, "nstring.cpp");
    EXPECT_EQ(Error::m_line, 42);

    const std::string sLong(3000, 'f');
    Error::header(sLong.c_str(), 7);
    EXPECT_EQ(std::string(Error::m_file), sLong.substr(0, 1023));
}
