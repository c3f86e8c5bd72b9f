#pragma once
// What the dictionary tests share: a phone map, files in a scratch folder and the phone strings
// that a lattice accepts.
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "networks/nsearchlattice.h"
#include "networks/nsymbolnetwork.h"
#include "search/symbolmap.h"
#include "testing/temp_folder.h"

namespace dictionary_test {

// The last symbol stands for "no phone", as in the phone maps the dictionary is given.
inline void FillPhones(SymbolMap& map) {
    const char* const phones[] = {"r", "iy", "d", "eh", "a", "g", "u", "k", "e", "i", "t",
                                  "s", "M",  "h", "N",  "K", "n", "o", "b", "x", "-"};
    IDX_TYPE index = 0;
    for (const char* phone : phones)
        map.InsertSym(phone, index++);
}

inline std::string WriteFile(test_support::CTempFolder const& folder, std::string const& name,
                             std::string const& text) {
    const std::string path = folder.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Every start-to-end path of the lattice as its phones joined by blanks; a symbol that the map
// does not hold is written as its number.
inline std::set<std::string> Paths(NSearchLattice const& lattice, SymbolMap const& map) {
    NSymbolNetwork network(nullptr);
    network.setScale(2048.0f);
    lattice.setNetwork(network);
    std::set<std::string> paths;
    std::function<void(unsigned int, std::string)> walk = [&](unsigned int node, std::string text) {
        const unsigned short symbol = network.node(node).content;
        if (symbol != NSymbolNetwork::kNullSymbol) {
            const char* name = map.Idx2Sym(static_cast<IDX_TYPE>(symbol));
            text +=
                (text.empty() ? "" : " ") + (name != nullptr ? std::string(name) : std::to_string(symbol));
        }
        if (network.outArcs(node).size() == 0)
            paths.insert(text);
        for (auto* p = network.outArcs(node).firstElement(); p != nullptr; p = p->m_pNext)
            walk(network.arc(p->m_tValue).to, text);
    };
    const NLinkedList<unsigned int> starts = network.startNodes();
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
        walk(s->m_tValue, "");
    return paths;
}

}  // namespace dictionary_test
