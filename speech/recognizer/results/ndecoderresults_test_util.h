#pragma once
// For the results tests: the words YES and NO over a small state network in which every state
// records itself, table models whose frame t scores 100 * (t + 1) + 10 * g for mixture g, and the
// frames {0}, {1}, ... that select those rows.
#include <vector>

#include "frontend/nfrmbuff.h"
#include "networks/ndict_test_util.h"
#include "networks/nstatenetwork_test_util.h"
#include "results/ndecoderresults.h"
#include "search/nsearch_test_util.h"

// The frame that selects row t of the table models.
inline NFrame TableFrame(unsigned int const& t) {
    NFrame frame;
    frame.resize(1);
    frame[0] = static_cast<float>(t);
    return frame;
}

// States: 2 = A (mixture 0, phone a), 3 = W (ends YES, pronunciation 1), 4 = B (mixture 1, phone
// b), 5 = X (ends NO, pronunciation 2); W and X take no frames. Arcs: A loops (-1) and goes to B
// (-3, of which -1 is LM), B loops (-2) and leaves for the end (-5).
struct CYesNoFixture {
    static constexpr unsigned int kNone = NStateNetwork::kNone;
    static constexpr unsigned int kFrames = 8;

    NTokenMap phones;
    NPronDict dictionary{&phones};
    NStateNetwork network;
    TableModels models{Table()};
    NFrameBuffer frames;

    CYesNoFixture() {
        BuildPhones(phones, "a b");
        BuildWords(dictionary, "YES=a|b;NO=b|a|b");
        LayOut(network, {State(0, 2), State(kNone, 3), State(1, 4), State(kNone, 5)},
               {{1, 2, 0}, {2, 2, -1}, {2, 4, -3}, {4, 4, -2}, {4, 0, -5}});
        network.setStateResults(true);
        const unsigned int words[] = {kNone, kNone, kNone, 0, kNone, 1};
        const unsigned int prons[] = {kNone, kNone, kNone, 1, kNone, 2};
        const unsigned int phoneOf[] = {kNone, kNone, 0, kNone, 1, kNone};
        for (unsigned int i = 0; i < 6; ++i) {
            network.wordIds()[i] = words[i];
            network.pronIds()[i] = prons[i];
            network.phoneIds()[i] = phoneOf[i];
        }
        // The arcs in layout order: 1>2, 2>2, 2>4, 4>4, 4>0; only 2>4 has an LM part.
        for (unsigned int a = 0; a < network.numArcs(); ++a)
            network.lmScores()[a] = a == 2 ? -1 : 0;
        for (unsigned int t = 0; t < kFrames; ++t)
            frames[t] = TableFrame(t);
    }
    static std::vector<std::vector<int>> Table() {
        std::vector<std::vector<int>> scores(kFrames, std::vector<int>(2));
        for (unsigned int t = 0; t < kFrames; ++t)
            for (unsigned int g = 0; g < 2; ++g)
                scores[t][g] = -(100 * static_cast<int>(t + 1) + 10 * static_cast<int>(g));
        return scores;
    }
    void configure(NDecoderResults& results) const {
        results.configure(&phones, &dictionary, &network, &models, &frames);
    }
    // A (2, 10, 3), W (3, 10, 3), B (4, 25, 5), X (5, 25, 5), cut to the first `count` records.
    static NLinkedList<NHistoryRecord> YesNo(unsigned int count = 4) {
        const NHistoryRecord records[] = {{2, 10, 3}, {3, 10, 3}, {4, 25, 5}, {5, 25, 5}};
        NLinkedList<NHistoryRecord> path;
        for (unsigned int i = 0; i < count && i < 4; ++i)
            path.append(records[i]);
        return path;
    }
};
