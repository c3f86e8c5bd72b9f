// The phone-state network: HMM state chains expanded from a context network as a walk asks.
#include "networks/nphonestatenetwork.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile.h"
#include "base/nfile_test_util.h"
#include "networks/ncontextnetwork_test_util.h"
#include "networks/nphonenetwork_test_util.h"

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;
constexpr float kStay = 0.75f;
// With the scale 1024: ln 0.75 and ln 0.25.
constexpr int kLoop = -295;
constexpr int kLeave = -1420;

// HMM h, a multiple of 10, has 1, 2 or 3 states (10: 1, 20: 2, 30: 3, 40: 1, ...) scored by the
// mixtures h, h + 1, ..., every state staying with kStay; the other HMMs have no states.
void BuildHmms(NPhoneHMMArray& hmms) {
    hmms.resize(80);
    for (unsigned int h = 10; h < 80; h += 10) {
        hmms[h].resize((h / 10 - 1) % 3 + 1);
        for (unsigned int j = 0; j < hmms[h].size(); ++j)
            hmms[h][j] = {h + j, kStay};
    }
}

// The network as it stands, read without expanding: states as "node:gmm" with "/result" when
// one is set, then every arc as "from>to=score" in arc order.
std::string Describe(NPhoneStateNetwork const& network) {
    std::ostringstream text;
    text << "nodes";
    for (unsigned int n = 2; n < network.numNodes(); ++n) {
        text << ' ' << n << ':' << network.node(n).content.gmm;
        if (network.node(n).content.resultId != kNone)
            text << '/' << network.node(n).content.resultId;
    }
    text << " arcs";
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        const NArcRange run = network.NStateNetwork::outArcs(n);
        for (unsigned int a = run.first; a < run.end; ++a)
            text << ' ' << n << '>' << network.arc(a).to << '=' << network.arc(a).content;
    }
    return text.str();
}

// Monophone HMMs 10, 20, 30 for the phones a, b, c over a phone network stated in one line.
struct Expansion {
    ContextRules rules{"a b c", ByContext, MONOPHONE};
    NSymbolNetwork phones{&rules.phones};
    NContextNetwork contexts{&rules.rules, &phones};
    NPhoneHMMArray hmms;
    NPhoneStateNetwork network{nullptr, &contexts};

    Expansion(std::string const& phoneNodes, std::string const& arcs) {
        BuildPhoneNetwork(phones, phoneNodes, arcs);
        BuildHmms(hmms);
        network.setHMMArray(&hmms);
        network.setScale(1024.0f);
    }
};

// A grammar over "cat" and "dog" with the phone set's monophones 10 (sil) to 70 (g).
struct GrammarExpansion {
    Grammar grammar;
    ContextRules rules;
    NContextNetwork contexts{&rules.rules, &grammar.network};
    NPhoneHMMArray hmms;
    NPhoneStateNetwork network{nullptr, &contexts};

    explicit GrammarExpansion(std::string const& text, HmmNaming const& naming = ByContext,
                              NExpansionType expansion = MONOPHONE)
        : grammar("sil k a t d o g", "cat=k a t;dog=d o g;o=o", text),
          rules("sil k a t d o g", naming, expansion) {
        BuildHmms(hmms);
        network.setHMMArray(&hmms);
        network.setScale(1024.0f);
        network.setWordResults(true);
    }
};

// The states the chains of the context network's nodes hold together.
unsigned int ChainStates(NContextNetwork const& contexts, NPhoneHMMArray const& hmms) {
    unsigned int states = 0;
    for (unsigned int c = 0; c < contexts.numNodes(); ++c)
        states += hmms[contexts.node(c).content].size();
    return states;
}

// The word sequences of a network without loops but self-loops, as the word results read off
// the markers along each path from the start to the end node.
std::set<std::string> WordSequences(NPhoneStateNetwork const& network) {
    std::set<std::string> sequences;
    std::function<void(unsigned int, std::string)> walk = [&](unsigned int n, std::string words) {
        if (n == network.endNode()) {
            sequences.insert(words);
            return;
        }
        const unsigned int result = network.node(n).content.resultId;
        if (n != network.startNode() && result != kNone)
            words += std::to_string(network.wordResult(result)) + " ";
        const NArcRange run = network.outArcs(n);
        for (unsigned int a = run.first; a < run.end; ++a)
            if (network.arc(a).to != n)
                walk(network.arc(a).to, words);
    };
    walk(network.startNode(), std::string());
    return sequences;
}

}  // namespace

