#pragma once
// NStringNetwork: a log-probability network whose nodes carry text: a word, the empty text of a
// null node, or a word with recognition results after a results prefix. Grammars are held in
// this form before they become word, phone and state networks.
#include "base/narray.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "networks/nflogprobnetwork.h"

class NStringNetwork : public NFLogProbNetwork<NString> {
public:
    enum BracketType { kGroup = 0, kOption = 1, kTopLevel = 2 };
    struct NBracketIndexPair {
        unsigned int openIndex;
        unsigned int closeIndex;
        BracketType bracketType;
    };

    NStringNetwork() {}
    NStringNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs)
        : NFLogProbNetwork<NString>(maxNodes, maxArcs) {}

    // Adds the grammar of `tokens` (node 0 its start and node 1 its end in a fresh network);
    // false, with nothing added, when the tokens are no grammar.
    bool loadRegex(NLinkedList<NString> const& tokens, bool const& weighted);
    // Puts a copy of `replacement` in place of every live node holding `name`.
    void substitute(NString const& name, NStringNetwork const& replacement);

    // The "#SNET v1.0" file: the node contents once each in a string block, the arcs and the
    // scale. `unused` does not enter the file; the scale written is the network's own.
    void writeBinary(NString const& fileName, float const& unused) const;
    void readBinary(NString const& fileName);

    NString nodeToLine(NString const& content) const override { return NString("W=") + content; }
    NString parseLineForNode(NString const& line) const override;
};
