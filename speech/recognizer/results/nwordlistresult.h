#pragma once
// NWordListResult: one hypothesis of an N-best list, its words in time order with their end times
// and pronunciation variants, and its acoustic (with duration) and LM scores in fixed point;
// NNBestHypothesisList: the hypotheses, best first.
#include <cstdint>

#include "base/nlinkedlist.h"
#include "networks/nhtkcontent.h"

struct NWordListResult {
    NLinkedList<NHTKNodeContent> words;
    int32_t acoustic = 0;
    int32_t lm = 0;
};

using NNBestHypothesisList = NLinkedList<NWordListResult>;
