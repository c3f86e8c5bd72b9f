// The map filter: map files in a temporary folder (pairs, deletions, skipped and refused lines)
// and texts rewritten before their scores only.
#include "results/nrmapfilter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nconfig.h"
#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// A map filter initialised from a map file with these bytes.
void LoadFilter(NRMapFilter& filter, std::string const& sName, std::string const& sMap) {
    const std::string sPath = ScratchPath(sName);
    WriteBytes(sPath, sMap);
    NConfigSection section("rp.map");
    section.setOpt("map_file", sPath.c_str());
    filter.initialize(section);
}

TEST(NRMapFilter, RewritesTheTextBeforeTheScoreOnly) {
    NRMapFilter filter;
    LoadFilter(filter, "pairs.map", "a\tb\n1\tone\n");
    struct Case {
        char const* pcIn;
        char const* pcOut;
    };
    const Case cases[] = {
        {"aaa [1.00]\n", "bbb [1.00]\n"},
        // A find string inside the score leaves the score alone.
        {"ring 1 [1.00]\n", "ring one [1.00]\n"},
        // Without a score the whole line is text.
        {"a [1 .5]\n", "b [one .5]\n"},
        {"cab [-11.00]\n\na [0.10]", "cbb [-11.00]\n\nb [0.10]"},
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Text(filter.process(c.pcIn)), c.pcOut) << c.pcIn;
}

TEST(NRMapFilter, AppliesThePairsInFileOrder) {
    // Empty and tab-only lines are skipped, line ends may be CR LF, and the last line needs none.
    NRMapFilter filter;
    LoadFilter(filter, "chain.map", "\n\t\t\na\tb\r\n\tb\t\tc\t\num");
    EXPECT_EQ(Text(filter.process("a um b [2.00]\n")), "c  c [2.00]\n");
}

TEST(NRMapFilter, RefusesALineOfThreeFieldsAndAMissingFile) {
    NRMapFilter filter;
    EXPECT_EQ(ThrownText([&] { LoadFilter(filter, "three.map", "x\ty\n a\tb\tc \n"); }),
              "3 items on line ' a\tb\tc ' when expecting 1 or 2");

    NConfigSection section("rp.map");
    EXPECT_EQ(ThrownText([&] { filter.initialize(section); }),
              "NConfigSection::sOpt() - Option 'map_file' not found in section 'rp.map'");
    const std::string sMissing = ScratchPath("missing.map");
    section.setOpt("map_file", sMissing.c_str());
    EXPECT_EQ(ThrownText([&] { filter.initialize(section); }),
              "NFile::open() - file " + sMissing + " failed to open (mode r)");
}

}  // namespace
