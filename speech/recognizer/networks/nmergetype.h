#pragma once
// How a merge treats two parallel arcs, and which arcs a split copies. Two spellings of each
// name are in use among the network classes; both mean the same value.

enum MergeType {
    MULTIPATH = 0,  // both paths count
    VITERBI = 1,    // keep the better-scoring arc (log-probability networks only)
    BESTPATH = VITERBI,
    EXACT = 2,       // at most one arc between two nodes
    DOUBLELINK = 3,  // parallel arcs stay as they are
};

enum SplitMode {
    BOTH = 0,     // copy in-arcs and out-arcs
    INPUTS = 1,   // copy in-arcs only
    OUTPUTS = 2,  // copy out-arcs only
    BOTHSIDES = BOTH,
    INPUTSIDE = INPUTS,
    OUTPUTSIDE = OUTPUTS,
};
