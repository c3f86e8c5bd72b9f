// The list rescorer helper over a real grammar list (a lattice per word of a small dictionary)
// and a symbol map file: the probability-mass limit, the entries the rescoring and match networks
// accept, the refined list, and the refusals of each step.
#include "search/tslistrescorerhelper.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/nerror_test_util.h"
#include "search/tslistrescorerhelper_test_util.h"

namespace {

// Words spelt in the phones a to e: call = "a b", go = "b", home = "c", john = "d", mary = "e",
// stop = "a c".
struct Grammar : RescoringGrammar {
    // No two words share a spelling and none is the start of another, so a phone string can be cut
    // into words in only one way. "a b c" can only be call home, which is what lets the tests name
    // exactly which entries must match.
    Grammar()
        : RescoringGrammar("tslistrescorer", "a b c d e", "call=a b;go=b;home=c;john=d;mary=e;stop=a c") {}
};

// Far above the length of any list here, so passing it leaves the probability mass as the only
// possible bound on the entries.
constexpr unsigned int kAll = 2147483647u;

// Entries 1 and 2 share their key, so the same decoded phones match both.
const std::vector<std::string> kLines = {
    "!ENTER call home !EXIT :: call home [50.000000]", "!ENTER go home !EXIT :: go home [45.000000]",
    "!ENTER go home !EXIT :: go home now [44.000000]", "!ENTER stop !EXIT :: stop [40.000000]",
    "!ENTER mary !EXIT :: mary [30.000000]"};

// Ends every line with a newline, the last one too, since the refined lists are compared as whole
// text. No lines give an empty string.
std::string Joined(std::vector<std::string> const& lines) {
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}

// Whether a live node of the network stands for `symbol` (its text before any results).
bool HasSymbolNode(TSWordNetwork const& network, std::string const& symbol) {
    // The node count bounds the indices, but an index may have no live node, so nodeExists() has
    // to be asked before node(n) is read.
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        if (!network.nodeExists(n))
            continue;
        const std::string content = Text(network.node(n));
        // When the text has no "//", find() returns npos and substr() keeps the whole text, so a
        // node without results is compared in full.
        if (content.substr(0, content.find("//")) == symbol)
            return true;
    }
    return false;
}

}  // namespace

// The limit is the number of leading entries whose summed exp(scale * score), as a share of the
// total over the list, first goes strictly above the mass. If the sum never gets there, the limit
// is the whole list.
TEST(TSListRescorerHelperTest, ComputeLimitKeepsTheFewestEntriesAboveTheMass) {
    Grammar g;
    TSListRescorerHelper helper;
    // Asked before any build, computeLimit() answers 0 instead of throwing, unlike the other
    // queries of the helper.
    EXPECT_EQ(helper.computeLimit(1.0f, 0.5f), 0u) << "no scores stored";
    g.attach(helper);
    // The build stores the scores that computeLimit() reads, so one build serves all the cases
    // below. At scale 1 the weights are 1, 1 and about 0.00005. Half of their total is just over
    // 1, so the first entry alone falls short and the limit is 2, while a mass of 0.49 is passed
    // by the first entry. At scale 0.01 the weights are 1, 1 and about 0.905; 0.6 of 2.905 is
    // 1.743, which takes two entries. A negative mass turns the limit off and gives all 3.
    helper.buildNetworks(N(Joined({"!ENTER call !EXIT :: call [0]", "!ENTER go !EXIT :: go [0]",
                                   "!ENTER home !EXIT :: home [-10]"})),
                         1.0f, -1.0f, false, kAll);
    struct Case {
        float scale;
        float mass;
        unsigned int limit;
    } const cases[] = {
        {1.0f, 0.5f, 2u},  {1.0f, 0.0f, 1u},
        {1.0f, -0.5f, 3u}, {1.0f, 1.0f, 3u},  // the whole mass is never strictly exceeded
        {0.0f, 0.5f, 2u},                     // a zero scale makes every entry equally likely
        {1.0f, 0.49f, 1u}, {0.01f, 0.6f, 2u},
    };
    for (Case const& c : cases)
        EXPECT_EQ(helper.computeLimit(c.scale, c.mass), c.limit) << c.scale << " " << c.mass;

    // Exactly half of the mass is not more than half.
    helper.reset();
    helper.buildNetworks(N(Joined({"!ENTER call !EXIT :: call [3]", "!ENTER go !EXIT :: go [3]"})), 1.0f,
                         -1.0f, false, kAll);
    EXPECT_EQ(helper.computeLimit(1.0f, 0.5f), 2u);
}

