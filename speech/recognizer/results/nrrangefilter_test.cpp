// The range filter: penalties for numbers outside their markers' range, markers removed, lines
// sorted by their new scores, and its options and refused markers.
#include "results/nrrangefilter.h"

#include <gtest/gtest.h>

#include "base/nconfig.h"
#include "base/nerror_test_util.h"

namespace {

NConfigSection Options(char const* pcDistScale, char const* pcPenalty) {
    NConfigSection section("rp.range");
    if (pcDistScale != nullptr)
        section.setOpt("oor_dist_scale", pcDistScale);
    if (pcPenalty != nullptr)
        section.setOpt("oor_penalty", pcPenalty);
    return section;
}

TEST(NRRangeFilter, PenalisesNumbersOutsideTheirRange) {
    NRRangeFilter filter;
    filter.initialize(Options("2", "10"));
    struct Case {
        char const* pcIn;
        char const* pcOut;
    };
    const Case cases[] = {
        {"set 15 <min=1> <max=10> minutes [50.00]\n", "set 15 minutes [30.00]\n"},
        {"set 5 <min=1> <max=10> minutes [50.00]\n", "set 5 minutes [50.00]\n"},
        // Markers may come first; a lower limit counts as well.
        {"set <min=4> <max=10> 1 minutes [0.00]", "set 1 minutes [-16.00]\n"},
        // Nothing after the markers: the number is not checked.
        {"set 15 <min=1> <max=10> [50.00]\n", "set 15 [50.00]\n"},
        // A later number replaces the earlier one; an ordinary word clears the markers.
        {"set 99 15 <max=10> to 20 x [0.00]\n", "set 99 15 to 20 x [-20.00]\n"},
        {"set 15 <min=abc> <max=ten> x [1.00]\n", "set 15 x [-39.00]\n"},
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Text(filter.process(c.pcIn)), c.pcOut) << c.pcIn;
}

TEST(NRRangeFilter, SortsTheLinesByTheirNewScores) {
    NRRangeFilter filter;
    filter.initialize(Options("2", "10"));
    EXPECT_EQ(Text(filter.process("set 15 <max=10> minutes [50.00]\n\nset 9 <max=10> minutes [40.00]\n"
                                  "no score\nset 12 <max=10> x\nfirst tie [40]\n")),
              "set 9 minutes [40.00]\nfirst tie [40.00]\nset 15 minutes [30.00]\nno score [0.00]\n"
              "set 12 x [-14.00]\n");
}

TEST(NRRangeFilter, RefusesMissingOptionsAndEmptyMarkers) {
    NRRangeFilter filter;
    EXPECT_EQ(ThrownText([&] { filter.initialize(Options(nullptr, "10")); }),
              "NConfigSection::fOpt() - Option 'oor_dist_scale' not found in section 'rp.range'");
    EXPECT_EQ(ThrownText([&] { filter.initialize(Options("2", "many")); }),
              "NConfigSection::fOpt() - Cannot extract float from 'many' option rp.range.oor_penalty");
    filter.initialize(Options("2", "10"));
    EXPECT_EQ(ThrownText([&] { filter.process("set 15 <min> x [1.00]\n"); }),
              "Start and end indices conflict, start [5], end [4]");
}

}  // namespace
