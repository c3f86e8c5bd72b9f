// String networks: the grammar compiler against Python's regular expressions, its weights and
// refusals, the substitution of named nodes and the node line form.
#include "networks/nstringnetwork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nnetwork_test_util.h"

namespace {

constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

NLinkedList<NString> Tokens(std::string const& text) {
    return NString(text.c_str()).split(NString(" \t\r\n"), kNoLimit);
}

// Whether a path from node 0 to node 1 spells `words`; empty nodes spell nothing.
bool Accepts(NStringNetwork const& network, std::vector<std::string> const& words) {
    // Extends a set of nodes by whatever can be reached from it through empty nodes alone. The set
    // comes in by value, so the caller's copy stays as it was.
    auto close = [&](std::set<unsigned int> states) {
        std::vector<unsigned int> work(states.begin(), states.end());
        while (!work.empty()) {
            const unsigned int n = work.back();
            work.pop_back();
            for (auto* p = network.outArcs(n).firstElement(); p != nullptr; p = p->m_pNext) {
                const unsigned int to = network.arc(p->m_tValue).to;
                // The insertion reports false for a node already in the set, so each node is
                // queued once at most and loops of empty nodes, as a repeated empty bracket may
                // give, come to an end.
                if (network.node(to).content.length() == 0 && states.insert(to).second)
                    work.push_back(to);
            }
        }
        return states;
    };
    // A compiled grammar starts at node 0 and ends at node 1, both empty. For no words at all the
    // answer is therefore whether this first closure already holds node 1.
    std::set<unsigned int> states = close({0});
    for (std::string const& word : words) {
        // One word is one step along an arc into a node with that content, followed by the empty
        // nodes behind it. If no node fits, the set stays empty for the remaining words and the
        // result is false.
        std::set<unsigned int> next;
        for (unsigned int n : states)
            for (auto* p = network.outArcs(n).firstElement(); p != nullptr; p = p->m_pNext) {
                const unsigned int to = network.arc(p->m_tValue).to;
                if (Text(network.node(to).content) == word)
                    next.insert(to);
            }
        states = close(next);
    }
    return states.count(1) > 0;
}

// The grammar as a Python expression over words each followed by a blank; a repeat wraps the
// item before it, so that two stars stay two greedy repeats.
std::string PythonPattern(std::string const& grammar) {
    // A stack with one list of items for each open bracket, above the list of the outermost level.
    // The grammar has to be well formed: an unmatched closing bracket or a leading star would call
    // back() on an empty vector.
    std::vector<std::vector<std::string>> levels(1);
    std::vector<std::string> closers;
    std::istringstream in(grammar);
    std::string token;
    while (in >> token) {
        if (token == "(" || token == "[") {
            levels.emplace_back();
            closers.push_back(token == "(" ? ")" : ")?");
        } else if (token == ")" || token == "]") {
            std::string inner;
            for (std::string const& item : levels.back())
                inner += item;
            levels.pop_back();
            // The finished bracket becomes a single item of the level around it, so a star after
            // it repeats the whole. "[ a ] b" gives "(?:(?:a ))?(?:b )".
            levels.back().push_back("(?:" + inner + closers.back());
            closers.pop_back();
        } else if (token == "|") {
            levels.back().push_back("|");
        } else if (token == "*") {
            // The star of these grammars means once or more, hence the plus. "a * *" becomes
            // "(?:(?:(?:a ))+)+".
            levels.back().back() = "(?:" + levels.back().back() + ")+";
        } else {
            levels.back().push_back("(?:" + token + " )");
        }
    }
    std::string pattern;
    for (std::string const& item : levels.back())
        pattern += item;
    return pattern;
}

// Every sequence of up to four words over a, b and c.
std::vector<std::vector<std::string>> Sequences() {
    // Starts with the empty sequence; each round appends the three words to the sequences of the
    // round before, which lie between begin and end. This gives 1 + 3 + 9 + 27 + 81 = 121
    // sequences.
    std::vector<std::vector<std::string>> all{{}};
    for (size_t begin = 0, length = 0; length < 4; ++length) {
        const size_t end = all.size();
        for (size_t i = begin; i < end; ++i)
            for (const char* word : {"a", "b", "c"}) {
                // A copy, not a reference, because push_back may move the elements of the vector.
                std::vector<std::string> longer = all[i];
                longer.push_back(word);
                all.push_back(longer);
            }
        begin = end;
    }
    return all;
}

}  // namespace

