#pragma once
// An entry of the lexicon search's best-first queue: a graph node, its priority, its own copy of
// the alignment column and the words of the partial phrase that led to it.
#include <cstdint>
#include <vector>

class WNode;

class PQNode {
public:
    PQNode(WNode* node, float score, float const* column, int32_t length, int16_t start);
    ~PQNode();
    PQNode(PQNode const&) = delete;
    PQNode& operator=(PQNode const&) = delete;

    WNode* node;
    float score;
    float* column = nullptr;  // owned; null when the length given was 0 or less
    int32_t length = 0;
    int16_t start;
    std::vector<char const*> words;  // the dictionary's word texts, not owned
};
