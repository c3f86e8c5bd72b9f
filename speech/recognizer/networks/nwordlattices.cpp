/*
 * Lays a word's pronunciations side by side between two null nodes, then turns each word's network
 * into a named lattice for the grammar array.
 */
#include "networks/nwordlattices.h"

void WordPronNetwork(NPronDict const& dict, unsigned int const& word, NSymbolNetwork& network) {
    network.reset();
    // Unweighted pronunciations: the scale only has to be set for the encoder.
    network.setScale(1.0f);
    const unsigned int start = network.addNode(NSymbolNetwork::kNullSymbol);
    const unsigned int end = network.addNode(NSymbolNetwork::kNullSymbol);
    for (auto* p = dict[word].pron().firstElement(); p != nullptr; p = p->m_pNext) {
        const unsigned int first = network.insertSequence(p->m_tValue, 0);
        // A pronunciation without phones becomes a direct arc, so the word can be passed without a
        // symbol.
        if (first == NSymbolNetwork::kNone) {
            network.addArc(start, end, 0);
            continue;
        }
        network.addArc(start, first, 0);
        // The chain's nodes are numbered consecutively: three phones from node 2 end at 2 + 3 - 1
        // = 4.
        network.addArc(first + p->m_tValue.numPhones() - 1, end, 0);
    }
}

void AppendWordLattices(NPronDict const& dict, NGrammarArray& array) {
    // One network serves all words, since WordPronNetwork() resets it first.
    NSymbolNetwork network(dict.phoneSet());
    for (unsigned int w = 0; w < dict.size(); ++w) {
        WordPronNetwork(dict, w, network);
        NSearchLattice lattice(network);
        lattice.name() = dict[w].orth();
        array.pushback(lattice);
    }
}
