#pragma once
// For the tests: small forward state networks given as the contents of the states 2, 3, ... and
// the arcs, laid out as a builder lays them out (every node's arcs before the next node). The end
// node 0 has no arcs in a forward network.
#include <tuple>
#include <vector>

#include "networks/nstatenetwork.h"

using StateArc = std::tuple<unsigned int, unsigned int, int>;

inline void LayOut(NStateNetwork& network, std::vector<NStateNetNode> const& states,
                   std::vector<StateArc> const& arcs) {
    network.reset();
    for (unsigned int n = 1; n < 2 + states.size(); ++n) {
        if (n >= 2)
            network.appendNode(states[n - 2]);
        for (StateArc const& a : arcs)
            if (std::get<0>(a) == n)
                network.appendArc(std::get<1>(a), std::get<2>(a));
    }
}

// A state of mixture g, with a result marker when r is given.
inline NStateNetNode State(unsigned int const& g, unsigned int const& r = NStateNetNode::kNoResult) {
    return NStateNetNode{g, r};
}
