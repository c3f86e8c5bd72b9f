// The reductions, orders and joins on random networks of a few hundred nodes, checked against
// a reference written here from the arc store alone: the best score of every label sequence,
// over the whole language of an acyclic network and up to eight labels of a cyclic one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "networks/nflogprobnetwork.h"
#include "networks/nnetwork.h"

namespace {

using Net = NNetwork<unsigned int, int>;
using LogNet = NFLogProbNetwork<unsigned int>;
// A label sequence packed three bits a label, first label lowest; labels are 1 to 3 and 0 is
// the null content, which adds no label.
using Sequence = std::uint64_t;
using Language = std::unordered_map<Sequence, long long>;
constexpr unsigned int kNull = 0;
constexpr unsigned int kLabels = 3;
constexpr long long kNever = std::numeric_limits<long long>::min() / 4;

struct Graph {
    std::vector<unsigned int> label;  // kNull for a null node
    std::vector<char> live;
    std::vector<std::vector<std::pair<unsigned int, int>>> out;  // (destination, score)
    std::vector<char> entered;
};

// The network as its arc store gives it; also checks that every live arc stands once in the
// lists of its two nodes and that the lists hold nothing else.
Graph Read(Net const& network) {
    Graph graph;
    const unsigned int nodes = network.numNodes();
    graph.label.resize(nodes, kNull);
    graph.live.resize(nodes, 0);
    graph.out.resize(nodes);
    graph.entered.resize(nodes, 0);
    std::vector<unsigned int> inCount(nodes, 0), outCount(nodes, 0);
    for (unsigned int i = 0; i < nodes; ++i) {
        graph.live[i] = network.node(i).ok;
        graph.label[i] = network.node(i).content;
    }
    for (unsigned int a = 0; a < network.numArcs(); ++a) {
        auto const& arc = network.arc(a);
        if (!arc.ok)
            continue;
        EXPECT_TRUE(arc.from < nodes && arc.to < nodes && graph.live[arc.from] && graph.live[arc.to])
            << "arc " << a << " joins a dead node";
        graph.out[arc.from].push_back({arc.to, arc.content});
        graph.entered[arc.to] = 1;
        ++outCount[arc.from];
        ++inCount[arc.to];
    }
    for (unsigned int i = 0; i < nodes; ++i) {
        if (!graph.live[i])
            continue;
        unsigned int seen = 0;
        for (auto* p = network.node(i).inArcs.firstElement(); p != nullptr; p = p->m_pNext, ++seen)
            EXPECT_TRUE(network.arc(p->m_tValue).ok && network.arc(p->m_tValue).to == i) << "node " << i;
        EXPECT_EQ(seen, inCount[i]) << "entering arcs of node " << i;
        seen = 0;
        for (auto* p = network.node(i).outArcs.firstElement(); p != nullptr; p = p->m_pNext, ++seen)
            EXPECT_TRUE(network.arc(p->m_tValue).ok && network.arc(p->m_tValue).from == i) << "node " << i;
        EXPECT_EQ(seen, outCount[i]) << "leaving arcs of node " << i;
    }
    return graph;
}

bool IsStart(Graph const& graph, unsigned int n) {
    return graph.live[n] && !graph.entered[n];
}
bool IsEnd(Graph const& graph, unsigned int n) {
    return graph.live[n] && graph.out[n].empty();
}

Sequence Prepend(unsigned int label, Sequence tail) {
    return label == kNull ? tail : (tail << 3) | label;
}

void Keep(Language& language, Sequence sequence, long long score) {
    auto found = language.find(sequence);
    if (found == language.end())
        language.emplace(sequence, score);
    else
        found->second = std::max(found->second, score);
}

// Acyclic: the best score of every label sequence, from the end nodes back to the start nodes
// by dynamic programming over a topological order.
Language AcyclicLanguage(Net const& network) {
    const Graph graph = Read(network);
    const unsigned int nodes = static_cast<unsigned int>(graph.label.size());
    std::vector<unsigned int> remaining(nodes, 0), order;
    for (unsigned int i = 0; i < nodes; ++i)
        for (auto const& [to, score] : graph.out[i])
            ++remaining[to];
    for (unsigned int i = 0; i < nodes; ++i)
        if (IsStart(graph, i))
            order.push_back(i);
    for (size_t k = 0; k < order.size(); ++k)
        for (auto const& [to, score] : graph.out[order[k]])
            if (--remaining[to] == 0)
                order.push_back(to);
    std::vector<Language> suffixes(nodes);
    for (auto n = order.rbegin(); n != order.rend(); ++n) {
        Language& mine = suffixes[*n];
        if (IsEnd(graph, *n))
            Keep(mine, Prepend(graph.label[*n], 0), 0);
        for (auto const& [to, score] : graph.out[*n])
            for (auto const& [tail, best] : suffixes[to])
                Keep(mine, Prepend(graph.label[*n], tail), best + score);
    }
    Language language;
    for (unsigned int i = 0; i < nodes; ++i)
        if (IsStart(graph, i))
            for (auto const& [sequence, best] : suffixes[i])
                Keep(language, sequence, best);
    return language;
}

// Cyclic: for every label sequence of up to `maxLabels` labels, the best score of a path that
// reads it, found prefix by prefix: best[n] is the best score of a path from a start node to n
// that has read the prefix, n's own label included.
class CBoundedLanguage {
public:
    CBoundedLanguage(Net const& network, unsigned int maxLabels) : m_graph(Read(network)), m_nMax(maxLabels) {
        std::vector<long long> best(m_graph.label.size(), kNever);
        for (unsigned int i = 0; i < best.size(); ++i)
            if (IsStart(m_graph, i) && m_graph.label[i] == kNull)
                best[i] = 0;
        extend(best, 0, 0);
    }
    Language const& language() const { return m_language; }

private:
    // Paths go on through null nodes without reading; arcs score at most 0 and the null nodes
    // form no cycle, so this settles.
    void throughNulls(std::vector<long long>& best) const {
        for (bool changed = true; changed;) {
            changed = false;
            for (unsigned int n = 0; n < best.size(); ++n) {
                if (best[n] == kNever)
                    continue;
                for (auto const& [to, score] : m_graph.out[n])
                    if (m_graph.label[to] == kNull && best[n] + score > best[to]) {
                        best[to] = best[n] + score;
                        changed = true;
                    }
            }
        }
    }

