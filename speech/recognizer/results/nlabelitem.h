#pragma once
// NLabelItem: one segment of a decoder result, the frames it spans, what it is and the scores
// it earned; NSegmentation: a result's segments of one kind in time order.
#include <cstdint>

#include "base/nlinkedlist.h"

struct NLabelItem {
    uint32_t start = 0;
    uint32_t length = 0;
    // A word label, a phone index or a mixture id, by segmentation.
    uint32_t label = 0;
    // The word's pronunciation number, 0 where there is none.
    uint32_t pron = 0;
    // Without per-frame scores: the path's whole score over the segment.
    int32_t acoustic = 0;
    int32_t duration = 0;
    int32_t lm = 0;
};

using NSegmentation = NLinkedList<NLabelItem>;
