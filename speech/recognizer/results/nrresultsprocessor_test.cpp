// The results processor from real configuration text: the selections, duplicates, the filter
// chain with its sub-sections, confidences with their prunings, verification, and the refused
// configurations.
#include "results/nrresultsprocessor.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nconfig.h"
#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// Each line has a key and words on either side of "::", so every selection gives a different text.
// The scores lie 2 apart, which fixes the confidences expected below.
const char* const kRawList =
    "!ENTER call - home !EXIT :: call home [-10]\n"
    "!ENTER call - mom !EXIT :: call mom [-12]\n";

// A section "rp" with every option; `sExtra` lines come after and replace earlier values.
std::string Section(std::string const& sExtra) {
    // Because the extra text comes last, it can also open further sections, such as "[rp.map]" for
    // a filter.
    return "[rp]\n"
           "confidences = true\n"
           "min_confidence = 0.05\n"
           "top_only_conf = 0.95\n"
           "relative_conf = -1.0\n"
           "logprob_scale = 1.0\n"
           "prob_scale = 100\n"
           "remove_duplicates = true\n"
           "select = user\n"
           "filters =\n"
           "verification = false\n" +
           sExtra;
}

// Runs a text through a new configuration and processor each time, so no option, filter or factor
// carries over between cases. Errors from loading, initialize or process reach the caller, which
// the refusal test relies on.
std::string Processed(std::string const& sConfig, std::string const& sText) {
    NConfig config;
    config.loadString(sConfig.c_str(), "", "");
    NRResultsProcessor processor;
    processor.initialize(config, "rp");
    NString output;
    processor.process(sText.c_str(), output);
    return Text(output);
}

TEST(NRResultsProcessor, TurnsScoresIntoConfidences) {
    // With a log scale of 1 the weights are 1 and e^-2, about 0.135, so the shares are 0.88 and
    // 0.12, times 100. The default levels prune nothing: 88 is not above 95 and 12 is not below 5.
    EXPECT_EQ(Processed(Section(""), kRawList), "call home [88]\ncall mom [12]\n");
    // No hypothesis: the formatted empty list, a line end alone.
    EXPECT_EQ(Processed(Section(""), ""), "\n");
    // These lines have no "::", as the full selection takes them whole.
    EXPECT_EQ(Processed(Section("select = full\n"), "call home [-10]\ncall mom [-12]\n"),
              "call home [88]\ncall mom [12]\n");
    // The raw selection keeps the part before the separator.
    EXPECT_EQ(Processed(Section("select = raw\n"), kRawList),
              "!ENTER call - home !EXIT [88]\n!ENTER call - mom !EXIT [12]\n");
    // The full selection keeps the separator as part of the text.
    EXPECT_EQ(Processed(Section("select = full\n"), kRawList),
              "!ENTER call - home !EXIT :: call home [88]\n!ENTER call - mom !EXIT :: call mom [12]\n");
    // Without confidences the levels are not applied, so the negative scores survive a minimum of
    // 0.05, and they keep two decimals.
    EXPECT_EQ(Processed(Section("confidences = false\n"), kRawList),
              "call home [-10.00]\ncall mom [-12.00]\n");
    // Verification with the default offset 0 and factor 1: the scores times the probability scale.
    EXPECT_EQ(Processed(Section("verification = true\nprob_scale = 2\nmin_confidence = -100\n"), kRawList),
              "call home [-20]\ncall mom [-24]\n");
}

