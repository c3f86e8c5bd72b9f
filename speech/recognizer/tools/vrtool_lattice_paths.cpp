/*
 * Lists the paths with a stack of its own instead of recursion; each pending entry carries its
 * node and the text gathered before it. Visited nodes aren't remembered, so the network must have
 * no cycle that node 0 can reach.
 */
#include "tools/vrtool_lattice_paths.h"

#include "networks/nsymbolnetwork.h"

std::vector<std::string> VrtoolLatticePaths(NSymbolNetwork const& network, VrtoolSymbolName const& name) {
    struct Walk {
        unsigned int node;
        std::string text;
    };
    std::vector<std::string> paths;
    if (network.numNodes() == 0)
        return paths;
    std::vector<Walk> pending{{0, std::string()}};
    while (!pending.empty()) {
        Walk walk = pending.back();
        pending.pop_back();
        const std::string symbol = name(network.node(walk.node).content);
        if (!symbol.empty())
            walk.text += (walk.text.empty() ? "" : " ") + symbol;
        NLinkedList<unsigned int> const& leaving = network.outArcs(walk.node);
        if (leaving.size() == 0)
            paths.push_back(walk.text);
        std::vector<unsigned int> next;
        for (auto* p = leaving.firstElement(); p != nullptr; p = p->m_pNext)
            next.push_back(network.arc(p->m_tValue).to);
        // Pushed backwards because the last entry is popped first: arcs to 1 and 2 are pushed as
        // 2, 1 and walked as 1, 2.
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            pending.push_back({*it, walk.text});
    }
    return paths;
}
