/*
 * Gives each queue entry a private copy of the alignment column, made on construction and freed on
 * destruction.
 */
#include "search/pqnode.h"

#include <algorithm>

PQNode::PQNode(WNode* node_, float score_, float const* column_, int32_t length_, int16_t start_)
    : node(node_), score(score_), start(start_) {
    if (length_ <= 0)
        return;
    column = new float[length_];
    std::copy(column_, column_ + length_, column);
    length = length_;
}

PQNode::~PQNode() {
    delete[] column;
}
