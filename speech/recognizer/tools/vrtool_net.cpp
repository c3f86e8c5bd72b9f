// vrtool net: reads a log-probability network with text node contents, applies one reduction
// or reordering and writes the result, without gaps in the node numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "networks/nflogprobnetwork.h"
#include "tools/vrtool_commands.h"

namespace {

// Node contents are the "W=" fields; an empty word marks a null node.
class CTextLogNetwork : public NFLogProbNetwork<NString> {
public:
    NString nodeToLine(NString const& word) const override { return NString("W=") + word; }
    NString parseLineForNode(NString const& line) const override {
        NLinkedList<NString> fields = NetworkLineFields(line);
        for (auto* p = fields.firstElement(); p != nullptr; p = p->m_pNext)
            if (p->m_tValue.startswith(NString("W=")))
                return p->m_tValue.tail(2);
        return NString();
    }
};

bool Known(char const* operation) {
    for (char const* name : {"copy", "nullexp", "min", "compact", "sort", "reverse"})
        if (std::strcmp(operation, name) == 0)
            return true;
    return false;
}

// Every write compacts, so "copy" and "compact" only read and write.
void Apply(char const* operation, CTextLogNetwork& network) {
    if (std::strcmp(operation, "nullexp") == 0)
        network.expandNulls(NString(), EXACT, true, false);
    else if (std::strcmp(operation, "min") == 0)
        network.minimize(EXACT);
    else if (std::strcmp(operation, "reverse") == 0)
        network.reverse();
    else if (std::strcmp(operation, "sort") == 0) {
        if (!network.sort())
            Error::chuck("NNetwork::sortNodes - the network has a cycle");
    }
}

}  // namespace

int VrtoolNet(int argc, char** argv) {
    if ((argc != 3 && argc != 5) || !Known(argv[0]))
        return VrtoolCommandUsage("net");
    float scale = 1000.0f;
    int next = 1;
    if (argc == 5) {
        char* pEnd = nullptr;
        scale = std::strtof(argv[2], &pEnd);
        if (std::strcmp(argv[1], "--scale") != 0 || *pEnd != '\0' || !(scale > 0.0f))
            return VrtoolCommandUsage("net");
        next = 3;
    }
    CTextLogNetwork network;
    network.setScale(scale);
    network.read(NString(argv[next]));
    Apply(argv[0], network);
    network.compact();
    network.write(NString(argv[next + 1]));
    return 0;
}
