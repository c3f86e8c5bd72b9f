// The recognition network builder: its configuration and refusals, the networks of regular
// expressions, word-grammar files, rescoring word networks and transcripts, and the reversed
// copy for prepass models.
#include "networks/tsrecognitionnetwork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/nerror_test_util.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/nstatenetwork_test_util.h"
#include "networks/tsrecognitionnetwork_test_util.h"
#include "networks/tswordnetwork.h"

namespace {

// Lists what a built network accepts, shorter sentences first and then alphabetically. `count`
// caps the list, which a grammar with a loop needs because its sentences never run out.
std::vector<std::string> Sentences(TSRecognitionNetwork const& network, unsigned int count = 50) {
    return AcceptedWordSequences(*network.stateNetworkP(), network.dictionaryP()->dictP(), count);
}

}  // namespace

// Goes through one table of accessors twice, before and after a build, so the refusal and the
// answer are checked on the same calls.
TEST(TSRecognitionNetworkTest, AccessorsRefuseUntilTheNetworkIsBuilt) {
    BuilderInputs inputs("tsrecnet_accessors");
    auto network = inputs.builder();
    const struct {
        char const* name;
        void (*call)(TSRecognitionNetwork const&);
    } cases[] = {
        {"stateNetworkP", [](TSRecognitionNetwork const& n) { n.stateNetworkP(); }},
        {"reversedStateNetworkP", [](TSRecognitionNetwork const& n) { n.reversedStateNetworkP(); }},
        {"dictionaryP", [](TSRecognitionNetwork const& n) { n.dictionaryP(); }},
        {"acousticModelsP", [](TSRecognitionNetwork const& n) { n.acousticModelsP(); }},
        {"iNumHistories", [](TSRecognitionNetwork const& n) { n.iNumHistories(); }},
        {"stateTimingEnabled", [](TSRecognitionNetwork const& n) { n.stateTimingEnabled(); }},
        {"stateAndLMEnabled", [](TSRecognitionNetwork const& n) { n.stateAndLMEnabled(); }},
    };
    // The expected text is put together from the table's name, so each accessor must report its
    // own name and not that of a shared helper.
    for (auto const& c : cases)
        EXPECT_EQ(ThrownText([&] { c.call(*network); }),
                  std::string("TSRecognitionNetwork::") + c.name + "() - network not built");
    // An assertion, because the checks after it mean nothing if the build failed.
    ASSERT_EQ(ThrownText([&] { network->setForcedRegex(NString("ab"), true, false); }), "<nothing thrown>");
    for (auto const& c : cases) {
        // Left out because these inputs have no prepass models: the network is built but has no
        // reversed copy, and the message for that differs, as checked below.
        if (std::string(c.name) != "reversedStateNetworkP") {
            EXPECT_EQ(ThrownText([&] { c.call(*network); }), "<nothing thrown>") << c.name;
        }
    }
    EXPECT_EQ(ThrownText([&] { network->reversedStateNetworkP(); }),
              "TSRecognitionNetwork::reversedStateNetworkP() - reversed network not built");
}

