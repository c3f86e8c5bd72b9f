#pragma once
// For the tests: small networks built from text and described as text, so that a table of
// cases can state a whole network in one line.
#include <sstream>
#include <string>

#include "networks/nnetwork.h"

// Live nodes as "index:content", then live arcs as "index:from>to=content", each list in index
// order, dead slots skipped.
template <class N, class A>
std::string Describe(NNetwork<N, A> const& network) {
    std::ostringstream text;
    text << "nodes";
    for (unsigned int i = 0; i < network.numNodes(); ++i)
        if (network.node(i).ok)
            text << ' ' << i << ':' << network.node(i).content;
    text << " arcs";
    for (unsigned int a = 0; a < network.numArcs(); ++a) {
        auto const& arc = network.arc(a);
        if (arc.ok)
            text << ' ' << a << ':' << arc.from << '>' << arc.to << '=' << arc.content;
    }
    return text.str();
}

inline std::string List(NLinkedList<unsigned int> const& list) {
    std::string text;
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        text += (text.empty() ? "" : " ") + std::to_string(p->m_tValue);
    return text;
}

// Arcs given as "from>to=content" separated by blanks.
template <class N>
void AddArcs(NNetwork<N, int>& network, std::string const& arcs) {
    std::istringstream in(arcs);
    std::string item;
    while (in >> item) {
        unsigned int from = 0, to = 0;
        int content = 0;
        char gt = 0, eq = 0;
        std::istringstream one(item);
        one >> from >> gt >> to >> eq >> content;
        network.addArc(from, to, content);
    }
}

// `nodes` node contents, then arcs as AddArcs takes them.
inline NNetwork<unsigned int, int>& Build(NNetwork<unsigned int, int>& network, unsigned int nodes,
                                          std::string const& arcs) {
    for (unsigned int i = 0; i < nodes; ++i)
        network.addNode(10 + i);
    AddArcs(network, arcs);
    return network;
}
