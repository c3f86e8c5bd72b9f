// The keyword search over small trees given through callbacks, with the distances of every node
// set by the test frame by frame.
#include "keyword/kws_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "keyword/kws_test_models.h"

namespace {

constexpr uint32_t Z = 100;

// A tree as the callbacks see it; `word` is the word a node ends, -1 inside a word.
struct STree {
    uint32_t initial = 0;
    std::vector<uint32_t> next;
    std::vector<uint32_t> sibling;
    std::vector<int32_t> word;
    bool IsStart(uint32_t n) const {
        for (uint32_t s = initial; s != Z; s = sibling[s])
            if (s == n)
                return true;
        return false;
    }
};

STree s_tree;
std::vector<uint32_t> s_scores;  // distance of every node in the current frame
bool s_skip = false;
bool s_ready = true;

KWS_SearchParam Param(uint32_t penalty, uint32_t capacity) {
    KWS_SearchParam p{};
    p.keywordCount = 1;
    p.resultCapacity = capacity;
    p.nodeMapSize = static_cast<uint32_t>(s_tree.next.size());
    p.tokenCapacity = p.nodeMapSize;
    p.initialNode = s_tree.initial;
    p.nullNode = Z;
    p.wordTransitionPenalty = penalty;
    p.isSkipFrame = [](int32_t) { return s_skip ? 1 : 0; };
    p.isFeatureReady = [](int32_t) { return s_ready ? 1 : 0; };
    p.acousticScore = [](uint32_t n, int32_t) { return s_scores[n]; };
    p.isStartNode = [](uint32_t n) { return s_tree.IsStart(n) ? 1 : 0; };
    p.isEndNode = [](uint32_t n) { return s_tree.word[n] >= 0 ? 1 : 0; };
    p.nextNode = [](uint32_t n) { return s_tree.word[n] >= 0 ? s_tree.initial : s_tree.next[n]; };
    p.siblingNode = [](uint32_t n) { return s_tree.sibling[n]; };
    p.wordIndex = [](uint32_t n) { return s_tree.word[n]; };
    p.functions = KWS_TestFunctions();
    return p;
}

// Two one-node words: node 0 ends word 0, node 1 ends word 1; both start nodes.
STree TwoOneNodeWords() {
    STree t;
    t.next = {Z, Z};
    t.sibling = {1, Z};
    t.word = {0, 1};
    return t;
}

struct SEnd {
    uint32_t word;
    int32_t start;
    int32_t score;
    bool operator==(const SEnd& o) const { return word == o.word && start == o.start && score == o.score; }
};

std::vector<SEnd> Step(int32_t frame, std::vector<uint32_t> scores) {
    s_scores = std::move(scores);
    EXPECT_EQ(KWS_SCH_SearchOneFrame(frame), 0u);
    std::vector<SEnd> ends;
    for (int32_t i = 0; i < KWS_SCH_GetResultN(); ++i) {
        SEnd e{};
        e.word = KWS_SCH_GetResult(i, &e.start, &e.score);
        ends.push_back(e);
    }
    return ends;
}

class KwsSearch : public testing::Test {
protected:
    void SetUp() override {
        s_skip = false;
        s_ready = true;
    }
    void TearDown() override { KWS_SCH_Close(); }
    void Open(const STree& tree, uint32_t penalty, uint32_t capacity) {
        s_tree = tree;
        const KWS_SearchParam p = Param(penalty, capacity);
        ASSERT_EQ(KWS_SCH_Open(&p), 0u);
    }
};

TEST_F(KwsSearch, TheFirstStepListsTheStartNodesWordEnds) {
    Open(TwoOneNodeWords(), 10, 2);
    EXPECT_EQ(KWS_SCH_GetTokenN(), 2u);
    EXPECT_EQ(Step(5, {7, 3}), (std::vector<SEnd>{{1, 0, 3}, {0, 0, 7}}));
    EXPECT_EQ(KWS_SCH_GetStatus(), 2);
}

TEST_F(KwsSearch, EqualWordEndsKeepTheirOrderAndTheCapacityCuts) {
    Open(TwoOneNodeWords(), 10, 1);
    EXPECT_EQ(Step(1, {4, 4}), (std::vector<SEnd>{{0, 0, 4}}));
    KWS_SCH_Close();
    Open(TwoOneNodeWords(), 10, 2);
    EXPECT_EQ(Step(1, {4, 4}), (std::vector<SEnd>{{0, 0, 4}, {1, 0, 4}}));
}

TEST_F(KwsSearch, AWordEndEnteringAnOccupiedStartNodePaysThePenalty) {
    // Frame 1: node 0 costs 100, node 1 costs 0. Node 1's end reaches the initial node 0, which
    // holds its own token (100): with the penalty the path wins or not; a win starts the word at
    // frame 1. Frame 2 costs nothing, so its word ends show the normalised scores.
    struct Case {
        uint32_t penalty;
        std::vector<SEnd> ends;
    };
    const Case cases[] = {
        {10, {{1, 0, 0}, {0, 1, 10}}},   {0, {{0, 1, 0}, {1, 0, 0}}},     {99, {{1, 0, 0}, {0, 1, 99}}},
        {100, {{1, 0, 0}, {0, 0, 100}}}, {200, {{1, 0, 0}, {0, 0, 100}}},
    };
    for (const Case& c : cases) {
        Open(TwoOneNodeWords(), c.penalty, 2);
        Step(1, {100, 0});
        EXPECT_EQ(Step(2, {0, 0}), c.ends) << c.penalty;
        KWS_SCH_Close();
    }
}

TEST_F(KwsSearch, AWordEndReachingAnEmptyStartNodeGivesItsScoreFree) {
    // Node 1 is pruned in frame 1 (its distance is beyond the threshold); in frame 2 node 0's
    // word end creates its token, without the penalty and with node 0's start frame.
    Open(TwoOneNodeWords(), 50, 2);
    Step(1, {10, 0xFFFFFFF0u});
    EXPECT_EQ(KWS_SCH_GetTokenN(), 2u);
    Step(2, {0, 0xFFFFFFF0u});
    const std::vector<SEnd> ends = Step(3, {0, 0});
    EXPECT_EQ(ends, (std::vector<SEnd>{{0, 0, 0}, {1, 0, 0}}));
}

TEST_F(KwsSearch, TokensWalkTheirWordsAndTheLowestScoreIsZero) {
    // Word 0: nodes 0, 1, 2; filler word 1: node 3. Frames that fit the word's nodes in turn
    // bring its end to the front with the frame it started.
    STree t;
    t.initial = 0;
    t.next = {1, 2, Z, Z};
    t.sibling = {3, Z, Z, Z};
    t.word = {-1, -1, 0, 1};
    Open(t, 5, 1);
    const uint32_t big = 1000;
    EXPECT_EQ(Step(5, {big, big, big, 10}), (std::vector<SEnd>{{1, 0, 10}}));
    EXPECT_EQ(Step(6, {0, big, big, 10}), (std::vector<SEnd>{{1, 0, 10}}));
    // Scores are relative to the best token: the filler trails the word's path by 15.
    EXPECT_EQ(Step(7, {big, 0, big, 10}), (std::vector<SEnd>{{1, 0, 15}}));
    // Node 0 was entered from the filler's end in frame 5, and the word's path is the best.
    EXPECT_EQ(Step(8, {big, big, 0, 10}), (std::vector<SEnd>{{0, 5, 0}}));
    // The word's end reached the filler's node before the filler's own token did: the filler
    // took the path free, with the word's start frame.
    EXPECT_EQ(Step(9, {big, big, big, 0}), (std::vector<SEnd>{{1, 5, 0}}));
}

TEST_F(KwsSearch, SkippedAndUnreadyFramesChangeNothing) {
    Open(TwoOneNodeWords(), 10, 2);
    s_skip = true;
    EXPECT_EQ(KWS_SCH_SearchOneFrame(1), 2u);
    s_skip = false;
    s_ready = false;
    EXPECT_EQ(KWS_SCH_SearchOneFrame(1), KWS_FEATURE_NOT_READY);
    s_ready = true;
    EXPECT_EQ(KWS_SCH_GetResultN(), 0);
    EXPECT_EQ(KWS_SCH_GetStatus(), 1);
    EXPECT_EQ(Step(2, {1, 2}), (std::vector<SEnd>{{0, 0, 1}, {1, 0, 2}}));
}

TEST_F(KwsSearch, ResetPutsTheStartTokensBack) {
    Open(TwoOneNodeWords(), 10, 2);
    Step(1, {100, 0});
    EXPECT_EQ(KWS_SCH_Reset(), 0u);
    EXPECT_EQ(KWS_SCH_GetStatus(), 1);
    EXPECT_EQ(KWS_SCH_GetResultN(), 0);
    EXPECT_EQ(Step(7, {1, 2}), (std::vector<SEnd>{{0, 0, 1}, {1, 0, 2}}));
}

TEST_F(KwsSearch, PenaltyCanBeReadAndChanged) {
    Open(TwoOneNodeWords(), 10, 2);
    EXPECT_EQ(KWS_SCH_GetWordTransitionPenalty(), 10);
    EXPECT_EQ(KWS_SCH_SetWordTransitionPenalty(200), 0u);
    EXPECT_EQ(KWS_SCH_GetWordTransitionPenalty(), 200);
    Step(1, {100, 0});
    EXPECT_EQ(Step(2, {0, 0})[1], (SEnd{0, 0, 100}));
}

TEST_F(KwsSearch, BadOpensAndQueriesAreRefused) {
    s_tree = TwoOneNodeWords();
    KWS_SearchParam p = Param(0, 1);
    p.wordIndex = nullptr;
    EXPECT_EQ(KWS_SCH_Open(&p), KWS_BAD_ARGUMENT);
    KWS_SCH_Close();
    p = Param(0, 1);
    p.functions.fill = nullptr;
    EXPECT_EQ(KWS_SCH_Open(&p), KWS_MISSING_FUNCTION);
    KWS_SCH_Close();
    EXPECT_EQ(KWS_SCH_Open(nullptr), KWS_BAD_ARGUMENT);
    KWS_SCH_Close();
    // A start chain through node 0 again, or out of the map.
    for (uint32_t bad : {0u, 7u}) {
        s_tree.sibling = {1, bad};
        p = Param(0, 1);
        EXPECT_EQ(KWS_SCH_Open(&p), KWS_MISSING_FUNCTION) << bad;
        EXPECT_EQ(KWS_SCH_GetStatus(), 0);
        KWS_SCH_Close();
    }
    EXPECT_EQ(KWS_SCH_SearchOneFrame(1), KWS_NOT_OPEN);
    EXPECT_EQ(KWS_SCH_GetResultN(), -1);
    EXPECT_EQ(KWS_SCH_GetResult(0, nullptr, nullptr), 65535u);
}

TEST_F(KwsSearch, ASecondOpenAndAMissingResultAreRefused) {
    Open(TwoOneNodeWords(), 0, 1);
    const KWS_SearchParam p = Param(0, 1);
    EXPECT_EQ(KWS_SCH_Open(&p), KWS_ALREADY_OPEN);
    Step(1, {1, 2});
    EXPECT_EQ(KWS_SCH_GetResult(1, nullptr, nullptr), 65535u);
    EXPECT_EQ(KWS_SCH_GetErrorCode() & KWS_BAD_ARGUMENT, KWS_BAD_ARGUMENT);
}

TEST_F(KwsSearch, ANodeOutsideTheMapFailsTheStepInsteadOfWritingThere) {
    STree t = TwoOneNodeWords();
    t.word = {-1, 1};
    t.next = {5, Z};
    Open(t, 0, 1);
    s_scores = {0, 0};
    EXPECT_EQ(KWS_SCH_SearchOneFrame(1), KWS_NOT_OPEN);
    EXPECT_GE(KWS_SCH_GetErrorCode(), KWS_FAILED);
    EXPECT_EQ(KWS_SCH_SearchOneFrame(2), KWS_NOT_OPEN);
}

}  // namespace