// Both bounds apply and the smaller one wins; a negative mass leaves only the maximum.
TEST(TSListRescorerHelperTest, TheMassAndTheMaximumBoundTheEntriesRescored) {
    Grammar g;
    struct Case {
        float mass;
        unsigned int maxEntries;
        unsigned int rescored;
    } const cases[] = {{-1.0f, kAll, 5u}, {-1.0f, 3u, 3u}, {0.5f, kAll, 1u}, {0.999f, 2u, 2u}};
    // With scores 50, 45, 44, 40 and 30 at scale 1, the first entry holds about 0.991 of the mass,
    // so 0.5 stops after one. The first two hold about 0.9975 and the first three about 0.99995,
    // so 0.999 alone would take three entries; the maximum of 2 cuts that down.
    for (Case const& c : cases) {
        TSListRescorerHelper helper;
        g.attach(helper);
        helper.buildNetworks(N(Joined(kLines)), 1.0f, c.mass, false, c.maxEntries);
        EXPECT_EQ(helper.numRescored(), c.rescored) << c.mass << " " << c.maxEntries;
    }
}

// Scores are all or nothing: a list with none is treated as equally likely entries, while a list
// with some is refused, as there would be no common footing to weigh the entries on.
TEST(TSListRescorerHelperTest, ListsWithoutScoresScoreZeroAndPartlyScoredListsAreRefused) {
    Grammar g;
    TSListRescorerHelper helper;
    g.attach(helper);
    const std::string unscored =
        "!ENTER call !EXIT :: call\n!ENTER go !EXIT :: go\n!ENTER home !EXIT :: home\n";
    helper.buildNetworks(N(unscored), 1.0f, 0.5f, false, kAll);
    // Three equal scores: the first two pass half the mass.
    EXPECT_EQ(helper.numRescored(), 2u);
    // A matched line without a score moves up as it stands.
    EXPECT_EQ(Text(helper.refineList(N("b"), 10.0f, 5.0f)),
              "!ENTER go !EXIT :: go\n!ENTER call !EXIT :: call\n!ENTER home !EXIT :: home\n");
    // Only go is spelt "b". The boosts of 10 and 5 leave no trace in the text above, because there
    // is no score field to rewrite.
    EXPECT_EQ(helper.numMatches(), 1u);

    helper.reset();
    const std::string partly =
        "!ENTER call !EXIT :: call [1.0]\n!ENTER go !EXIT :: go\n!ENTER home !EXIT :: home [2]\n";
    // The message counts the scores found against the entries: call and home have one, go has
    // none.
    EXPECT_EQ(ThrownText([&] { helper.buildNetworks(N(partly), 1.0f, 0.5f, false, kAll); }),
              "TSListRescorerHelper::buildNetworks() - only parsed 2 scores out of 3");
    EXPECT_EQ(ThrownText([&] { helper.rescoreNet(); }),
              "TSListRescorerHelper::rescoreNet() - networks not yet built");
    // The failed build leaves nothing that a build of the next list would add to.
    helper.buildNetworks(N(unscored), 1.0f, -1.0f, false, kAll);
    EXPECT_EQ(helper.numRescored(), 3u);
}

