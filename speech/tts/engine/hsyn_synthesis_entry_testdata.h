// What the entry points' tests share: texts written in UTF-8 in the tests and spoken in CP949,
// and the engine set up on the build's data set for one test.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The build's data set, with the closing '/'.
extern const std::string kTtsDataSet;

std::string Cp949(const std::string& utf8);
std::string Repeat(const std::string& s, int times);

// Sets the engine up on the build's data set before each test and stops it after.
class CEntryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
