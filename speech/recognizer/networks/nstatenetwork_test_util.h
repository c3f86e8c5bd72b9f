#pragma once
// For the tests: small forward state networks given as the contents of the states 2, 3, ... and
// the arcs, laid out as a builder lays them out (every node's arcs before the next node). The end
// node 0 has no arcs in a forward network.
#include <string>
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

// What a search relies on when it walks a loaded network: empty when all holds, else the first
// broken rule. Only the node and arc arrays' own slots are read.
inline std::string BrokenWalkRule(NStateNetwork const& network, unsigned int const& numGmms,
                                  unsigned int const& numWords, unsigned int const& numPhones) {
    const unsigned int n = network.numNodes();
    if (n < 2 || network.startNode() >= n || network.endNode() >= n)
        return "start or end node outside the network";
    if (network.node(0).firstArc != 0 || network.node(n).firstArc != network.numArcs())
        return "arc runs do not cover the arcs";
    for (unsigned int i = 0; i < n; ++i) {
        if (network.node(i + 1).firstArc < network.node(i).firstArc)
            return "arc runs out of order";
        if (i >= 2 && network.node(i).content.gmm >= numGmms)
            return "mixture outside the models";
        for (unsigned int a = network.node(i).firstArc; a < network.node(i + 1).firstArc; ++a)
            if (network.arc(a).to >= n)
                return "arc outside the network";
    }
    for (unsigned int r = 0; r < network.wordIds().size(); ++r)
        if (network.wordResult(r) != NStateNetwork::kNone && network.wordResult(r) >= numWords)
            return "word outside the dictionary";
    for (unsigned int r = 0; r < network.phoneIds().size(); ++r)
        if (network.phoneResult(r) != NStateNetwork::kNone && network.phoneResult(r) >= numPhones)
            return "phone outside the phone set";
    for (unsigned int r = 0; r < network.resultStrings().size(); ++r)
        network.stringResult(r);
    if (network.lmScores().size() != 0 && network.lmScores().size() != network.numArcs())
        return "LM scores do not match the arcs";
    return "";
}
