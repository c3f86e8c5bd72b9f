#pragma once
// For the tests: context rules that name every HMM after its context, and phone networks
// stated in one line, so that a context or state network can be read off as text.
#include <functional>
#include <sstream>
#include <string>

#include "models/ncnrules.h"
#include "networks/ndict_test_util.h"
#include "networks/nnetwork_test_util.h"
#include "networks/nsymbolnetwork.h"

// Phones are numbered from 1 in the HMM names, 0 meaning no context: the HMM of "a-b+c" over the
// phones "a b c" is 123, of "b+c" 23, of "a-b" 120 and of "b" 20, unless the naming merges them.
using HmmNaming = std::function<unsigned int(unsigned int left, unsigned int centre, unsigned int right)>;

inline unsigned int ByContext(unsigned int left, unsigned int centre, unsigned int right) {
    return 100 * left + 10 * centre + right;
}

struct ContextRules {
    NTokenMap phones;
    NContextRules rules;

    ContextRules(std::string const& names, HmmNaming const& name, NExpansionType expansion = TRIPHONE) {
        BuildPhones(phones, names);
        rules.setPhoneSet(&phones);
        const unsigned short n = static_cast<unsigned short>(phones.size());
        for (unsigned short c = 0; c < n; ++c) {
            rules.addMonophone(c, name(0, c + 1, 0));
            for (unsigned short o = 0; o < n; ++o) {
                rules.addLeftBiphone(o, c, name(o + 1, c + 1, 0));
                rules.addRightBiphone(c, o, name(0, c + 1, o + 1));
                for (unsigned short r = 0; r < n; ++r)
                    rules.addTriphone(o, c, r, name(o + 1, c + 1, r + 1));
            }
        }
        rules.setDefaultExpansion(expansion);
    }
};

// `phones` names the node contents in order (by phone name), then the arcs as AddArcs takes them.
inline NSymbolNetwork& BuildPhoneNetwork(NSymbolNetwork& network, std::string const& phones,
                                         std::string const& arcs) {
    std::istringstream names(phones);
    std::string name;
    while (names >> name)
        network.addNode(static_cast<unsigned short>((*network.symbolMapP())[NString(name.c_str())]));
    AddArcs(network, arcs);
    return network;
}