TEST(NStringNetworkTest, GrammarsAcceptWhatPythonRegularExpressionsAccept) {
    const std::vector<std::string> grammars = {
        "",
        "a",
        "a b c",
        "a | b",
        "a | b c | c a b",
        "( a | b ) c",
        "[ a ] b",
        "[ a | b ] [ c ]",
        "a *",
        "a * *",
        "[ a * ]",
        "( a b ) *",
        "[ ( a | b ) * ] c",
        "( a | b c ) * [ c ]",
        "[ a [ b ] ] *",
        "( [ a ] ) * b",
        "( )",
        "[ ]",
        "a ( ) b",
        "( ) *",
        "[ ] * a",
        "( | a )",
        "( a | )",
        "| a",
        "a |",
        "a | | b",
        "( ( a ) * | [ b c ] ) c *",
        "a ( b | c ) * a",
    };
    const auto sequences = Sequences();
    const std::string input = ScratchPath("nstringnetwork_cases.txt");
    const std::string script = ScratchPath("nstringnetwork_match.py");
    std::string lines;
    for (std::string const& grammar : grammars)
        for (auto const& words : sequences) {
            std::string text;
            for (std::string const& word : words)
                text += word + " ";
            // Neither side contains a tab, so it can part them. Each word carries a trailing blank
            // as in the pattern, and the script strips only the newline, so that the blank
            // survives for fullmatch.
            lines += PythonPattern(grammar) + "\t" + text + "\n";
        }
    WriteBytes(input, lines);
    WriteBytes(script,
               "import re, sys\n"
               "for line in open(sys.argv[1]):\n"
               "    pattern, text = line.rstrip('\\n').split('\\t')\n"
               "    sys.stdout.write('1' if re.fullmatch(pattern, text) else '0')\n");
    int status = -1;
    const std::string expected = ProgramOutput({"python3", script, input}, status);
    // The scratch files go before the assertions, since a failing ASSERT leaves the test at once.
    std::remove(input.c_str());
    std::remove(script.c_str());
    ASSERT_EQ(status, 0);
    // The loops below read one digit for each grammar and sequence, in the order in which the
    // lines were written. A shorter output would take k past its end.
    ASSERT_EQ(expected.size(), grammars.size() * sequences.size());

    size_t k = 0;
    for (std::string const& grammar : grammars) {
        NStringNetwork network;
        ASSERT_TRUE(network.loadRegex(Tokens(grammar), false)) << grammar;
        size_t accepted = 0;
        for (auto const& words : sequences) {
            const bool accepts = Accepts(network, words);
            accepted += accepts ? 1 : 0;
            std::string text;
            for (std::string const& word : words)
                text += word + " ";
            EXPECT_EQ(accepts, expected[k++] == '1') << "'" << grammar << "' on '" << text << "'";
        }
        // Guards against agreement on nothing: two sides that both refused every sequence would
        // pass the comparison above.
        EXPECT_GT(accepted, 0u) << grammar;
    }
}