    void extend(std::vector<long long>& best, Sequence prefix, unsigned int length) {
        throughNulls(best);
        long long score = kNever;
        bool reached = false;
        for (unsigned int n = 0; n < best.size(); ++n) {
            reached = reached || best[n] != kNever;
            if (best[n] != kNever && IsEnd(m_graph, n))
                score = std::max(score, best[n]);
        }
        if (score != kNever)
            m_language[prefix] = score;
        if (!reached || length == m_nMax)
            return;
        for (unsigned int label = 1; label <= kLabels; ++label) {
            std::vector<long long> next(best.size(), kNever);
            for (unsigned int n = 0; n < best.size(); ++n) {
                if (length == 0 && IsStart(m_graph, n) && m_graph.label[n] == label)
                    next[n] = 0;
                if (best[n] == kNever)
                    continue;
                for (auto const& [to, arcScore] : m_graph.out[n])
                    if (m_graph.label[to] == label)
                        next[to] = std::max(next[to], best[n] + arcScore);
            }
            extend(next, prefix | (static_cast<Sequence>(label) << (3 * length)), length + 1);
        }
    }

    Graph m_graph;
    unsigned int m_nMax;
    Language m_language;
};

unsigned int Length(Sequence sequence) {
    unsigned int length = 0;
    for (; sequence != 0; sequence >>= 3)
        ++length;
    return length;
}

std::string Spell(Sequence sequence) {
    std::string text;
    for (; sequence != 0; sequence >>= 3)
        text += static_cast<char>('0' + (sequence & 7));
    return text.empty() ? "(empty)" : text;
}

// "" when equal, else the size of both and the first sequence that differs.
std::string Difference(Language const& before, Language const& after) {
    std::ostringstream text;
    for (auto const& [sequence, score] : before) {
        auto found = after.find(sequence);
        if (found == after.end() || found->second != score) {
            text << Spell(sequence) << " scored " << score << ", now "
                 << (found == after.end() ? std::string("absent") : std::to_string(found->second));
            break;
        }
    }
    if (text.str().empty() && before.size() != after.size())
        for (auto const& [sequence, score] : after)
            if (before.find(sequence) == before.end()) {
                text << Spell(sequence) << " is new, scoring " << score;
                break;
            }
    if (!text.str().empty())
        text << " (" << before.size() << " sequences before, " << after.size() << " after)";
    return text.str();
}

// A random network in layers: every node of a later layer is entered from an earlier layer,
// every node of the first layer leaves to a later one, and further arcs go forward at random.
// With `backArcs`, arcs from nodes that already leave go back (or round) to a labelled node of
// any layer but the first, so every cycle reads a label. About a fifth of the nodes are null.
// The nodes are numbered in a shuffled order, so that the numbers say nothing of the layers.
void RandomNetwork(Net& network, unsigned int seed, unsigned int layers, unsigned int width, double extra,
                   unsigned int backArcs) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned int> label(0, 4 * kLabels);
    std::uniform_int_distribution<int> score(-9, -1);
    const unsigned int nodes = layers * width;
    std::vector<unsigned int> slot(nodes);
    for (unsigned int i = 0; i < nodes; ++i)
        slot[i] = i;
    std::shuffle(slot.begin(), slot.end(), random);
    for (unsigned int i = 0; i < nodes; ++i) {
        const unsigned int draw = label(random);
        network.addNode(draw < kLabels ? kNull : 1 + draw % kLabels);
    }
    auto arc = [&](unsigned int from, unsigned int to) {
        network.addArc(slot[from], slot[to], score(random));
    };
    auto layerOf = [width](unsigned int n) { return n / width; };
    for (unsigned int i = width; i < nodes; ++i)
        arc(std::uniform_int_distribution<unsigned int>(0, layerOf(i) * width - 1)(random), i);
    for (unsigned int i = 0; i < width; ++i)
        arc(i, std::uniform_int_distribution<unsigned int>(width, nodes - 1)(random));
    std::bernoulli_distribution forward(extra);
    for (unsigned int i = 0; i < nodes; ++i)
        for (unsigned int j = (layerOf(i) + 1) * width; j < nodes; ++j)
            if (forward(random))
                arc(i, j);
    std::uniform_int_distribution<unsigned int> anyNode(width, nodes - 1);
    for (unsigned int made = 0, tries = 0; made < backArcs && tries < 100 * backArcs; ++tries) {
        const unsigned int from = anyNode(random);
        const unsigned int to = std::uniform_int_distribution<unsigned int>(width, from)(random);
        if (network.outArcs(slot[from]).size() == 0 || network.node(slot[to]).content == kNull)
            continue;
        arc(from, to);
        ++made;
    }
}