// The first half takes one bare builder through the refusals in the order a caller meets them; the
// second half checks that a finished build closes the setters.
TEST(TSRecognitionNetworkTest, SettersTakeTheirValuesOnceAndOnlyBeforeTheBuild) {
    BuilderInputs inputs("tsrecnet_setters");
    TSRecognitionNetwork bare;
    // The penalty is turned into fixed point at once, so it needs the models even though nothing
    // is being built yet.
    EXPECT_EQ(ThrownText([&] { bare.setWordPenalty(-1.5f); }),
              "TSRecognitionNetwork::setWordPenalty() - acoustic models have not been set (need fix-point "
              "scaling)");
    EXPECT_EQ(ThrownText([&] { bare.setLMScale(-0.5f); }),
              "TSRecognitionNetwork::setLMScale() - language model scale must be +ve");
    // Zero is the lowest scale accepted, despite the wording of the message above.
    EXPECT_EQ(ThrownText([&] { bare.setLMScale(0.0f); }), "<nothing thrown>");
    // With both inputs absent the models are reported first, since checkAndConnect tests them
    // before the dictionary.
    EXPECT_EQ(ThrownText([&] { bare.setForcedRegex(NString("ab"), true, false); }),
              "TSRecognitionNetwork::checkAndConnect() - acoustic models have not been set");
    bare.useAcousticModels(inputs.models.operator->());
    EXPECT_EQ(ThrownText([&] { bare.useAcousticModels(inputs.models.operator->()); }),
              "TSRecognitionNetwork::useAcousticModels() - acoustic models already set");
    // The same builder is used again after a refused build. With the models now set, the check
    // gets one step further and stops at the dictionary.
    EXPECT_EQ(ThrownText([&] { bare.setForcedRegex(NString("ab"), true, false); }),
              "TSRecognitionNetwork::checkAndConnect() - dictionary has not been set");
    bare.useDictionary(&inputs.dictionary);
    EXPECT_EQ(ThrownText([&] { bare.useDictionary(&inputs.dictionary); }),
              "TSRecognitionNetwork::useDictionary() - dictionary already set");

    // A fresh builder, because `bare` never completes a build and its setters would still be open.
    auto network = inputs.builder();
    network->setForcedRegex(NString("ab ba"), true, false);
    // The last row calls setForcedTranscript but expects the name checkAndConnect, since a second
    // build is refused inside that shared step.
    const struct {
        char const* name;
        void (*call)(TSRecognitionNetwork&);
    } cases[] = {
        {"setLMScale", [](TSRecognitionNetwork& n) { n.setLMScale(1.0f); }},
        {"setWordPenalty", [](TSRecognitionNetwork& n) { n.setWordPenalty(0.0f); }},
        {"enableLatticeOutput", [](TSRecognitionNetwork& n) { n.enableLatticeOutput(1); }},
        {"enableLMResults", [](TSRecognitionNetwork& n) { n.enableLMResults(true); }},
        {"enableStateResults", [](TSRecognitionNetwork& n) { n.enableStateResults(true); }},
        {"enablePhoneResults", [](TSRecognitionNetwork& n) { n.enablePhoneResults(true); }},
        {"enablePronResults", [](TSRecognitionNetwork& n) { n.enablePronResults(true); }},
        {"enableWordResults", [](TSRecognitionNetwork& n) { n.enableWordResults(true); }},
        {"checkAndConnect",
         [](TSRecognitionNetwork& n) { n.setForcedTranscript(NString("ab"), false, false); }},
    };
    for (auto const& c : cases)
        EXPECT_EQ(ThrownText([&] { c.call(*network); }),
                  std::string("TSRecognitionNetwork::") + c.name + "() - recognition network already built");
}

// The sets hold the same phones in a different order. Phones are matched by position, so equal
// contents are not enough for the models and dictionary to work together.
TEST(TSRecognitionNetworkTest, PhoneSetsThatDifferInOrderAreNotConsistent) {
    BuilderInputs inputs("tsrecnet_phonesets");
    // The first line is the number of phones. The file is rewritten after `inputs` was made, so
    // just the dictionary loaded below sees b ahead of a.
    WriteBytes(inputs.files.path("phones"), "3\nb\na\nsil\n");
    TSDictionary swapped;
    swapped.loadPhoneSet(NString(inputs.files.path("phones").c_str()));
    swapped.loadDictionary(NString(inputs.files.path("dict").c_str()));
    TSRecognitionNetwork network;
    network.useAcousticModels(inputs.models.operator->());
    network.useDictionary(&swapped);
    EXPECT_EQ(
        ThrownText([&] { network.setForcedRegex(NString("ab"), true, false); }),
        "TSRecognitionNetwork::checkAndConnect() - acoustic and dictionary phonesets are not consistent");
}