TEST(NPhoneStateNetworkTest, TransitionScoresRoundTheLogProbabilitiesToNearestEven) {
    struct Case {
        float p;
        float scale;
        int loop;
        int leave;
    };
    // Worked out by hand from the rules: ln p in single precision, ln(1 - p) in double from the
    // single p and then rounded to single, each times the scale in single precision, rounded to
    // nearest with halves to even.
    const Case cases[] = {
        {0.5f, 1024.0f, -710, -710},
        {0.75f, 1024.0f, kLoop, kLeave},
        {0.9f, 1024.0f, -108, -2358},
        {0.99f, 1024.0f, -10, -4716},
        // ln p = -2.25 and -2.75 exactly: -4.5 goes to -4 and -5.5 to -6.
        {0.10539922118186951f, 2.0f, -4, 0},
        {0.06392785906791687f, 2.0f, -6, 0},
        // ln(1 - p) = -1.25 exactly: -2.5 goes to -2.
        {0.71349519491195679f, 2.0f, -1, -2},
        // Here ln p taken in double would give -1505371.
        {0.23796463012695312f, 1048576.0f, -1505370, -284963},
        // Here 1 - p taken in single would give -1653044.
        {0.093830719590187073f, 16777216.0f, -39699304, -1653045},
        // Staying never or always: log-zero, not the conversion of an infinity.
        {0.0f, 1024.0f, -1073741823, 0},
        {1.0f, 1024.0f, 0, -1073741823},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.p);
        NPhoneStateNetwork network(nullptr, nullptr);
        network.setScale(c.scale);
        EXPECT_EQ(network.loopScore(c.p), c.loop);
        EXPECT_EQ(network.leaveScore(c.p), c.leave);
    }
    NPhoneStateNetwork unscaled(nullptr, nullptr);
    EXPECT_EQ(ThrownText([&] { unscaled.loopScore(0.5f); }),
              "NFLogProbNetwork::checkScale() - scale not set");
}

