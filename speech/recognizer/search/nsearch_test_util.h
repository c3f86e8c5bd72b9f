/*
 * Gives a search and its reference one source of scores: TableModels hands the search the table
 * entry for a frame made by Frame(), and PlainViterbi reads the same kind of table directly. The
 * reference keeps a full grid of scores and back-pointers over frames and states, so it needs no
 * beam, score offset or history storage. Describe() turns a list of records into one string, so
 * that two lists can be compared and a mismatch read at a glance.
 */
#pragma once
// For the search tests: a model set whose mixture scores come from a table (frame t is the
// one-value vector {t}), and a plain Viterbi without pruning over a state network, whose best
// path is given as the records a search writes when every marked state it leaves is recorded.
#include <string>
#include <vector>

#include "models/ndistr.h"
#include "networks/nstatenetwork.h"
#include "search/nhistoryrecord.h"

class TableModels : public NDistribution {
public:
    // scores[t][m]: the score of mixture m in frame t.
    explicit TableModels(std::vector<std::vector<int>> const& scores) : m_scores(scores), m_nDim(1) {
        NArray<int> q(1), shifts(1);
        q[0] = 0;
        shifts[0] = 0;
        m_scales.initialize(16, 5, 10, q, shifts);
        // The first row sets the number of mixtures, so every later row must be at least as long.
        // An empty table gives zero mixtures.
        m_nMixtures = scores.empty() ? 0u : static_cast<unsigned>(scores[0].size());
    }
    unsigned size() const override { return m_nMixtures; }
    unsigned const& dimen() const override { return m_nDim; }
    void read(NString const&) override {}
    // The frame's value is the row index, so it must come through the conversion from float to
    // short unchanged, and the caller keeps it below frames().
    int score(unsigned const& mixture, NArray<short> const& frame) const override {
        ++m_nCalls;
        return m_scores[static_cast<size_t>(frame[0])][mixture];
    }
    // A stub, like the other overrides with a fixed result or an empty body: code that scored
    // through it would see 0 for each mixture, not the table's value.
    int scoreUsingCache(unsigned const&, NArray<bool> const&, NArray<int> const&) const override { return 0; }
    int componentScore(unsigned const&, NArray<short> const&) const override { return 0; }
    unsigned const& numComponents() const override { return m_nMixtures; }
    void setComponentMask(unsigned const&, NArray<bool>&) const override {}
    unsigned firstComponentId(unsigned const&) const override { return 0xFFFFFFFFu; }
    void posteriorWeightedMean(unsigned const&, NArray<float> const&, NArray<float>&) const override {}
    NGaussianMixtureModels const* baseGMM() const override { return nullptr; }
    NGaussian& getGaussian(unsigned const&, unsigned const&) override { return m_gaussian; }
    void setWeight(unsigned const&, unsigned const&, float const&) override {}
    NFixedPointScales const* fixedPointScalesP() const override { return &m_scales; }

    unsigned int frames() const { return static_cast<unsigned int>(m_scores.size()); }
    // Counts calls of score() alone, so a test can tell how often a cache in front of the models
    // really asked for a mixture.
    unsigned long long calls() const { return m_nCalls; }
    static NArray<float> Frame(unsigned int const& t) {
        NArray<float> frame(1);
        frame[0] = static_cast<float>(t);
        return frame;
    }

private:
    std::vector<std::vector<int>> m_scores;
    unsigned m_nDim;
    unsigned m_nMixtures;
    NFixedPointScales m_scales;
    NGaussian m_gaussian;
    mutable unsigned long long m_nCalls = 0;
};

struct ViterbiResult {
    bool reached = false;
    long long score = 0;
    std::vector<unsigned int> states;
    std::vector<NHistoryRecord> records;
};