// The same key is read in two ways. Without the regex flag it is a plain word sequence; with it,
// brackets, bars and stars are operators. In both readings !ENTER and !EXIT add no phones.
TEST(TSListRescorerHelperTest, KeysBecomeWordSequencesOrRegularExpressions) {
    Grammar g;
    struct Case {
        std::string key;
        bool regex;
        std::vector<std::string> accepted;
        std::vector<std::string> refused;
    } const cases[] = {
        // Operator tokens are dropped: the words follow each other.
        {"call ( home | john )", false, {"a b c d"}, {"a b c", "a b d"}},
        {"call ( home | john )", true, {"a b c", "a b d"}, {"a b c d", "a b"}},
        {"!ENTER call home !EXIT", false, {"a b c"}, {"a b", "c"}},
        {"!ENTER call home !EXIT", true, {"a b c"}, {"a b"}},
        {"call [ home ] stop *", true, {"a b a c", "a b c a c a c"}, {"a b"}},
    };
    // In the last case "a b a c" is call stop with home skipped, and "a b c a c a c" is call home
    // stop stop. The refusal of "a b" shows that the star asks for at least one stop, not zero or
    // more.
    for (Case const& c : cases) {
        TSListRescorerHelper helper;
        g.attach(helper);
        // Each case is a list of one entry, so a match can only come from the key under test.
        helper.buildNetworks(N(c.key + " :: words [1.0]\n"), 1.0f, -1.0f, c.regex, kAll);
        for (std::string const& phones : c.accepted)
            EXPECT_TRUE(helper.rescoreNet().exactMatch(N(phones)))
                << c.key << " " << c.regex << ": " << phones;
        for (std::string const& phones : c.refused)
            EXPECT_FALSE(helper.rescoreNet().exactMatch(N(phones)))
                << c.key << " " << c.regex << ": " << phones;
    }
}

TEST(TSListRescorerHelperTest, OnlyTheEntriesWithinTheLimitAreInBothNetworks) {
    Grammar g;
    TSListRescorerHelper helper;
    g.attach(helper);
    // The maximum of 3 keeps call home and the two go home entries, and leaves out stop and mary.
    // Only the key before "::" is looked up in the grammar: the text of entry 2 holds "now", which
    // is no dictionary word, and the list still builds.
    helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, 3u);
    ASSERT_EQ(helper.numRescored(), 3u);
    for (char const* phones : {"a b c", "b c"})
        EXPECT_TRUE(helper.rescoreNet().exactMatch(N(phones))) << phones;
    for (char const* phones : {"a c", "e"})
        EXPECT_FALSE(helper.rescoreNet().exactMatch(N(phones))) << phones;

    // The match network names entries 0 to 2 only: what it returns for each spelling orders
    // the refined list.
    struct Case {
        std::string decoded;
        std::vector<std::string> refined;
        unsigned int matches;
    } const cases[] = {
        {"a b c",
         {"!ENTER call home !EXIT :: call home [60.000]", kLines[1], kLines[2], kLines[3], kLines[4]},
         1},
        {"b c",
         {"!ENTER go home !EXIT :: go home [55.000]", "!ENTER go home !EXIT :: go home now [55.000]",
          kLines[0], kLines[3], kLines[4]},
         2},
        {"a c", kLines, 0},
        {"e", kLines, 0},
    };
    // The base is the score of the list's first entry, here 50, not the matched entry's own. "a b
    // c" matches that first entry and gets the first boost, 50 + 10 = 60. "b c" matches entries 1
    // and 2 but not the first, so both get the second boost, 50 + 5 = 55. "a c" and "e" spell
    // entries beyond the limit, so nothing matches and the list comes back unchanged.
    for (Case const& c : cases) {
        // A helper takes one build and one refinement per list, so each decoded string needs a
        // reset and a fresh build.
        helper.reset();
        helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, 3u);
        EXPECT_EQ(Text(helper.refineList(N(c.decoded), 10.0f, 5.0f)), Joined(c.refined)) << c.decoded;
        EXPECT_EQ(helper.numMatches(), c.matches) << c.decoded;
        EXPECT_EQ(helper.resultsMatched(), c.matches > 0) << c.decoded;
    }
}

// Matches move to the front in their list order and all get the same new score. The others follow
// in their old order with their text untouched.
TEST(TSListRescorerHelperTest, RefiningPutsTheMatchesFirstWithTheTopScoreAndItsBoost) {
    Grammar g;
    TSListRescorerHelper helper;
    g.attach(helper);
    helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, kAll);
    // A decoder's word list ends in a blank.
    EXPECT_EQ(Text(helper.refineList(N("b c "), 10.0f, 5.0f)),
              Joined({"!ENTER go home !EXIT :: go home [55.000]",
                      "!ENTER go home !EXIT :: go home now [55.000]", kLines[0], kLines[3], kLines[4]}));
    EXPECT_EQ(helper.numMatches(), 2u);

    helper.reset();
    helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, kAll);
    // The boost may be negative: 50 - 1.25 = 48.75. Mary still comes first, ahead of an entry
    // scored 50, because the order follows the match and not the scores.
    EXPECT_EQ(Text(helper.refineList(N("e"), 2.5f, -1.25f)),
              Joined({"!ENTER mary !EXIT :: mary [48.750]", kLines[0], kLines[1], kLines[2], kLines[3]}));

    // The first entry among the matches takes the top boost.
    helper.reset();
    // The first entry scores 40 and the second 50, which shows that the base is the first entry's
    // score and not the highest: both matches get 40 + 0.5 = 40.5. As the first entry is among the
    // matches, the boost of 100 is not used, even for the other match.
    const std::string repeated = Joined({kLines[3], kLines[0], "!ENTER stop !EXIT :: stop again [12.5]"});
    helper.buildNetworks(N(repeated), 1.0f, -1.0f, false, kAll);
    EXPECT_EQ(Text(helper.refineList(N("a c"), 0.5f, 100.0f)),
              Joined({"!ENTER stop !EXIT :: stop [40.500]", "!ENTER stop !EXIT :: stop again [40.500]",
                      kLines[0]}));
    EXPECT_EQ(helper.numMatches(), 2u);
    EXPECT_TRUE(helper.resultsMatched());
}

