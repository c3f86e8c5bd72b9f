/*
 * Shared helpers of the entry tests: conversion of UTF-8 literals to the engine's CP949, and a
 * fixture that wraps each test in a set-up and a stop.
 */
#include "hsyn_synthesis_entry_testdata.h"

#include <vector>

#include "hangul_charset.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry.h"
#include "hsyn_synthesis_entry_setup.h"

const std::string kTtsDataSet = TTS_DATA_SET_DIR "/";

std::string Cp949(const std::string& utf8) {
    std::string out;
    // EXPECT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(OSAC::ConvertText("CP949", "UTF-8", utf8, &out)) << utf8;
    return out;
}

std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int k = 0; k < times; ++k)
        out += s;
    return out;
}

void CEntryTest::SetUp() {
    std::vector<char> path(kTtsDataSet.begin(), kTtsDataSet.end());
    path.push_back(0);
    ASSERT_EQ(Dustrell_TTS_SETPATH(path.data()), 1) << TtsSetUpError();
}

void CEntryTest::TearDown() {
    Dustrell_TTS_STOP();
    // Tests may change the mode, and as a global it would carry over into the next one.
    g_INIT_MODE = 6;
}
