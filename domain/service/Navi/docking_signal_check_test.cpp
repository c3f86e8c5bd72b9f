/*
 * Feeds made-up docking words to the two window checks and compares the packet numbers at which
 * they report with hand-counted ones. Packets builds a mostly quiet stream, Reports cuts its words
 * into bytes and passes them to one check, and the tables pair streams with expected reports. The
 * last test drives both checks together to show the state that separate objects share.
 */
#include "Navi/docking_signal_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Runs `packets` (docking words, one per sensor packet) through a check after a reset and returns
// the packet numbers (1 first) at which it reported.
template <typename Check>
std::vector<int> Reports(Check check, const std::vector<uint32_t>& packets) {
    CDockingSignalCheck oCheck;
    // The reset call has to come before the first packet because the window counts outlive a
    // CDockingSignalCheck object; without it a case would start inside the window the previous
    // case left open.
    unsigned char acWord[4] = {0, 0, 0, 0};
    (oCheck.*check)(acWord, true);
    std::vector<int> vecAt;
    for (size_t i = 0; i < packets.size(); ++i) {
        for (int b = 0; b < 4; ++b)
            acWord[b] = static_cast<unsigned char>(packets[i] >> (8 * b));
        if ((oCheck.*check)(acWord, false) == 1)
            vecAt.push_back(static_cast<int>(i) + 1);
    }
    return vecAt;
}

// Packet numbers in `marked` start at 1 and must lie in 1 to `count`, since they index the vector
// unchecked. Packets not marked stay 0, which means no beam.
std::vector<uint32_t> Packets(int count, std::vector<std::pair<int, uint32_t>> marked) {
    std::vector<uint32_t> vec(count, 0);
    for (const auto& m : marked)
        vec[m.first - 1] = m.second;
    return vec;
}

TEST(DockingSignalCheck, WordIsTheFourReceiverBytesLittleEndian) {
    const unsigned char acWord[4] = {0x04, 0x10, 0x01, 0x20};
    EXPECT_EQ(CDockingSignalCheck::GetDockingWord(acWord), 0x20011004u);
}

TEST(DockingSignalCheck, SearchReportsNearBeamsWithinTwentyPacketsAndFarOnesWithinFifty) {
    struct Case {
        const char* pcName;
        std::vector<uint32_t> vecPackets;
        std::vector<int> vecReports;
    };
    // Windows follow one another and do not slide: near beams at 20 and 21 are neighbours, yet
    // each window gets one and neither reaches two. Far beams at 5 and 45 share the first fifty
    // packets, so they report at 50.
    const Case cases[] = {
        {"two near beams", Packets(20, {{3, 0x01}, {19, 0x00100000}}), {20}},
        {"one near beam", Packets(40, {{3, 0x01}}), {}},
        {"near beams in two windows", Packets(40, {{20, 0x04}, {21, 0x04}}), {}},
        {"two far beams", Packets(60, {{5, 0x02}, {45, 0x80000000}}), {50}},
        {"one far beam", Packets(60, {{5, 0x02}}), {}},
        {"centre near counts as near", Packets(20, {{1, 0x04}, {2, 0x0400}}), {20}},
        {"after a report all counts start again", Packets(40, {{1, 0x01}, {2, 0x01}, {25, 0x01}}), {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(Reports(&CDockingSignalCheck::CheckDockingSignalSearch, c.vecPackets), c.vecReports);
    }
}

TEST(DockingSignalCheck, CentreReportsTwoCentrePacketsWithinTwenty) {
    struct Case {
        const char* pcName;
        std::vector<uint32_t> vecPackets;
        std::vector<int> vecReports;
    };
    const Case cases[] = {
        {"two centre packets", Packets(20, {{1, 0x04000000}, {7, 0x04}}), {20}},
        {"one centre packet", Packets(20, {{7, 0x04}}), {}},
        {"side beams only", Packets(20, {{1, 0x11}, {2, 0x11}}), {}},
        {"every window", Packets(40, {{1, 0x04}, {2, 0x04}, {21, 0x04}, {40, 0x04}}), {20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(Reports(&CDockingSignalCheck::CheckDockingCenterSignal, c.vecPackets), c.vecReports);
    }
}

TEST(DockingSignalCheck, TheTwoChecksShareTheirTwentyPacketWindow) {
    CDockingSignalCheck oSearch;
    CDockingSignalCheck oCentre;
    unsigned char acWord[4] = {0x04, 0, 0, 0};
    oSearch.CheckDockingSignalSearch(acWord, true);
    oCentre.CheckDockingCenterSignal(acWord, true);
    // Both checks on every packet: the shared window ends after ten packets.
    int nReportAt = 0;
    for (int i = 1; i <= 10 && nReportAt == 0; ++i) {
        // The search check runs first, so it makes calls 1, 3 to 19 of the shared window and the
        // centre check calls 2, 4 to 20. Call 20, in round ten, therefore ends the window in the
        // check whose result is read.
        oSearch.CheckDockingSignalSearch(acWord, false);
        if (oCentre.CheckDockingCenterSignal(acWord, false) == 1)
            nReportAt = i;
    }
    EXPECT_EQ(nReportAt, 10);
}

}  // namespace