// The same expression appears with and without minimising and must give the same sentences both
// times.
TEST(TSRecognitionNetworkTest, ARegularExpressionAcceptsExactlyItsWordSequences) {
    BuilderInputs inputs("tsrecnet_regex");
    // In the loop row the shortest sentence expected is "ab ba", not "ba", so the starred group is
    // taken at least once.
    const struct {
        char const* regex;
        bool minimise;
        std::vector<std::string> sentences;
    } cases[] = {
        {"ab", true, {"ab"}},
        {"ab ba", false, {"ab ba"}},
        {"ab | ba | aa", true, {"aa", "ab", "ba"}},
        {"ab ( ba | aa ) [ ab ]", true, {"ab aa", "ab ba", "ab aa ab", "ab ba ab"}},
        {"ab ( ba | aa ) [ ab ]", false, {"ab aa", "ab ba", "ab aa ab", "ab ba ab"}},
        {"( ab ) * ba", true, {"ab ba", "ab ab ba", "ab ab ab ba", "ab ab ab ab ba"}},
    };
    for (auto const& c : cases) {
        // A builder takes a single build, so each row needs its own.
        auto network = inputs.builder();
        network->setForcedRegex(NString(c.regex), c.minimise, false);
        // Four is the longest expected list, and it cuts the endless loop row off after "ab ab ab
        // ab ba".
        EXPECT_EQ(Sentences(*network, 4), c.sentences) << c.regex;
        // An empty string means no rule was broken. This looks at the structure of the network,
        // which a correct list of sentences would not prove.
        EXPECT_EQ(BrokenWalkRule(*network->stateNetworkP(), network->numGmms(), network->numWords(),
                                 network->numPhones()),
                  "")
            << c.regex;
    }
    // The bracket is never closed, so loadRegex fails and the builder turns that into its own
    // message.
    auto network = inputs.builder();
    EXPECT_EQ(ThrownText([&] { network->setForcedRegex(NString("ab ( ba"), true, false); }),
              "TSRecognitionNetwork::setForcedRegex() - failed to parse regular expression");
    // The expression parses, but zz is not in the dictionary. The test asks just that the message
    // names the word, as the text comes from another class.
    auto unknown = inputs.builder();
    EXPECT_EQ(ThrownText([&] { unknown->setForcedRegex(NString("ab zz"), true, false); }).find("zz") !=
                  std::string::npos,
              true);
}

// With silences and no forced ends, "ab ba" has three places for an optional silence, giving 2 x 2
// x 2 = 8 sentences. Forcing the ends leaves only the middle one open, so 2 remain.
TEST(TSRecognitionNetworkTest, ATranscriptAcceptsItsWordsWithTheAskedSilences) {
    BuilderInputs inputs("tsrecnet_transcript");
    const struct {
        bool silences, atEnds;
        std::vector<std::string> sentences;
    } cases[] = {
        {false, false, {"ab ba"}},
        {true, true, {"sil ab ba sil", "sil ab sil ba sil"}},
        {true,
         false,
         {"ab ba", "ab ba sil", "ab sil ba", "sil ab ba", "ab sil ba sil", "sil ab ba sil", "sil ab sil ba",
          "sil ab sil ba sil"}},
    };
    for (auto const& c : cases) {
        auto network = inputs.builder();
        network->setForcedTranscript(NString("ab ba"), c.silences, c.atEnds);
        EXPECT_EQ(Sentences(*network), c.sentences) << c.silences << c.atEnds;
    }
    // The transcript's words are looked up before any silence is handled, so the unknown word is
    // what gets reported.
    auto missing = inputs.builder();
    EXPECT_EQ(ThrownText([&] { missing->setForcedTranscript(NString("ab bb"), true, true); }),
              "NPronDict::operator() - cannot find word bb in dictionary");
    // This dictionary has entries for aa and ab but none for sil, so the transcript itself
    // resolves and the lookup of the silence word is what fails.
    BuilderInputs noSilence("tsrecnet_nosil", false, "aa\ta a\nab\ta b\n");
    auto network = noSilence.builder();
    EXPECT_EQ(ThrownText([&] { network->setForcedTranscript(NString("ab"), true, true); }),
              "TSRecognitionNetwork::setForcedTranscript() - no word \"sil\" in dictionary");
}