TEST(NStringNetworkTest, GrammarsBuildTheirNodesAndArcsInTokenOrder) {
    struct Case {
        std::string grammar;
        bool weighted;
        std::string network;
    };
    // Each bracket takes its opening and closing node before the nodes inside it. Weights become
    // arc scores times 100: in "[ 0.1 0.9 c ]" the first number goes on the arc that skips the
    // bracket, 10, and the second on the arc into c, 90. The number after a star goes on the arc
    // leading back. Unweighted, numbers are ordinary words, as in "call 1 2".
    const Case cases[] = {
        {"", false, "nodes 0: 1: arcs 0:0>1=0"},
        {"( call | phone ) [ home ] please *", false,
         "nodes 0: 1: 2: 3: 4:call 5:phone 6: 7: 8:home 9:please arcs 0:0>2=0 1:2>4=0 2:4>3=0 3:2>5=0 "
         "4:5>3=0 "
         "5:3>6=0 6:6>7=0 7:6>8=0 8:8>7=0 9:7>9=0 10:9>9=0 11:9>1=0"},
        {"a * *", false, "nodes 0: 1: 2:a arcs 0:0>2=0 1:2>2=0 2:2>2=0 3:2>1=0"},
        {"call 1 2", false, "nodes 0: 1: 2:call 3:1 4:2 arcs 0:0>2=0 1:2>3=0 2:3>4=0 3:4>1=0"},
        {"( 0.5 a | 0.25 b ) [ 0.1 0.9 c ]", true,
         "nodes 0: 1: 2: 3: 4:a 5:b 6: 7: 8:c arcs 0:0>2=0 1:2>4=50 2:4>3=0 3:2>5=25 4:5>3=0 5:3>6=0 "
         "6:6>7=10 "
         "7:6>8=90 8:8>7=0 9:7>1=0"},
        {"( 1 ( 2 a ) ) * 0.5", true,
         "nodes 0: 1: 2: 3: 4: 5: 6:a arcs 0:0>2=0 1:2>4=100 2:4>6=200 3:6>5=0 4:5>3=0 5:3>2=50 6:3>1=0"},
        {"a a * -1.5 | 0.005 b", true,
         "nodes 0: 1: 2:a 3:a 4:b arcs 0:0>2=0 1:2>3=0 2:3>3=-150 3:3>1=0 "
         "4:0>4=0 5:4>1=0"},
        // An empty weighted alternative: inside a bracket the closing arc carries its number, at
        // the top level the arc that ends the grammar does not.
        {"( 1 a | 0.5 )", true, "nodes 0: 1: 2: 3: 4:a arcs 0:0>2=0 1:2>4=100 2:4>3=0 3:2>3=50 4:3>1=0"},
        {"a | 0.5", true, "nodes 0: 1: 2:a arcs 0:0>2=0 1:2>1=0 2:0>1=0"},
    };
    for (Case const& c : cases) {
        NStringNetwork network;
        // With this scale two decimals survive: -1.5 gives -150, while 0.005 ends as 0.
        network.setScale(100.0f);
        ASSERT_TRUE(network.loadRegex(Tokens(c.grammar), c.weighted)) << c.grammar;
        EXPECT_EQ(Describe(network), c.network) << c.grammar;
    }
}

TEST(NStringNetworkTest, MalformedGrammarsAreRefusedAndAddNothing) {
    struct Case {
        std::string grammar;
        bool weighted;
    };
    // The weighted cases fail for a missing number: after "(", two after "[", one after "|" and
    // one after a star. Only the first alternative at the top level goes without, which is why "a
    // | b" fails at b. "( 1e-3" has its number but no closing bracket.
    const Case cases[] = {
        {"*", false},     {"( * )", false},    {"[ * ]", false},    {"a | * b", false},
        {") a", false},   {"( a ]", false},    {"[ a )", false},    {"( a", false},
        {"[ a", false},   {"a ]", false},      {"( a )", true},     {"[ 0.5 a ]", true},
        {"a | b", true},  {"a * b", true},     {"( 1 a ) *", true}, {"[ 1 x a ]", true},
        {"( 1e-3", true}, {"a | 0.5 *", true}, {"( ) ( ", false},   {"( 2 a ] ", true},
    };
    for (Case const& c : cases) {
        NStringNetwork network;
        network.setScale(100.0f);
        EXPECT_FALSE(network.loadRegex(Tokens(c.grammar), c.weighted)) << c.grammar;
        // Even the start and end node, which an empty grammar gets, must be gone after a refusal.
        EXPECT_EQ(network.numNodes(), 0u) << c.grammar;
        EXPECT_EQ(network.numArcs(), 0u) << c.grammar;
    }
    // Weighted loading needs the scale even when the grammar holds no number. The same network
    // then loads unweighted, so the exception leaves it usable.
    NStringNetwork unscaled;
    EXPECT_EQ(ThrownText([&] { unscaled.loadRegex(Tokens("a"), true); }),
              "NStringNetwork::loadRegex() - no fixed-point conversion set");
    EXPECT_TRUE(unscaled.loadRegex(Tokens("a"), false));
}

