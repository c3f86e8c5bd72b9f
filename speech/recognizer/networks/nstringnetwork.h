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

    // Result placement. Results are the tokens after the first `resultsPrefix` in a content;
    // a content that begins with the prefix is a result node.
    void separateNodeContent(NArray<NArray<NString> >& tokens, bool const& byCharacter,
                             NString const& separator, bool const& reversed) const;
    void coaleseNodeContent(NArray<NString>& results, NArray<NArray<NString> > const& tokens,
                            bool const& reversed, NString const& joiner) const;
    // Moves the tokens that every node feeding the same successors ends with to the front of
    // those successors' tokens, as far as they go. Tokens on nodes that no start node reaches
    // are refused: around a cycle of such nodes they would move without end.
    void getLongestSuffices(NArray<NString>& results, bool const& byCharacter, NString const& separator,
                            bool const& reversed, NString const& joiner) const;
    void pushbackResults(NString const& resultsPrefix, bool const& byCharacter, NString const& separator,
                         NString const& joiner, bool const& forward);
    // Folds every result node into its successors or predecessors and removes it.
    void expandContentNulls(NString const& resultsPrefix, bool const& keepEnds);

    NString nodeToLine(NString const& content) const override { return NString("W=") + content; }
    NString parseLineForNode(NString const& line) const override;
};