struct Operation {
    const char* name;
    bool acyclicOnly;
    void (*apply)(LogNet&);
};

// What the grammar builders run, one by one and in their order; null expansion keeps the null
// nodes that carry a score no other arc could take.
const Operation kOperations[] = {
    {"expandNulls", false, [](LogNet& n) { n.expandNulls(kNull, EXACT, true, false); }},
    {"minimize EXACT", false, [](LogNet& n) { n.minimize(EXACT); }},
    {"minimize BESTPATH", false, [](LogNet& n) { n.minimize(BESTPATH); }},
    {"compact after deletions", false,
     [](LogNet& n) {
         n.expandNulls(kNull, EXACT, true, false);
         n.compact();
     }},
    {"expandNulls, minimize, compact", false,
     [](LogNet& n) {
         n.expandNulls(kNull, EXACT, true, false);
         n.minimize(EXACT);
         n.compact();
     }},
    {"sort", true, [](LogNet& n) { ASSERT_TRUE(n.sort()); }},
    {"reverse twice", false,
     [](LogNet& n) {
         n.reverse();
         n.reverse();
     }},
};

TEST(NetworkLanguage, AcyclicNetworksKeepEveryBestScore) {
    for (auto const& operation : kOperations)
        for (unsigned int seed = 1; seed <= 8; ++seed) {
            LogNet network;
            RandomNetwork(network, seed, 6, 50, 0.03, 0);
            const Language before = AcyclicLanguage(network);
            ASSERT_GT(before.size(), 100u);
            operation.apply(network);
            EXPECT_EQ(Difference(before, AcyclicLanguage(network)), "")
                << operation.name << ", seed " << seed;
        }
}

TEST(NetworkLanguage, CyclicNetworksKeepEveryBestScoreUpToEightLabels) {
    for (auto const& operation : kOperations) {
        if (operation.acyclicOnly)
            continue;
        for (unsigned int seed = 1; seed <= 6; ++seed) {
            LogNet network;
            RandomNetwork(network, seed, 5, 40, 0.01, 40);
            const Language before = CBoundedLanguage(network, 8).language();
            ASSERT_GT(before.size(), 100u);
            operation.apply(network);
            EXPECT_EQ(Difference(before, CBoundedLanguage(network, 8).language()), "")
                << operation.name << ", seed " << seed;
        }
    }
    LogNet cyclic;
    RandomNetwork(cyclic, 1, 5, 40, 0.01, 40);
    EXPECT_FALSE(cyclic.sort());
}

// Joined apart, the language is the union of both; connected, every sequence of the first
// followed by every sequence of the second, scores added.
TEST(NetworkLanguage, JoinGivesTheUnionOrTheConcatenation) {
    constexpr unsigned int kMax = 8;
    for (bool connect : {false, true})
        for (unsigned int seed = 1; seed <= 3; ++seed) {
            LogNet first;
            LogNet second;
            RandomNetwork(first, seed, 3, 30, 0.03, seed == 1 ? 0 : 10);
            RandomNetwork(second, 100 + seed, 3, 30, 0.03, seed == 3 ? 0 : 10);
            const Language a = CBoundedLanguage(first, kMax).language();
            const Language b = CBoundedLanguage(second, kMax).language();
            Language expected;
            if (connect) {
                for (auto const& [head, headScore] : a)
                    for (auto const& [tail, tailScore] : b)
                        if (Length(head) + Length(tail) <= kMax)
                            Keep(expected, head | (tail << (3 * Length(head))), headScore + tailScore);
            } else {
                expected = a;
                for (auto const& [sequence, score] : b)
                    Keep(expected, sequence, score);
            }
            first.join(second, connect, 0);
            EXPECT_EQ(Difference(expected, CBoundedLanguage(first, kMax).language()), "")
                << (connect ? "connected" : "apart") << ", seed " << seed;
        }
}

}  // namespace