// The order of calls is setGml() and setSymbolMap(), then buildNetworks(), then refineList(), and
// only then the match queries. Each refusal names the step that is lacking.
TEST(TSListRescorerHelperTest, EachStepRefusesWhatComesTooEarlyOrTwice) {
    Grammar g;
    TSListRescorerHelper helper;
    EXPECT_EQ(ThrownText([&] { helper.rescoreNet(); }),
              "TSListRescorerHelper::rescoreNet() - networks not yet built");
    EXPECT_EQ(ThrownText([&] { helper.numRescored(); }),
              "TSListRescorerHelper::numRescored() - networks not yet built");
    EXPECT_EQ(ThrownText([&] { helper.refineList(N("b"), 1.0f, 1.0f); }),
              "TSListRescorerHelper::refineList() - networks not yet built");
    EXPECT_EQ(ThrownText([&] { helper.numMatches(); }),
              "TSListRescorerHelper::numMatches() - match not yet carried out");
    EXPECT_EQ(ThrownText([&] { helper.resultsMatched(); }),
              "TSListRescorerHelper::resultsMatched() - match not yet carried out");
    EXPECT_EQ(ThrownText([&] { helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, kAll); }),
              "TSListRescorerHelper::buildNetworks() - gml not set");
    helper.setGml(g.gml);
    // The grammar list is checked before the symbol map, so setting only the first moves the
    // refusal on to the second.
    EXPECT_EQ(ThrownText([&] { helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, kAll); }),
              "TSListRescorerHelper::buildNetworks() - symbol map not set");
    helper.setSymbolMap(g.map);

    for (std::string const& list : {std::string(), std::string("\n\n")})
        EXPECT_EQ(ThrownText([&] { helper.buildNetworks(N(list), 1.0f, -1.0f, false, kAll); }),
                  "TSListRescorerHelper::buildNetworks() - no list entries to rescore");
    // A maximum of 0 leaves nothing to rescore and is refused just like an empty list or one of
    // blank lines.
    EXPECT_EQ(ThrownText([&] { helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, 0u); }),
              "TSListRescorerHelper::buildNetworks() - no list entries to rescore");
    // This error comes from the word network while the key is being expanded, after the helper's
    // own checks have passed. The helper still counts as not built, so the next build goes through
    // without a reset.
    EXPECT_EQ(ThrownText([&] {
                  helper.buildNetworks(N("!ENTER go away !EXIT :: go away [1]\n"), 1.0f, -1.0f, false, kAll);
              }),
              "TSWordNetwork::expandWordNetwork() - Word 'away' not found in grammar list");
    EXPECT_EQ(ThrownText([&] { helper.rescoreNet(); }),
              "TSListRescorerHelper::rescoreNet() - networks not yet built");

    helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, kAll);
    EXPECT_EQ(ThrownText([&] { helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, kAll); }),
              "TSListRescorerHelper::buildNetworks() - networks already built");
    // Building is not enough for the match queries; they answer only once refineList() has run.
    EXPECT_EQ(ThrownText([&] { helper.numMatches(); }),
              "TSListRescorerHelper::numMatches() - match not yet carried out");
    helper.refineList(N("e"), 1.0f, 1.0f);
    EXPECT_EQ(ThrownText([&] { helper.refineList(N("e"), 1.0f, 1.0f); }),
              "TSListRescorerHelper::refineList() - match already carried out");

    // A reset forgets the networks and the match but keeps the grammar list and the symbol map.
    helper.reset();
    EXPECT_EQ(ThrownText([&] { helper.numMatches(); }),
              "TSListRescorerHelper::numMatches() - match not yet carried out");
    EXPECT_EQ(ThrownText([&] { helper.numRescored(); }),
              "TSListRescorerHelper::numRescored() - networks not yet built");
    // Builds without setting the grammar list or the symbol map again, which works only because
    // the reset kept them.
    helper.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, 2u);
    EXPECT_EQ(helper.numRescored(), 2u);

    // Embedded results mode does not hinder the build; only the refinement is refused.
    TSListRescorerHelper embedded;
    g.attach(embedded);
    embedded.setEmbedResults(true);
    embedded.buildNetworks(N(Joined(kLines)), 1.0f, -1.0f, false, kAll);
    EXPECT_EQ(ThrownText([&] { embedded.refineList(N("e"), 1.0f, 1.0f); }),
              "TSListRescorerHelper::refineList() - not supported in embedded results mode");
}

