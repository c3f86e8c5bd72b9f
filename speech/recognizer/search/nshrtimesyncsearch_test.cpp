// The beam search on small networks with table scores: the plain Viterbi's best path and score,
// ties, shared and skipped history records, the beam, partial tracebacks, lattices, completion
// vectors, the score cache, history kinds, the index limit and the misuse errors.
#include "search/nshrtimesyncsearch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "base/nerror_test_util.h"
#include "networks/nstatenetwork_test_util.h"
#include "search/nsearch_test_util.h"

namespace {

// The table models give every test the same frames {0}, {1}, ...: no frame may be answered from
// the scores another test's models left in the process-wide store.
class TimeSyncSearch : public ::testing::Test {
protected:
    void SetUp() override { NFrameScoreStore::destroy(); }
};

using Table = std::vector<std::vector<int>>;
// About 537 million, far above any difference the small table scores can add up to, so a beam this
// wide drops no theory that a path can reach.
constexpr int kWide = 1 << 29;

// Copies the best path oldest record first, the order in which the traceback appends. The root is
// not on it, so a search that recorded no word gives an empty vector.
std::vector<NHistoryRecord> Path(NSHRTimeSyncSearch const& search) {
    std::vector<NHistoryRecord> records;
    for (auto* e = search.bestPath().firstElement(); e != nullptr; e = e->m_pNext)
        records.push_back(e->m_tValue);
    return records;
}

// Runs every frame of the table; `between` runs after each frame.
void Decode(NSHRTimeSyncSearch& search, TableModels const& models,
            std::function<void(unsigned int)> const& between = nullptr) {
    search.start();
    const NCompletionVector none;
    for (unsigned int t = 0; t < models.frames(); ++t) {
        // The empty vector with margin 0 leaves the pruning to the beam alone; only the completion
        // test passes filled vectors.
        search.processFrame(TableModels::Frame(t), none, 0);
        if (between)
            between(t);
    }
    search.stop();
}

// Two words between start and end: word 7 (states 2, 3, marker on 3) or word 9 (state 4, marker),
// each state looping; either word may follow the other once.
void TwoWords(NStateNetwork& network) {
    // State 0 is the end and 1 the start, so the listed nodes become states 2, 3 and 4. An arc
    // reads from, to, score. The only arc between the words is 3 to 4, at -3, and starting
    // directly in word 9 costs -5.
    LayOut(network, {State(0), State(1, 7), State(2, 9)},
           {{1, 2, 0},
            {1, 4, -5},
            {2, 2, -1},
            {2, 3, -2},
            {3, 3, -1},
            {3, 0, 0},
            {3, 4, -3},
            {4, 4, -1},
            {4, 0, 0}});
}

// Returns the search so that a test can configure and decode, or add lattice decoding, in one
// expression. The final false keeps the history records after stop(), and both history fields,
// frame and score, are recorded so that Path() can be compared in full.
NSHRTimeSyncSearch* Configured(NSHRTimeSyncSearch& search, TableModels const& models,
                               NStateNetwork const& network, int const& margin) {
    search.configure(&models, &network, margin, 0, 4, false);
    search.configureHistories(true, true);
    return &search;
}

TEST_F(TimeSyncSearch, WideBeamFindsThePlainViterbiPathOfRandomNetworks) {
    // A fixed seed makes every run build the same 40 networks. The generator relies on unsigned
    // wrap-around, and it hands out the upper bits because the low bits of such a generator repeat
    // after short periods.
    unsigned int seed = 12345;
    auto next = [&](unsigned int range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (unsigned int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const unsigned int states = 2 + next(8);
        const unsigned int mixtures = 1 + next(4);
        std::vector<NStateNetNode> nodes;
        // About a third of the states carry no marker and so write no record. The others get a
        // marker of their own, s + 100, so a wrong path shows in the comparison even when its
        // score is right.
        for (unsigned int s = 0; s < states; ++s)
            nodes.push_back(next(3) == 0 ? State(next(mixtures)) : State(next(mixtures), s + 100));
        std::vector<StateArc> arcs;
        // No arc leaves the end (s starts at 1), none enters the start (t is never 1), and the
        // start does not lead straight to the end. Each remaining pair gets an arc one time in
        // three, so some networks never reach their end.
        for (unsigned int s = 1; s < states + 2; ++s)
            for (unsigned int t = 0; t < states + 2; ++t)
                if (t != 1 && (s != 1 || t != 0) && next(3) == 0)
                    arcs.push_back({s, t, -static_cast<int>(next(4))});
        NStateNetwork network;
        LayOut(network, nodes, arcs);
        // From 1 to 12 frames with scores of 0 to -5. Such a small range makes equal path scores
        // frequent, so the comparison also covers how ties are broken.
        Table table(1 + next(12), std::vector<int>(mixtures));
        for (auto& row : table)
            for (int& v : row)
                v = -static_cast<int>(next(6));
        const TableModels models(table);
        const ViterbiResult expected = PlainViterbi(network, table);
        NSHRTimeSyncSearch search;
        Decode(*Configured(search, models, network, kWide), models);
        EXPECT_EQ(Describe(Path(search)), Describe(expected.records));
        // An end that was never reached leaves the score at 0, not at log zero.
        EXPECT_EQ(search.score(), expected.reached ? expected.score : 0);
    }
}

// A described record reads marker, frame, score. The frame is the number of frames used up when
// the word ends: word 7 covers frame indices 0 to 3 and therefore shows 4.
TEST_F(TimeSyncSearch, RecordsTheWordsOfTheBestPathWithTheirEndsAndScores) {
    NStateNetwork network;
    TwoWords(network);
    // Mixture 0 fits frames 0-1, 1 frames 2-3, 2 frames 4-5: word 7 then word 9.
    const Table table{{0, -9, -9}, {0, -9, -9}, {-9, 0, -9}, {-9, 0, -9}, {-9, -9, 0}, {-9, -9, 0}};
    const TableModels models(table);
    NSHRTimeSyncSearch search;
    Decode(*Configured(search, models, network, kWide), models);
    // 7 left after frame 3 (score 0 -1 -2 -1 = -4), then -3 -1 and the end arc.
    EXPECT_EQ(Describe(Path(search)), "[7 4 -4][9 6 -8]");
    EXPECT_EQ(search.score(), -8);
}

TEST_F(TimeSyncSearch, EqualScoresGoToTheLowerSourceStateThenTheEarlierArc) {
    // States 2 and 3 (markers 5, 6) both reach 4 with the same score: 2 wins. State 4's two arcs to
    // the end are equal: the end's predecessor is 4 either way and no extra record appears.
    NStateNetwork network;
    // The arc to state 3 is listed before the arc to state 2, so choosing marker 5 shows that the
    // number of the source state decides the tie and not the order of the arcs.
    LayOut(network, {State(0, 5), State(0, 6), State(0, 8)},
           {{1, 3, 0}, {1, 2, 0}, {2, 4, 0}, {3, 4, 0}, {4, 0, 0}, {4, 0, 0}});
    const TableModels models(Table{{0}, {0}});
    NSHRTimeSyncSearch search;
    Decode(*Configured(search, models, network, kWide), models);
    EXPECT_EQ(Describe(Path(search)), "[5 1 0][8 2 0]");
}

TEST_F(TimeSyncSearch, TheoriesLeavingOneMarkedStateShareOneRecordAndSelfLoopsWriteNone) {
    // State 2 (marker 4) loops and leads to 3 and 4, which both end.
    NStateNetwork network;
    LayOut(network, {State(0, 4), State(1), State(1)},
           {{1, 2, 0}, {2, 2, 0}, {2, 3, 0}, {2, 4, -1}, {3, 0, 0}, {4, 0, 0}});
    const TableModels models(Table{{0, -9}, {0, -9}, {0, -9}});
    NSHRTimeSyncSearch search;
    Configured(search, models, network, kWide);
    // Counted after each frame while the search still runs, so nothing that stop() does to the
    // list enters the numbers. After frame 0 there is only the root; theories first leave state 2
    // in frame 1.
    std::vector<unsigned int> inUse;
    Decode(search, models, [&](unsigned int) { inUse.push_back(search.historyList().entries()); });
    // The root, then one record per frame for the theories leaving 2 (the self-loop writes none).
    EXPECT_EQ(inUse, (std::vector<unsigned int>{1, 2, 3}));
}

TEST_F(TimeSyncSearch, ATheoryExactlyAtThePruneLevelIsDropped) {
    // Two single-state words: 2 scores 0, 3 scores -10 in frame 0; then both 0. With a margin of 10
    // state 3 sits exactly at the level and dies, with 11 it survives and wins through its arc.
    NStateNetwork network;
    // State 2 pays -50 for its loop, so it wins only when state 3 is gone. With margin 10 the
    // level after frame 0 is 0 - 10 = -10, which is state 3's own score. With margin 11 it is -11,
    // and state 3 finishes at -10 against -50.
    LayOut(network, {State(0, 1), State(1, 2)},
           {{1, 2, 0}, {1, 3, 0}, {2, 2, -50}, {3, 3, 0}, {2, 0, 0}, {3, 0, 0}});
    const TableModels models(Table{{0, -10}, {0, 0}});
    for (auto const& [margin, path] : {std::make_pair(10, "[1 2 -50]"), std::make_pair(11, "[2 2 -10]")}) {
        SCOPED_TRACE(margin);
        NSHRTimeSyncSearch search;
        Decode(*Configured(search, models, network, margin), models);
        EXPECT_EQ(Describe(Path(search)), path);
    }
}

TEST_F(TimeSyncSearch, EmptyInputsAndUnreachedEndsGiveAnEmptyPathAndScoreZero) {
    // State 2 of this network only loops and has no arc to the end, so its theory stays alive but
    // no path finishes.
    NStateNetwork dead;
    LayOut(dead, {State(0, 3)}, {{1, 2, 0}, {2, 2, 0}});
    // Only start and end exist, two states in all, and the one arc joins them without passing a
    // state that could take a frame.
    NStateNetwork tiny;
    LayOut(tiny, {}, {{1, 0, 0}});
    struct Case {
        char const* name;
        NStateNetwork const* network;
        unsigned int frames;
        int pruneLevel;
    } const cases[] = {
        {"no frame", &dead, 0, 0}, {"end never reached", &dead, 3, 0}, {"under three states", &tiny, 2, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const TableModels models(Table(c.frames, std::vector<int>{-1}));
        NSHRTimeSyncSearch search;
        search.configure(&models, c.network, 100, 0, 4, false);
        // Without lattice decoding multiPath() would throw. With it, a recognition with no frames
        // or no final history returns its empty lattice.
        search.enableLatticeDecoding(2);
        Decode(search, models);
        EXPECT_EQ(search.bestPath().size(), 0u);
        EXPECT_EQ(search.score(), 0);
        EXPECT_EQ(search.multiPath(10).numNodes(), 0u);
    }
    // Under three states every frame scores as log zero.
    const TableModels models(Table{{-1}});
    NSHRTimeSyncSearch search;
    search.configure(&models, &tiny, 100, 0, 4, false);
    search.start();
    search.processFrame(TableModels::Frame(0), NCompletionVector(), 0);
    // With no theory to score, the best score is kLogZero itself, and the level is still the best
    // minus the margin of 100.
    EXPECT_EQ(search.getPruneLevel(), NSHRTimeSyncSearch::kLogZero - 100);
}

// A long utterance of word 7 (states 2, 3) and word 9 (state 4) repeated: 7 9 7 9 ...
Table Alternating(unsigned int const& words, unsigned int const& length) {
    Table table;
    for (unsigned int w = 0; w < words; ++w)
        for (unsigned int f = 0; f < length; ++f) {
            // Even words are 7, half of their frames fitting state 2 and the rest state 3; odd
            // words are 9. With length 6 that is three frames of mixture 0, three of mixture 1,
            // then six of mixture 2.
            if (w % 2 == 0)
                table.push_back(f < length / 2 ? std::vector<int>{0, -9, -9} : std::vector<int>{-9, 0, -9});
            else
                table.push_back({-9, -9, 0});
        }
    return table;
}

// Unlike the network of TwoWords, this one has an arc from 4 back to 2, so the words can alternate
// for as long as there are frames. Both word ends, 3 and 4, may finish the path.
void Loop(NStateNetwork& network) {
    LayOut(network, {State(0), State(1, 7), State(2, 9)},
           {{1, 2, 0},
            {2, 2, -1},
            {2, 3, -1},
            {3, 3, -1},
            {3, 4, -1},
            {3, 0, 0},
            {4, 4, -1},
            {4, 2, -1},
            {4, 0, 0}});
}

// The margin of 40 is what lets old records settle. A wrong mixture costs 9 a frame, so a theory
// that is off for five frames trails by about 45 and is dropped, after which the remaining
// theories share their older history.
TEST_F(TimeSyncSearch, PartialTracebacksGiveGrowingPrefixesOfTheFinalPathAndReleaseRecords) {
    NStateNetwork network;
    Loop(network);
    const Table table = Alternating(8, 6);
    const TableModels models(table);
    NSHRTimeSyncSearch reference;
    Decode(*Configured(reference, models, network, 40), models);
    const std::vector<NHistoryRecord> final = Path(reference);
    ASSERT_EQ(final.size(), 8u);

    NSHRTimeSyncSearch search;
    Configured(search, models, network, 40);
    std::vector<size_t> prefixes;
    unsigned int largest = 0;
    search.start();
    // Before the first frame the call is allowed, since the search is running, but it has nothing
    // to output and returns false.
    EXPECT_FALSE(search.partialTraceback());
    for (unsigned int t = 0; t < models.frames(); ++t) {
        search.processFrame(TableModels::Frame(t), NCompletionVector(), 0);
        // True means that at least one record was moved onto the best path by this call, so each
        // entry in prefixes stands for a step forward.
        if (search.partialTraceback()) {
            const std::vector<NHistoryRecord> now = Path(search);
            // Has to be an ASSERT: the next check forms final.begin() + now.size(), which must not
            // go past the end.
            ASSERT_LE(now.size(), final.size());
            EXPECT_EQ(Describe(now),
                      Describe(std::vector<NHistoryRecord>(final.begin(), final.begin() + now.size())));
            prefixes.push_back(now.size());
        }
        // Taken after the traceback of the frame, so it measures what stays in use once
        // unreachable records have been given back.
        largest = std::max(largest, search.historyList().entries());
    }
    search.stop();
    // stop() appends only what the partial tracebacks had not yet output; a record output twice or
    // lost would show here.
    EXPECT_EQ(Describe(Path(search)), Describe(final));
    EXPECT_EQ(search.score(), reference.score());
    // Guards against a search that passes the prefix checks only because it never outputs anything
    // before stop().
    EXPECT_GE(prefixes.size(), 3u);
    EXPECT_TRUE(std::is_sorted(prefixes.begin(), prefixes.end()));
    // Released as it goes: far fewer records than frames.
    EXPECT_LT(largest, 12u);
}

TEST_F(TimeSyncSearch, LatticeSearchBuildsAWordEndLatticeAroundTheBestPath) {
    NStateNetwork network;
    TwoWords(network);
    // Frames 3 and 4 let the word boundary shift at little cost. Word 7 ending after 4 frames
    // scores -8, after 3 frames -9 and after 5 frames -10, so all three lie within the margin of
    // 20 used below.
    const Table table{{0, -9, -9}, {0, -9, -9}, {-9, 0, -9}, {-9, 0, -1}, {-9, -2, 0}, {-9, -9, 0}};
    const TableModels models(table);
    NSHRTimeSyncSearch plain;
    Decode(*Configured(plain, models, network, kWide), models);
    NSHRTimeSyncSearch search;
    Configured(search, models, network, kWide)->enableLatticeDecoding(3);
    Decode(search, models);
    // The same words at the same frames and the same final score as the plain search.
    EXPECT_EQ(Describe(Path(search)), Describe(Path(plain)));
    EXPECT_EQ(search.score(), plain.score());
    NFLogProbNetwork<NHistoryRecord> const& lattice = search.multiPath(20);
    const unsigned int nodes = lattice.numNodes();
    EXPECT_GE(nodes, 4u);
    // multiPath() works backwards and adds the end record first, so node 0 is the end: it has no
    // marker state and its frame is the number of frames decoded, 6.
    EXPECT_EQ(lattice.node(0).content.state, NHistoryRecord::kNoState);
    EXPECT_EQ(lattice.node(0).content.frame, 6u);
    bool word7 = false, word9 = false;
    for (unsigned int n = 0; n < nodes; ++n) {
        word7 |= lattice.node(n).content.state == 7;
        word9 |= lattice.node(n).content.state == 9;
    }
    EXPECT_TRUE(word7 && word9);
    // Every node except the end is added together with an arc that leaves it, so fewer arcs would
    // mean a node without a connection.
    EXPECT_GE(lattice.numArcs(), nodes - 1);
    // A second call returns the same lattice.
    EXPECT_EQ(search.multiPath(20).numNodes(), nodes);
    // A narrow margin keeps only the best path: the end, two words and the root.
    NSHRTimeSyncSearch narrow;
    Configured(narrow, models, network, kWide)->enableLatticeDecoding(3);
    Decode(narrow, models);
    // With margin 0 the threshold is the final score itself, so only paths as good as the best can
    // add nodes.
    EXPECT_LE(narrow.multiPath(0).numNodes(), nodes);
    // Records released at stop: a lattice search keeps them until its lattice is built.
    NSHRTimeSyncSearch released;
    released.configure(&models, &network, kWide, 0, 4, true);
    released.enableLatticeDecoding(3);
    Decode(released, models);
    // stop() must not release the records yet although the search was configured to, because
    // multiPath() still has to walk them.
    EXPECT_GT(released.historyList().size(), 0u);
    EXPECT_EQ(released.multiPath(20).numNodes(), nodes);
    EXPECT_EQ(released.historyList().size(), 0u);
    // The lattice holds its own node contents and is returned as soon as it has nodes, so it can
    // be read again after the records are gone.
    EXPECT_EQ(released.multiPath(20).numNodes(), nodes);
}

TEST_F(TimeSyncSearch, CompletionVectorsPackRunsAndPruneOtherPasses) {
    NStateNetwork network;
    std::vector<NHistoryRecord> none;
    // The 40003 nodes become states 2 to 40004, which makes 40005 states with start and end. The
    // only arc from the start leads to 40003, so after one frame that state alone is active, with
    // 40003 inactive states before it and one behind.
    std::vector<NStateNetNode> states(40003, State(0));
    states[40002] = State(0, 1);
    LayOut(network, states, {{1, 40003, 0}, {40003, 0, 0}});
    const TableModels models(Table{{-3}});
    NSHRTimeSyncSearch search;
    search.configure(&models, &network, 100, 0, 4, false);
    search.start();
    search.processFrame(TableModels::Frame(0), NCompletionVector(), 0);
    NCompletionVector vector;
    search.getCurrentTheoryScores(vector);
    // 40003 inactive states (0 to 40002), the active one, the last state inactive; shrunk to the
    // entries used.
    ASSERT_EQ(vector.size(), 4u);
    EXPECT_EQ(vector[0], 0xFFFFu);
    // The run of 40003 does not fit 15 bits: the entry before took 32767 states, and 7236 remain
    // for this one.
    EXPECT_EQ(vector[1], 0x8000u | (40003u - 32767u));
    // Distances are relative to the best theory, so the only active state gives 0 although its
    // score is -3.
    EXPECT_EQ(vector[2], 0u);
    EXPECT_EQ(vector[3], 0x8001u);
    EXPECT_EQ(vector.stateCount, 40005u);
    EXPECT_EQ(vector.shift, 0u);  // 100 + 20 * 1024 fits 15 bits
    search.stop();

    // Bad vectors are refused by the frame that gets them.
    NStateNetwork small;
    // States 2 and 3 both loop at no cost and score alike, so any difference between them below
    // comes from the completion vector.
    LayOut(small, {State(0), State(0)}, {{1, 2, 0}, {1, 3, 0}, {2, 2, 0}, {3, 3, 0}});
    // The first vector covers 4 states but claims 5, so it fails before it is decoded. The next
    // covers 1 + 1 = 2. The third is full after 2 + 1 + 1 states and its last entry would be the
    // fifth. The last has one run of 5.
    struct Case {
        char const* name;
        std::vector<unsigned short> entries;
        unsigned int stateCount;
        char const* message;
    } const cases[] = {
        {"wrong state count", {0x8004}, 5, "(5 vs 4)"},
        {"too few", {0x8001, 0}, 4, "(2 vs 4)"},
        {"too many", {0x8002, 0, 0, 0}, 4, "(5 vs 4)"},
        {"run past the end", {0x8005}, 4, "(5 vs 4)"},
    };
    const TableModels two(Table{{0}, {0}, {0}});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        NSHRTimeSyncSearch pass;
        pass.configure(&two, &small, 100, 0, 4, false);
        pass.start();
        // The first frame goes without a vector, so theories already exist when the bad one
        // arrives and the error can only come from the second frame.
        pass.processFrame(TableModels::Frame(0), NCompletionVector(), 0);
        NCompletionVector bad;
        bad.resize(static_cast<unsigned int>(c.entries.size()));
        for (unsigned int i = 0; i < bad.size(); ++i)
            bad[i] = c.entries[i];
        bad.stateCount = c.stateCount;
        const std::string thrown = ThrownText([&] { pass.processFrame(TableModels::Frame(1), bad, 0); });
        EXPECT_NE(
            thrown.find("NSHRTimeSyncSearch::pruneUsingCompletionScores() - completion score vector not the "
                        "same size as the current theory vector " +
                        std::string(c.message)),
            std::string::npos)
            << thrown;
    }
    // State 3's estimate is 8 below state 2's: a margin of 8 keeps it, 7 drops it.
    for (auto const& [margin, survivors] : {std::make_pair(8, 2u), std::make_pair(7, 1u)}) {
        SCOPED_TRACE(margin);
        NSHRTimeSyncSearch pass;
        pass.configure(&two, &small, 100, 0, 4, false);
        pass.start();
        pass.processFrame(TableModels::Frame(0), NCompletionVector(), 0);
        NCompletionVector estimate;
        estimate.resize(3);
        // A run of two covers end and start, then come distance 0 for state 2 and 8 for state 3.
        // The sums are 0 and -8: with margin 8, -8 is not below -8 and stays, with margin 7 it is
        // below -7 and goes.
        estimate[0] = 0x8002;
        estimate[1] = 0;
        estimate[2] = 8;
        estimate.stateCount = 4;
        pass.processFrame(TableModels::Frame(1), estimate, margin);
        NCompletionVector after;
        pass.getCurrentTheoryScores(after);
        // The vector holds exactly the entries covering the states, so another pass takes it.
        unsigned int active = 0;
        // Reads the entries as the pruning does: a run covers as many states as its low 15 bits
        // say, a plain entry covers one and stands for an active theory.
        for (unsigned int i = 0, covered = 0; i < after.size() && covered < after.stateCount; ++i) {
            const bool run = (after[i] & 0x8000u) != 0;
            covered += run ? after[i] & 0x7FFFu : 1u;
            active += run ? 0u : 1u;
        }
        EXPECT_EQ(active, survivors);
        // A vector with missing or spare entries would be refused here, so a call that throws
        // nothing shows that writer and reader agree on the format.
        NSHRTimeSyncSearch other;
        other.configure(&two, &small, 100, 0, 4, false);
        other.start();
        other.processFrame(TableModels::Frame(0), NCompletionVector(), 0);
        EXPECT_EQ(ThrownText([&] { other.processFrame(TableModels::Frame(1), after, 100); }),
                  "<nothing thrown>");
    }
}

TEST_F(TimeSyncSearch, CachingAFrameScoresEveryMixtureOnce) {
    NStateNetwork network;
    TwoWords(network);
    const TableModels models(Table{{1, 2, 3, 4, 5}});
    NSHRTimeSyncSearch search;
    search.configure(&models, &network, 100, 0, 4, false);
    // Works without start(). The network uses mixtures 0 to 2 only, yet all five of the models are
    // scored, so the cache does not depend on which states are active.
    search.calculateFrameForCaching(TableModels::Frame(0));
    EXPECT_EQ(models.calls(), 5u);
    for (unsigned int m = 0; m < 5; ++m)
        EXPECT_EQ(search.scoreCache()->score(m), static_cast<int>(m) + 1);
    // Reading the five scores must not call the models again, so the count is still 5.
    EXPECT_EQ(models.calls(), 5u);
}

TEST_F(TimeSyncSearch, HistoryKindsAreChosenOnlyWhileTheListHasNoSlots) {
    NStateNetwork network;
    TwoWords(network);
    const Table table{{0, -9, -9}, {-9, 0, -9}, {-9, -9, 0}};
    const TableModels models(table);
    // A field that is not recorded reads as 0. With both on, word 7 ends after 2 frames at 0 - 2 =
    // -2, and word 9 after 3 frames at -2 - 3 = -5.
    struct Case {
        bool frames, scores;
        char const* path;
    } const cases[] = {{false, false, "[7 0 0][9 0 0]"},
                       {true, false, "[7 2 0][9 3 0]"},
                       {false, true, "[7 0 -2][9 0 -5]"},
                       {true, true, "[7 2 -2][9 3 -5]"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        NSHRTimeSyncSearch search;
        search.configure(&models, &network, kWide, 0, 4, true);
        search.configureHistories(c.frames, c.scores);
        Decode(search, models);
        EXPECT_EQ(Describe(Path(search)), c.path);
        // Released at stop: the kind may change again.
        search.configureHistories(!c.frames, c.scores);
    }
    // This search keeps its records after stop(), so the list still has slots, and even asking for
    // the kinds it already has is refused.
    NSHRTimeSyncSearch kept;
    kept.configure(&models, &network, kWide, 0, 4, false);
    kept.configureHistories(false, false);
    Decode(kept, models);
    EXPECT_EQ(ThrownText([&] { kept.configureHistories(false, false); }),
              "NHistoryFreeList::configure() - cannot reconfigure non-empty list");
}

TEST_F(TimeSyncSearch, ARecognitionThatRunsOutOfRecordIndicesStopsWithAnError) {
    NStateNetwork network;
    Loop(network);
    // 48 frames under the wide beam: competing theories stay alive and hold on to their records,
    // so six indices cannot last to the end.
    const TableModels models(Alternating(12, 4));
    for (unsigned int lattice : {0u, 2u}) {
        SCOPED_TRACE(lattice);
        NSHRTimeSyncSearch search;
        Configured(search, models, network, kWide)->enableLatticeDecoding(lattice);
        search.limitIndices(6);
        std::string thrown = "<nothing thrown>";
        search.start();
        // Ends at the first error, because a further processFrame() would fail with the message
        // for a search that is not running and hide the one tested.
        for (unsigned int t = 0; t < models.frames() && thrown == "<nothing thrown>"; ++t)
            thrown = ThrownText([&] { search.processFrame(TableModels::Frame(t), NCompletionVector(), 0); });
        EXPECT_NE(thrown.find("all 6 record indices in use; recognition stopped"), std::string::npos)
            << thrown;
        // The error itself ends the recognition, so the caller can start again without calling
        // stop() first.
        EXPECT_FALSE(search.running());
        EXPECT_LE(search.historyList().size(), 6u);
        // A fresh start works again.
        search.start();
        EXPECT_TRUE(search.running());
    }
}

TEST_F(TimeSyncSearch, MisuseIsRefusedWithTheMethodInTheMessage) {
    NStateNetwork network;
    TwoWords(network);
    const TableModels models(Table{{0, 0, 0}});
    // Two values per frame against models of dimension 1, for the mismatch case below.
    NArray<float> wide(2);
    struct Case {
        char const* message;
        std::function<void(NSHRTimeSyncSearch&)> misuse;
    } const cases[] = {
        {"NSHRTimeSyncSearch::start() - object not configured", [](NSHRTimeSyncSearch& s) { s.start(); }},
        {"NSHRTimeSyncSearch::start() - recognition already running",
         [&](NSHRTimeSyncSearch& s) {
             s.configure(&models, &network, 10, 0, 4, false);
             s.start();
             s.start();
         }},
        {"NSHRTimeSyncSearch::processFrame() - recognition not running",
         [&](NSHRTimeSyncSearch& s) {
             s.configure(&models, &network, 10, 0, 4, false);
             s.processFrame(TableModels::Frame(0), NCompletionVector(), 0);
         }},
        {"NSHRTimeSyncSearch::processFrame() - dimensions do not match (modeldim=1, featuredim=2)",
         [&](NSHRTimeSyncSearch& s) {
             s.configure(&models, &network, 10, 0, 4, false);
             s.start();
             s.processFrame(wide, NCompletionVector(), 0);
         }},
        {"NSHRTimeSyncSearch::stop() - recognition not running",
         [&](NSHRTimeSyncSearch& s) {
             s.configure(&models, &network, 10, 0, 4, false);
             s.stop();
         }},
        {"NSHRTimeSyncSearch::partialTracebackFromSHR() - recognition not running",
         [&](NSHRTimeSyncSearch& s) {
             // partialTraceback() passes the call on to partialTracebackFromSHR(), which is why
             // the message names that method.
             s.configure(&models, &network, 10, 0, 4, false);
             s.partialTraceback();
         }},
        {"NSHRTimeSyncSearch::multiPath() - recognition not complete",
         [&](NSHRTimeSyncSearch& s) {
             s.configure(&models, &network, 10, 0, 4, false);
             s.enableLatticeDecoding(2);
             // Lattice decoding is on here, so the missing recognition is the only thing left to
             // refuse.
             s.multiPath(10);
         }},
        {"NSHRTimeSyncSearch::multiPath() - lattice computation not done in forward path",
         [&](NSHRTimeSyncSearch& s) {
             s.configure(&models, &network, 10, 0, 4, false);
             // Stopping without a single frame still counts as complete, so the call gets past the
             // first check and fails because lattice decoding was not enabled.
             s.start();
             s.stop();
             s.multiPath(10);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        // A new search for each case, so that one left running or configured by the last misuse
        // cannot change the message.
        NSHRTimeSyncSearch search;
        EXPECT_EQ(ThrownText([&] { c.misuse(search); }), c.message);
    }
}

TEST_F(TimeSyncSearch, PruneLevelIsSetAndReadAbsolute) {
    NStateNetwork network;
    TwoWords(network);
    const TableModels models(Table{{-4, -6, -9}, {-4, -6, -9}});
    NSHRTimeSyncSearch search;
    search.configure(&models, &network, 10, 0, 4, false);
    search.start();
    // Before the first frame the best score is 0, so the level is simply minus the margin.
    EXPECT_EQ(search.getPruneLevel(), -10);
    search.processFrame(TableModels::Frame(0), NCompletionVector(), 0);
    search.processFrame(TableModels::Frame(1), NCompletionVector(), 0);
    // The best score is now -9: -4 in frame 0, then -1 for the loop and -4 in frame 1. A level of
    // -25 therefore lies 16 below it, and the getter must return the level as it was set, not that
    // distance.
    search.setPruneLevel(-25);
    EXPECT_EQ(search.getPruneLevel(), -25);
}

}  // namespace