TEST(NPhoneStateNetworkTest, ContextNodesBecomeStateChainsJoinedByTheirExits) {
    struct Case {
        char const* name;
        char const* phones;
        char const* arcs;
        char const* network;
    };
    const Case cases[] = {
        {"no start contexts: the start leads to the end", "", "", "nodes arcs 1>0=0"},
        {"a one-state chain has its exits, then its self-loop", "a b", "0>1=-7",
         "nodes 2:10 3:20 4:21 arcs 1>2=0 2>3=-1427 2>2=-295 3>3=-295 3>4=-1420 4>0=-1420 4>4=-295"},
        {"two context arcs into one node reach one chain", "a b c", "0>2=-1 1>2=-2",
         "nodes 2:10 3:20 4:21 5:30 6:31 7:32 arcs 1>2=0 1>3=0 2>5=-1421 2>2=-295 3>3=-295 3>4=-1420 "
         "4>5=-1422 "
         "4>4=-295 5>5=-295 5>6=-1420 6>6=-295 6>7=-1420 7>0=-1420 7>7=-295"},
        {"a one-state chain that follows itself stays", "b a", "0>1=-3 1>1=-5",
         "nodes 2:20 3:21 4:10 arcs 1>2=0 2>2=-295 2>3=-1420 3>4=-1423 3>3=-295 4>4=-295 4>4=-295"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Expansion e(c.phones, c.arcs);
        e.network.expandFully();
        EXPECT_TRUE(e.network.fullyExpanded());
        EXPECT_EQ(Describe(e.network), c.network);
        EXPECT_EQ(e.network.numNodes(), 2 + ChainStates(e.contexts, e.hmms));
    }
}

// Each walk step makes only the chains of the contexts it reaches, as the search would.
TEST(NPhoneStateNetworkTest, AWalkExpandsOnlyTheChainsItReaches) {
    GrammarExpansion e("( -1 cat | -2 dog ) cat");
    EXPECT_EQ(e.network.numNodes(), 2u);
    const NArcRange starts = e.network.startArcs();
    // The chains of k (2 states) and d (2 states), each with its exits reserved.
    EXPECT_EQ(starts.end - starts.first, 2u);
    EXPECT_EQ(e.network.numNodes(), 6u);
    // Reserving the chains' exits put their successors a and o into context, nothing more.
    const unsigned int contextNodes = e.contexts.numNodes();
    EXPECT_EQ(contextNodes, 4u);
    // The first state of k only loops and goes on: nothing new.
    e.network.outArcs(e.network.arc(starts.first).to);
    EXPECT_EQ(e.network.numNodes(), 6u);
    // Its last state reaches a (3 states) and nothing else.
    const unsigned int lastOfK = e.network.arc(starts.first).to + 1;
    const NArcRange exits = e.network.outArcs(lastOfK);
    EXPECT_EQ(exits.end - exits.first, 2u);
    EXPECT_EQ(e.network.arc(exits.first).to, 6u);
    EXPECT_EQ(e.network.arc(exits.first + 1).to, lastOfK);
    EXPECT_EQ(e.network.numNodes(), 9u);
    // Asking again makes nothing.
    e.network.outArcs(lastOfK);
    EXPECT_EQ(e.network.numNodes(), 9u);
    e.network.expandFully();
    EXPECT_EQ(e.network.numNodes(), 2 + ChainStates(e.contexts, e.hmms));
    EXPECT_GT(e.contexts.numNodes(), contextNodes);
    // A full expansion walks every node: the listing asks for nothing new.
    const std::string before = Describe(e.network);
    std::ostringstream listing;
    listing << e.network;
    EXPECT_EQ(Describe(e.network), before);
    EXPECT_EQ(before.find(">4294967295="), std::string::npos) << "placeholder left: " << before;

    // The listing of a network not yet walked makes the arcs it lists as it goes, in node order
    // (so the chains are numbered otherwise than by the depth-first full expansion).
    GrammarExpansion listed("( -1 cat | -2 dog ) cat");
    std::ostringstream lazy;
    lazy << listed.network;
    EXPECT_EQ(listed.network.numNodes(), e.network.numNodes());
    EXPECT_EQ(listed.network.numArcs(), e.network.numArcs());
    const std::string text = lazy.str();
    const size_t arcs = text.find("arcs (");
    ASSERT_NE(arcs, std::string::npos);
    EXPECT_EQ(text.find("to 4294967295", arcs), std::string::npos) << text;
    unsigned int lines = 0;
    for (size_t at = text.find(": From ", arcs); at != std::string::npos; at = text.find(": From ", at + 1))
        ++lines;
    EXPECT_EQ(lines, e.network.numArcs());
}

// Triphone rules that tie contexts of "o" after different left phones and before different right
// phones (t-o+d and g-o+k) to one HMM: the chains keep every word sequence of the grammar, and
// every chain gets the exits its context node has, reserved in one run.
TEST(NPhoneStateNetworkTest, TiedContextsLoseNoWordSequence) {
    GrammarExpansion tied(
        "( -1 cat | -2 dog ) o ( -1 cat | -3 dog )",
        [](unsigned int left, unsigned int centre, unsigned int right) {
            return 10 * ((left + centre + right) % 7 + 1);
        },
        TRIPHONE);
    tied.network.expandFully();
    // cat, dog and o are the words 0, 1 and 2.
    EXPECT_EQ(WordSequences(tied.network), (std::set<std::string>{"0 2 0 ", "0 2 1 ", "1 2 0 ", "1 2 1 "}));
    EXPECT_EQ(tied.network.numNodes(), 2 + ChainStates(tied.contexts, tied.hmms));
    // A self-loop and a forward arc per state but the last of each chain, which has a self-loop
    // and an exit per context arc, or to the end; and the start arcs.
    EXPECT_EQ(tied.network.numArcs(), 2 * (tied.network.numNodes() - 2) - tied.contexts.numNodes() +
                                          tied.contexts.numArcs() + tied.contexts.endNodes().size() +
                                          tied.contexts.startNodes().size());
    EXPECT_EQ(Describe(tied.network).find(">4294967295="), std::string::npos);
}

TEST(NPhoneStateNetworkTest, ResultsSitOnTheLastStatesTheSwitchesName) {
    // The words: k a t (2, 3, 1 states) and d o g (2, 3, 1); each word's t or g is one state.
    GrammarExpansion words("( -1 cat | -2 dog )");
    words.network.setPhoneResults(true);
    words.network.setPronResults(true);
    words.network.expandFully();
    EXPECT_EQ(
        Describe(words.network),
        "nodes 2:20 3:21/0 4:50 5:51/1 6:30 7:31 8:32/2 9:40/3 10:60 11:61 12:62/4 13:70/5 arcs 1>2=0 1>4=0 "
        "2>2=-295 2>3=-1420 3>6=-1420 3>3=-295 4>4=-295 4>5=-1420 5>10=-1420 5>5=-295 6>6=-295 6>7=-1420 "
        "7>7=-295 7>8=-1420 8>9=-1420 8>8=-295 9>0=-1420 9>9=-295 10>10=-295 10>11=-1420 11>11=-295 "
        "11>12=-1420 12>13=-1420 12>12=-295 13>0=-1420 13>13=-295");
    const unsigned int phones[] = {1, 4, 2, 3, 5, 6};
    for (unsigned int r = 0; r < 6; ++r) {
        EXPECT_EQ(words.network.phoneResult(r), phones[r]) << r;
        EXPECT_EQ(words.network.wordResult(r) != kNone, r == 3 || r == 5) << r;
        EXPECT_EQ(words.network.pronResult(r), r == 3 || r == 5 ? 1u : kNone) << r;
    }
    // Embedded, the words read as texts on the same markers; the phone results stay.
    const unsigned int cat = words.network.wordResult(3);
    words.network.embedResults();
    EXPECT_EQ(words.network.numWordResults(), 0u);
    EXPECT_EQ(Text(words.network.stringResult(3)), "cat");
    EXPECT_EQ(Text(words.network.stringResult(5)), "dog");
    EXPECT_EQ(Text(words.network.stringResult(2)), "");
    EXPECT_EQ(words.network.phoneResult(5), 6u);
    EXPECT_NE(cat, kNone);

    // Word results alone: only the chains that end a word carry a marker.
    GrammarExpansion plain("( -1 cat | -2 dog )");
    plain.network.expandFully();
    EXPECT_NE(Describe(plain.network)
                  .find("nodes 2:20 3:21 4:50 5:51 6:30 7:31 8:32 9:40/0 10:60 11:61 12:62 13:70/1 "),
              std::string::npos)
        << Describe(plain.network);

    // State results: every node is its own result and names its mixture.
    GrammarExpansion states("( -1 cat | -2 dog )");
    states.network.setStateResults(true);
    states.network.setPhoneResults(true);
    states.network.expandFully();
    EXPECT_TRUE(states.network.stateResults());
    EXPECT_EQ(states.network.phoneIds().size(), states.network.numNodes());
    EXPECT_EQ(states.network.wordIds().size(), states.network.numNodes());
    for (unsigned int n = 0; n < states.network.numNodes(); ++n) {
        EXPECT_EQ(states.network.node(n).content.resultId, n);
        EXPECT_EQ(states.network.gmmIdResult(n), states.network.node(n).content.gmm);
    }
    EXPECT_EQ(states.network.phoneResult(9), 3u);
    EXPECT_EQ(states.network.phoneResult(8), 2u);
    EXPECT_EQ(states.network.phoneResult(7), kNone);
    EXPECT_NE(states.network.wordResult(9), kNone);
    EXPECT_EQ(states.network.wordResult(3), kNone);
}

TEST(NPhoneStateNetworkTest, LMScoresFollowTheArcsIntoEachChain) {
    Expansion e("a b c", "0>2=-1 1>2=-2");
    e.network.storeLMScores(true);
    e.network.expandFully();
    std::string lm;
    for (unsigned int a = 0; a < e.network.numArcs(); ++a)
        lm += std::to_string(e.network.lmScore(a)) + " ";
    // Arcs in index order: the two start arcs, a's exit and loop, b's loop and forward arc, b's
    // exit and loop, then c's chain.
    EXPECT_EQ(lm, "0 0 -1 0 0 0 -2 0 0 0 0 0 0 0 ");
    EXPECT_EQ(e.network.lmScores().size(), e.network.numArcs());
    EXPECT_EQ(e.network.arc(2).content, kLeave - 1);
}

TEST(NPhoneStateNetworkTest, MissingPartsAndBadModelsAreRefusedByName) {
    Expansion e("a b", "0>1=-7");
    EXPECT_EQ(ThrownText([&] { e.network.setHMMArray(&e.hmms); }),
              "NPhoneStateNetwork::setHMMArray() - hmm array already set");
    e.network.startArcs();
    EXPECT_EQ(ThrownText([&] { e.network.setContextNetwork(&e.contexts); }),
              "NPhoneStateNetwork::setContextNetwork() - context network already set and expansion started");
    EXPECT_EQ(ThrownText([&] { e.network.outArcs(40); }),
              "NPhoneStateNetwork::outArcs() - node 40 invalid (must be 0 - 3)");
    // A reset empties the network and takes a context network again; the HMM set stays.
    e.network.reset();
    EXPECT_EQ(e.network.numNodes(), 2u);
    e.network.setContextNetwork(&e.contexts);
    EXPECT_EQ(ThrownText([&] { e.network.setHMMArray(&e.hmms); }),
              "NPhoneStateNetwork::setHMMArray() - hmm array already set");
    e.network.expandFully();
    EXPECT_EQ(e.network.numNodes(), 5u);

    NPhoneStateNetwork unscaled(&e.hmms, &e.contexts);
    EXPECT_EQ(ThrownText([&] { unscaled.startArcs(); }),
              "NPhoneStateNetwork::expandStart() - no fixed-point conversion set");
    NPhoneStateNetwork noContexts(&e.hmms, nullptr);
    noContexts.setScale(1024.0f);
    EXPECT_EQ(ThrownText([&] { noContexts.startArcs(); }),
              "NPhoneStateNetwork::expandStart() - no phone network set");
    NPhoneStateNetwork noHmms(nullptr, &e.contexts);
    noHmms.setScale(1024.0f);
    EXPECT_EQ(ThrownText([&] { noHmms.startArcs(); }),
              "NPhoneStateNetwork::insertPhone() - no HMM array set for network");

    // Rules that name an HMM without states, and one beyond the set.
    struct Case {
        HmmNaming naming;
        char const* message;
    };
    const Case cases[] = {
        {[](unsigned int, unsigned int, unsigned int) { return 5u; },
         "NPhoneStateNetwork::insertPhone() - cannot use zero-length HMMs"},
        {[](unsigned int, unsigned int, unsigned int) { return 80u; },
         "NPhoneStateNetwork::insertPhone() - context node 0 names hmm 80 of a set of 80"},
    };
    for (Case const& c : cases) {
        ContextRules rules("a b", c.naming, MONOPHONE);
        NSymbolNetwork phones(&rules.phones);
        BuildPhoneNetwork(phones, "a", "");
        NContextNetwork contexts(&rules.rules, &phones);
        NPhoneStateNetwork network(&e.hmms, &contexts);
        network.setScale(1024.0f);
        EXPECT_EQ(ThrownText([&] { network.expandFully(); }), c.message);
    }
}

// A network read from its file is complete: walking it asks the (absent) context network for
// nothing.
TEST(NPhoneStateNetworkTest, ANetworkReadFromAFileIsNeverExpanded) {
    GrammarExpansion e("( -1 cat | -2 dog ) cat");
    e.network.embedResults();
    const std::string path = ScratchPath("phone_states.net");
    {
        NFile out(NString(path.c_str()), NString("w"));
        e.network.writeToFile(out, 80, 2, 7, 2);
    }
    NPhoneStateNetwork loaded(nullptr, nullptr);
    loaded.setScale(1024.0f);
    {
        NFile in(NString(path.c_str()), NString("r"));
        loaded.readFromFile(in, 80, 2, 7);
    }
    EXPECT_TRUE(loaded.fullyExpanded());
    loaded.startArcs();
    for (unsigned int n = 0; n < loaded.numNodes(); ++n)
        loaded.outArcs(n);
    EXPECT_EQ(Describe(loaded), Describe(e.network));
    EXPECT_EQ(Text(loaded.stringResult(2)), "dog");
    EXPECT_EQ(ThrownText([&] { loaded.setContextNetwork(&e.contexts); }),
              "NPhoneStateNetwork::setContextNetwork() - context network already set and expansion started");
    EXPECT_EQ(std::remove(path.c_str()), 0);
}