// Builds one grammar under four settings and compares the lowest arc scores, to show how the LM
// scale and the word penalty combine.
TEST(TSRecognitionNetworkTest, AWordGrammarFileIsScaledAndPenalised) {
    BuilderInputs inputs("tsrecnet_slf");
    const std::string path = inputs.files.path("grammar.net");
    // Two word nodes, ab and ba, joined by a single link with log probability -1000, so there is
    // one grammar weight to follow.
    WriteBytes(path, "VERSION=1.0\nN=2 L=1\nI=0  W=ab\nI=1  W=ba\nJ=0  S=0  E=1  l=-1000.0\n");
    struct Case {
        float lmScale, penalty;
    };
    // Holds one score per case, in the order of the cases. Comparing differences cancels whatever
    // else the lowest arc carries in both builds.
    std::vector<int> entering;
    for (Case c : {Case{1.0f, 0.0f}, Case{2.0f, 0.0f}, Case{2.0f, -1.5f}, Case{0.0f, -1.5f}}) {
        auto network = inputs.builder();
        network->setLMScale(c.lmScale);
        network->setWordPenalty(c.penalty);
        network->loadWordGrammar(NString(path.c_str()));
        EXPECT_EQ(Sentences(*network), (std::vector<std::string>{"ab ba"}));
        // The smallest arc score of the network is the one that carries the grammar's weight.
        NStateNetwork const& states = *network->stateNetworkP();
        // Starts from zero, so the result is zero when no arc has a negative score.
        int lowest = 0;
        for (unsigned int a = 0; a < states.numArcs(); ++a)
            lowest = states.arc(a).content < lowest ? states.arc(a).content : lowest;
        entering.push_back(lowest);
    }
    // -1000 at scale 1024 is -1024000; twice that with LM scale 2; the penalty of -1.5 is -1536
    // for each word, both on the one grammar arc: the first word's on the arcs that leave it, the
    // second word's on the arc that enters it; scale 0 leaves only the penalties.
    EXPECT_EQ(entering[1] - entering[0], -1024000);
    // Both cases use LM scale 2, so a penalty wrongly multiplied by it would show as -6144 instead
    // of -3072.
    EXPECT_EQ(entering[2] - entering[1], -3072);
    // With the grammar weight scaled to nothing, the two penalties come to -3072, far above the
    // -1024000 of the first case.
    EXPECT_GT(entering[3], entering[0]);
    std::remove(path.c_str());
}

// Checks the reversed network twice: arc by arc against the forward one, then by the sentences it
// accepts.
TEST(TSRecognitionNetworkTest, PrepassModelsGetTheReversedNetwork) {
    BuilderInputs inputs("tsrecnet_prepass", true);
    auto network = inputs.builder();
    network->setForcedRegex(NString("ab ( ba | aa )"), true, false);
    NStateNetwork const& forward = *network->stateNetworkP();
    NStateNetwork const& reversed = *network->reversedStateNetworkP();
    // Asserted rather than expected, since the walks below depend on the two networks having the
    // same shape.
    ASSERT_EQ(reversed.numNodes(), forward.numNodes());
    ASSERT_EQ(reversed.numArcs(), forward.numArcs());
    EXPECT_EQ(reversed.startNode(), forward.endNode());
    EXPECT_EQ(reversed.endNode(), forward.startNode());
    // Multisets, because two arcs may join the same nodes with the same score and their number has
    // to match too.
    std::multiset<std::tuple<unsigned int, unsigned int, int>> turned, found;
    // The arcs of node n run from its own firstArc up to the firstArc of node n + 1, so the last
    // node relies on one more entry after it. Each arc is stored with its ends swapped.
    for (unsigned int n = 0; n < forward.numNodes(); ++n)
        for (unsigned int a = forward.node(n).firstArc; a < forward.node(n + 1).firstArc; ++a)
            turned.insert(std::make_tuple(forward.arc(a).to, n, forward.arc(a).content));
    // Here the ends are stored as they stand, so the two sets are equal only if each forward arc
    // was turned round with its score unchanged and the nodes kept their numbers.
    for (unsigned int n = 0; n < reversed.numNodes(); ++n)
        for (unsigned int a = reversed.node(n).firstArc; a < reversed.node(n + 1).firstArc; ++a)
            found.insert(std::make_tuple(n, reversed.arc(a).to, reversed.arc(a).content));
    EXPECT_EQ(found, turned);
    // The markers moved to the words' first states, the last ones of the reversed direction.
    EXPECT_EQ(AcceptedWordSequences(reversed, inputs.dictionary.dictP(), 5),
              (std::vector<std::string>{"aa ab", "ba ab"}));
}

