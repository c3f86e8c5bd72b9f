#pragma once
// Diphones of phone strings and the greedy choice of recording lines that covers them.
#include <cstddef>
#include <string>
#include <vector>

#include "phone_rules.h"

// Diphone number (left letter x 128 + right letter) of every pair of neighbouring phones, the
// pause-to-pause pairs left out.
std::vector<int> Diphones(const std::string& letters);

struct Candidate {
    std::string text;
    std::vector<int> diphones;
};

// Indices of the candidates chosen, best first: each time the one whose diphones not yet
// covered weigh most (weight: how often the diphone occurs among all candidates; fewer
// diphones break ties), until none adds a diphone or `limit` are chosen. `covered` (indexed by
// diphone number) starts with the diphones already recorded and ends with those chosen too.
std::vector<size_t> ChooseLines(const std::vector<Candidate>& candidates, std::vector<bool>* covered,
                                size_t limit);

constexpr int kDiphoneNumbers = 128 * 128;