// Every path from the start arcs through one emitting state per frame to the end node, scored
// with absolute 64-bit sums; ties go to the lower source state, then the earlier arc.
inline ViterbiResult PlainViterbi(NStateNetwork const& network, std::vector<std::vector<int>> const& scores) {
    ViterbiResult result;
    const unsigned int n = network.numNodes();
    const size_t frames = scores.size();
    // States 0 and 1 never take a frame here, so a network needs a third state to have any path;
    // reached then stays false.
    if (frames == 0 || n < 3)
        return result;
    // Marks a state no path has reached. It is tested for before anything is added, so it stays
    // exactly this value and equality is enough.
    const long long none = -(1LL << 62);
    std::vector<std::vector<long long>> delta(frames, std::vector<long long>(n, none));
    std::vector<std::vector<unsigned int>> from(frames, std::vector<unsigned int>(n, 0));
    const NArcRange starts = network.startArcs();
    for (unsigned int a = starts.first; a < starts.end; ++a) {
        const unsigned int t = network.arc(a).to;
        if (delta[0][t] == none || delta[0][t] < network.arc(a).content)
            delta[0][t] = network.arc(a).content;
    }
    auto addScores = [&](size_t f) {
        // Arcs may lead into states 0 and 1 in mid-input; wiping them here keeps a path from going
        // on through them.
        delta[f][0] = delta[f][1] = none;
        for (unsigned int s = 2; s < n; ++s)
            if (delta[f][s] != none)
                delta[f][s] += scores[f][network.node(s).content.gmm];
    };
    addScores(0);
    long long endScore = none;
    unsigned int endFrom = 0;
    // The last round, f == frames, takes no frame: it only follows arcs into the end node. With 3
    // frames, rounds 1 and 2 fill delta and round 3 finds endScore.
    for (size_t f = 1; f <= frames; ++f) {
        for (unsigned int s = 2; s < n; ++s) {
            if (delta[f - 1][s] == none)
                continue;
            const NArcRange range = network.outArcs(s);
            for (unsigned int a = range.first; a < range.end; ++a) {
                const unsigned int t = network.arc(a).to;
                const long long v = delta[f - 1][s] + network.arc(a).content;
                if (f == frames) {
                    if (t == network.endNode() && (endScore == none || endScore < v)) {
                        endScore = v;
                        endFrom = s;
                    }
                } else if (delta[f][t] == none || delta[f][t] < v) {
                    delta[f][t] = v;
                    from[f][t] = s;
                }
            }
        }
        if (f < frames)
            addScores(f);
    }
    if (endScore == none)
        return result;
    result.reached = true;
    result.score = endScore;
    result.states.assign(frames, 0);
    result.states[frames - 1] = endFrom;
    for (size_t f = frames - 1; f > 0; --f)
        result.states[f - 1] = from[f][result.states[f]];
    // A record holds the score of the state being left, without the arc out of it, and the number
    // of frames used so far. For states 2, 2, 3 with state 2 marked, the one record made here has
    // frame 2 and score delta[1][2].
    for (size_t f = 1; f < frames; ++f) {
        const unsigned int p = result.states[f - 1];
        const unsigned int marker = network.node(p).content.resultId;
        if (p != result.states[f] && marker != NStateNetNode::kNoResult)
            result.records.push_back(
                {marker, static_cast<int>(delta[f - 1][p]), static_cast<unsigned int>(f)});
    }
    // The closing record is written whether or not the state is marked, and its score includes the
    // arc into the end node.
    result.records.push_back({network.node(endFrom).content.resultId, static_cast<int>(endScore),
                              static_cast<unsigned int>(frames)});
    return result;
}

// Each record is written as state, frame, score: state 7 left after 3 frames with score -120 gives
// "[7 3 -120]".
inline std::string Describe(std::vector<NHistoryRecord> const& records) {
    std::string text;
    for (NHistoryRecord const& r : records)
        text += "[" + std::to_string(static_cast<int>(r.state)) + " " + std::to_string(r.frame) + " " +
                std::to_string(r.score) + "]";
    return text;
}