TEST(TSListRescorerHelperTest, SetResultsModeRefusesInItsOrder) {
    TSListRescorerHelper helper;
    // Both flags are false here as well, yet the complaint is about embedded results, so that
    // check comes before the one on the flags.
    EXPECT_EQ(ThrownText([&] { helper.setResultsMode(false, false); }),
              "TSListRescorerHelper::setResultsMode() - only supports results mode for embedded results");
    helper.setEmbedResults(true);
    EXPECT_EQ(ThrownText([&] { helper.setResultsMode(false, false); }),
              "TSListRescorerHelper::setResultsMode() - at least one kind of results type must be specified");
    // The marker text stands for a call that threw nothing: either flag alone is enough, and so
    // are both.
    for (auto const& mode :
         {std::make_pair(true, false), std::make_pair(false, true), std::make_pair(true, true)})
        EXPECT_EQ(ThrownText([&] { helper.setResultsMode(mode.first, mode.second); }), "<nothing thrown>");
}

TEST(TSListRescorerHelperTest, SuperwordsInKeysBecomeSlotsOfTheEmbeddedRescoringNetwork) {
    Grammar g;
    TSListRescorerHelper helper;
    g.attach(helper);
    helper.setEmbedResults(true);
    helper.setResultsMode(true, false);
    // The mode has to be set before this call. The two refusals below fix the order of the checks:
    // embedded results first, then whether a superword is already defined, and the flags last.
    helper.precompileSuperWords(N("NAMES ( john | mary )"), false, false);
    // Once a superword is defined the mode is fixed, whatever the flags.
    EXPECT_EQ(ThrownText([&] { helper.setResultsMode(false, false); }),
              "TSListRescorerHelper::setResultsMode() - must set results mode before precompileSuperWords()");
    helper.setEmbedResults(false);
    EXPECT_EQ(ThrownText([&] { helper.setResultsMode(true, true); }),
              "TSListRescorerHelper::setResultsMode() - only supports results mode for embedded results");
    // Embedding was switched off only to provoke the refusal above, so it is turned back on for
    // the builds below.
    helper.setEmbedResults(true);

    // Side by side, both names become slots; with word keys the name is a slot too. Only the
    // superword brings the phones d and e in.
    struct Case {
        std::string line;
        bool regex;
    } const cases[] = {
        {"call NAMES NAMES :: call NAMES NAMES [1]", true},
        {"!ENTER call NAMES !EXIT :: call NAMES [1]", false},
    };
    for (Case const& c : cases) {
        // The reset drops the networks but not the superword, which is defined once above and
        // still expands in both cases.
        helper.reset();
        helper.buildNetworks(N(c.line + "\n"), 1.0f, -1.0f, c.regex, kAll);
        EXPECT_TRUE(HasSymbolNode(helper.rescoreNet(), "d")) << c.line;
        EXPECT_TRUE(HasSymbolNode(helper.rescoreNet(), "e")) << c.line;
        // The superword's own name must not be left as a symbol, since its slot is filled by the
        // phones of john and mary.
        EXPECT_FALSE(HasSymbolNode(helper.rescoreNet(), "NAMES")) << c.line;
    }
}
