#pragma once
// For the recogniser's benches: a loop of three-state words over `mixtures` table mixtures, each
// word's last state marked with the word's number, every word end back to every word start
// through one shared junction state; and random table scores for it.
#include <random>
#include <vector>

#include "networks/nstatenetwork_test_util.h"

inline void WordLoop(NStateNetwork& network, unsigned int const& states, unsigned int const& mixtures) {
    const unsigned int words = (states - 1) / 3;
    std::mt19937 random(7);
    std::vector<NStateNetNode> nodes{State(0)};
    std::vector<StateArc> arcs{{1, 2, 0}, {2, 2, -300}};
    for (unsigned int w = 0; w < words; ++w) {
        const unsigned int first = 3 + 3 * w;
        for (unsigned int s = 0; s < 3; ++s) {
            nodes.push_back(s == 2 ? State(random() % mixtures, w) : State(random() % mixtures));
            arcs.push_back({first + s, first + s, -700});
            arcs.push_back({first + s, s == 2 ? 2u : first + s + 1, -700});
        }
        arcs.push_back({2, first, -2000});
    }
    arcs.push_back({2, 0, 0});
    LayOut(network, nodes, arcs);
}

// scores[t][m] for `frames` frames, drawn from one seed, well below zero.
inline std::vector<std::vector<int>> RandomScores(unsigned int const& frames, unsigned int const& mixtures) {
    std::mt19937 random(11);
    std::vector<std::vector<int>> table(frames, std::vector<int>(mixtures));
    for (auto& row : table)
        for (int& score : row)
            score = -static_cast<int>(random() % 200000) - 40000;
    return table;
}