// Covers three things in turn: a plain word network, one whose words carry results, and a weight
// that has to change scale.
TEST(TSRecognitionNetworkTest, ARescoringWordNetworkIsBuiltInTheModelsScale) {
    BuilderInputs inputs("tsrecnet_wordgrammar");
    TSWordNetwork regex;
    regex.fromRegex(NString("ab ( ba | aa )"), true, false, nullptr);
    auto plain = inputs.builder();
    // With no prefix the grammar is copied as it is and the words themselves are reported.
    plain->setWordGrammar(regex, NString(), false);
    EXPECT_EQ(Sentences(*plain), (std::vector<std::string>{"ab aa", "ab ba"}));

    // Words carrying results after the prefix: the results are what the network reports.
    TSWordNetwork marked;
    // Each entry is a word, the prefix "//" and a result. The part before the prefix is what the
    // dictionary must know; the part after it is reported.
    marked.fromRegex(NString("ab//1 | ba//2"), true, false, nullptr);
    auto results = inputs.builder();
    results->setWordGrammar(marked, NString("//"), false);
    EXPECT_EQ(Sentences(*results), (std::vector<std::string>{"1", "2"}));

    // A log probability of -1000 in the grammar's scale 2 lands where a word-grammar file's does.
    const std::string path = inputs.files.path("grammar.net");
    WriteBytes(path, "VERSION=1.0\nN=2 L=1\nI=0  W=ab\nI=1  W=ba\nJ=0  S=0  E=1  l=-1000.0\n");
    NStringNetwork strings;
    strings.setScale(2.0f);
    // The weight is given in the network's own scale: -2000 at scale 2 stands for -1000. The
    // builder multiplies it by 1024 / 2 = 512 and gets -1024000, the same as -1000 read from the
    // file at scale 1024.
    strings.addArc(strings.addNode(NString("ab")), strings.addNode(NString("ba")), -2000);
    auto weighted = inputs.builder();
    weighted->setWordGrammar(TSWordNetwork(strings), NString(), false);
    auto file = inputs.builder();
    file->loadWordGrammar(NString(path.c_str()));
    std::remove(path.c_str());
    auto lowest = [](NStateNetwork const& states) {
        int low = 0;
        for (unsigned int a = 0; a < states.numArcs(); ++a)
            low = states.arc(a).content < low ? states.arc(a).content : low;
        return low;
    };
    // Both builders have the default LM scale and no penalty, so equal lowest scores mean the
    // change of scale was right.
    EXPECT_EQ(lowest(*weighted->stateNetworkP()), lowest(*file->stateNetworkP()));
    // A second build is refused before the grammar is looked at, whichever kind of build came
    // first.
    EXPECT_EQ(ThrownText([&] { weighted->setWordGrammar(regex, NString(), false); }),
              "TSRecognitionNetwork::checkAndConnect() - recognition network already built");
}