TEST(NStringNetworkTest, SubstitutionPutsCopiesInPlaceOfNamedNodes) {
    NStringNetwork names;
    names.addNode("john");
    names.addNode("mary");
    struct Case {
        std::string network;
        std::string expected;
    };
    // The replacement has no arcs, so john and mary are each both its start and its end. Arc 0>1
    // with score 5 is therefore made twice, to nodes 3 and 4, and so is the arc with score 7 that
    // leaves the named node.
    NStringNetwork network;
    network.addNode("call");
    network.addNode("NAME");
    network.addNode("now");
    network.addArc(0, 1, 5);
    network.addArc(1, 2, 7);
    network.substitute(NString("NAME"), names);
    EXPECT_EQ(Describe(network), "nodes 0:call 2:now 3:john 4:mary arcs 2:0>3=5 3:0>4=5 4:3>2=7 5:4>2=7");

    NStringNetwork chain;
    chain.addNode("x");
    chain.addNode("y");
    chain.addArc(0, 1, 1);
    NStringNetwork twice;
    // Both nodes N get a copy of their own, 5 and 6 for the first, 7 and 8 for the second, and
    // each copy keeps the inner score 1.
    ASSERT_TRUE(twice.loadRegex(Tokens("N | a N"), false));
    twice.substitute(NString("N"), chain);
    EXPECT_EQ(Describe(twice),
              "nodes 0: 1: 3:a 5:x 6:y 7:x 8:y arcs 2:0>3=0 5:5>6=1 6:0>5=0 7:6>1=0 "
              "8:7>8=1 9:3>7=0 10:8>1=0");
    const std::string before = Describe(twice);
    twice.substitute(NString("nobody"), chain);
    EXPECT_EQ(Describe(twice), before);

    // A replacement that holds the name itself matters only if there is a node to replace. No N is
    // left in twice, so nothing is thrown; looping has one and is refused unchanged.
    NStringNetwork selfish;
    selfish.addNode("N");
    selfish.addNode("more");
    EXPECT_EQ(ThrownText([&] { twice.substitute(NString("N"), selfish); }), "<nothing thrown>");
    NStringNetwork looping;
    ASSERT_TRUE(looping.loadRegex(Tokens("a N"), false));
    EXPECT_EQ(ThrownText([&] { looping.substitute(NString("N"), selfish); }),
              "NStringNetwork::substitute() - the replacement for N holds a node N itself and would be "
              "copied without end");
    EXPECT_EQ(Describe(looping), "nodes 0: 1: 2:a 3:N arcs 0:0>2=0 1:2>3=0 2:3>1=0");
}

TEST(NStringNetworkTest, NodeLinesCarryTheWordAfterW) {
    NStringNetwork network;
    EXPECT_EQ(Text(network.parseLineForNode(NString("I=3  W=hello"))), "hello");
    EXPECT_EQ(Text(network.parseLineForNode(NString("I=3  W="))), "");
    EXPECT_EQ(Text(network.parseLineForNode(NString("I=3"))), "");
    // The word ends at the first blank, so content of several words doesn't survive being written
    // and read back.
    EXPECT_EQ(Text(network.parseLineForNode(network.nodeToLine(NString("two words")))), "two");
    // A field without "=" ahead of the W field raises an error and isn't skipped.
    EXPECT_EQ(ThrownText([&] { network.parseLineForNode(NString("I=3 x W=a")); }),
              "Index 2 outside of range [0,1]");
}