TEST(NRResultsProcessor, PrunesByTheConfiguredLevels) {
    // With logprob_scale ln(55/45) the scores 1 and 0 give the confidences 55 and 45.
    const char* const kCloseList = "a [1]\nb [0]\n";
    // The full selection is needed because the close list has no separator.
    const char* const kClose = "select = full\nlogprob_scale = 0.2006707\n";
    struct Case {
        std::string sExtra;
        char const* pcList;
        char const* pcOut;
    };
    // With 88 and 12, a top level of 80 keeps the first line alone, and a minimum of 50 cuts the
    // second. The relative value is -(88 - 12) / 88, about -0.86, which is below -0.5 and empties
    // the list. For 55 and 45 it is about -0.18, so both lines stay; a top level of 50 then keeps
    // just the 55.
    const Case cases[] = {
        {"top_only_conf = 0.8\n", kRawList, "call home [88]\n"},
        {"min_confidence = 0.5\n", kRawList, "call home [88]\n"},
        {"relative_conf = -0.5\n", kRawList, "\n"},
        {std::string("relative_conf = -0.5\n") + kClose, kCloseList, "a [55]\nb [45]\n"},
        {std::string("top_only_conf = 0.5\n") + kClose, kCloseList, "a [55]\n"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Processed(Section(c.sExtra), c.pcList), c.pcOut) << c.sExtra;
}

// Duplicates are judged by the selected words, not by key or score: k1 and k2 differ in both, yet
// count as the same text.
TEST(NRResultsProcessor, DropsLinesWhoseSelectedTextRepeats) {
    const std::string sList = "k1 :: call home [-10]\nk2 :: call home [-11]\nk3 :: call mom [-12]\n";
    // The first of the equal lines stays, with its own score of -10.
    EXPECT_EQ(Processed(Section("confidences = false\n"), sList), "call home [-10.00]\ncall mom [-12.00]\n");
    EXPECT_EQ(Processed(Section("confidences = false\nremove_duplicates = false\n"), sList),
              "call home [-10.00]\ncall home [-11.00]\ncall mom [-12.00]\n");
}

// The map has to run before the range filter, which checks numbers written in digits: "fifteen"
// must already be 15 when its limits are tested.
TEST(NRResultsProcessor, RunsTheFiltersInOrderWithTheirSubSections) {
    const std::string sMap = ScratchPath("numbers.map");
    WriteBytes(sMap, "fifteen\t15\nfive\t5\n");
    const std::string sFilters =
        "confidences = false\nfilters = map\t range\n"
        "[rp.map]\nmap_file = " +
        sMap +
        "\n"
        "[rp.range]\noor_penalty = 10\noor_dist_scale = 2\n";
    // The first line breaks its maximum by 5 and loses 10 + 5 * 2 = 20, falling from 50 to 30. The
    // second stays within its limits at 45 and so moves to the top.
    EXPECT_EQ(
        Processed(Section(sFilters),
                  "a :: set fifteen <min=1> <max=10> minutes [50]\nb :: set five <min=1> <max=10> minutes "
                  "[45]\n"),
        "set 5 minutes [45.00]\nset 15 minutes [30.00]\n");
    // No "[rp.number]" section is given, and none is looked up.
    EXPECT_EQ(Processed(Section("confidences = false\nfilters = number\n"),
                        "k :: call <process_func=merge_and_addv1>20 + 3</process> [5.1]\n"),
              "call 23 [5.10]\n");
}

// The exact message is compared, so these cases also fix which problem is reported first.
TEST(NRResultsProcessor, RefusesBadConfigurations) {
    struct Case {
        std::string sConfig;
        char const* pcError;
    };
    // Selection names are case-sensitive, so "Raw" is refused. Filter words are handled from left
    // to right, so "lexicon" fails before the missing section of "map" is noticed. In the section
    // with one option, min_confidence is named because it is read right after confidences.
    const Case cases[] = {
        {Section("select = Raw\n"),
         "TalRec: Results processing option select is Raw (must be raw,user or full)"},
        {Section("filters = number lexicon map\n"), "Filter name 'lexicon' does not exist"},
        {Section("filters = map\n"), "NConfigSection::section() - Section 'rp.map' not found"},
        {"[rp]\nconfidences = true\n",
         "NConfigSection::fOpt() - Option 'min_confidence' not found in section 'rp'"},
        {Section("remove_duplicates = maybe\n"),
         "NConfigSection::bOpt() - Cannot extract bool from 'maybe' option rp.remove_duplicates"},
        {"[other]\n", "NConfigSection::section() - Section 'rp' not found"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ThrownText([&] { Processed(c.sConfig, kRawList); }), c.pcError) << c.sConfig;

    NConfig config;
    config.loadString(Section("").c_str(), "", "");
    // The option is changed in the loaded configuration rather than in its text. It is the last
    // one initialize reads, so everything before it must succeed for this error to appear.
    config.section("rp").setOpt("verification", NString());
    NRResultsProcessor processor;
    EXPECT_EQ(ThrownText([&] { processor.initialize(config, "rp"); }),
              "NConfigSection::bOpt() - Cannot extract bool from '' option rp.verification");
}

TEST(NRResultsProcessor, ProcessFailsOnAMissingScoreOrABadFactor) {
    NConfig config;
    config.loadString(Section("verification = true\n").c_str(), "", "");
    NRResultsProcessor processor;
    processor.initialize(config, "rp");
    // A known starting text shows whether a failed call has touched the output.
    NString output("kept");
    // The first formatting accepts a line without a score; the error comes later, when the score
    // is needed.
    EXPECT_EQ(ThrownText([&] { processor.process("k :: call home [-10]\nk :: call mom\n", output); }),
              "NResultsListItem::score() - no score stored");
    // The setter takes a factor of 0 without complaint; the error belongs to the next process.
    processor.setVerificationFactor(-20.0f, 0.0f);
    EXPECT_EQ(
        ThrownText([&] { processor.process(kRawList, output); }),
        "NResultsList::setVerificationFactor() - The normalization factor should be greater than zero.");
    // Neither failure reached the final assignment.
    EXPECT_EQ(Text(output), "kept");

    // The factor stays set for later calls; full results keep the whole line.
    processor.setVerificationFactor(-20.0f, 10.0f);
    // This overrides the "user" selection from the configuration, so "a ::" remains in the text.
    processor.setFullResults();
    processor.process("a :: b [-10]\n", output);
    // The score -10 lies 10 above the offset -20; divided by the factor 10 that is 1, and the
    // probability scale of 100 makes it 100.
    EXPECT_EQ(Text(output), "a :: b [100]\n");
}

}  // namespace
