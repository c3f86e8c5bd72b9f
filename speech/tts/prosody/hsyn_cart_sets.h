// Set membership of the tree nodes: a value either is one of the node's listed values or takes
// the node's otherwise branch.
#pragma once

#include <initializer_list>

// A closed range of values, for nodes that name runs.
struct Span {
    int first, last;
};

inline bool In(int value, std::initializer_list<int> set) {
    for (const int v : set)
        if (v == value)
            return true;
    return false;
}

inline bool In(int value, std::initializer_list<int> set, std::initializer_list<Span> spans) {
    for (const Span& s : spans)
        if (value >= s.first && value <= s.last)
            return true;
    return In(value, set);
}
