#pragma once
// TSWordNetwork: the word network of the N-best rescoring. Its nodes are words, empty null nodes
// or result markers (a content that begins with the caller's results prefix, the rest being a
// result text such as an N-best entry's number). Expanded through a grammar list and a symbol
// map it becomes a network of recognised symbols that the recognition network builder decodes
// and that `exactMatches` walks to find which entries a recognised symbol string spells.
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "networks/nstringnetwork.h"

class TSPattern;
class TSSymbolMap;

class TSWordNetwork : public NStringNetwork {
public:
    TSWordNetwork();
    // A set, weighted copy of the network's nodes, arcs and scale (not its header).
    explicit TSWordNetwork(NStringNetwork const& network);

    // Without a grammar list the scale is 1 and the network must be unweighted; with one, the
    // network takes the list's scale and is weighted.
    void fromRegex(NString const& regex, bool const& minimise, bool const& weighted,
                   TSPattern const* grammarList);
    // A "#SNET v1.0" file; with a grammar list its scale must agree with the list's.
    void fromFile(NString const& file, TSPattern const* grammarList);
    // Not owned: the map must outlive every expansion.
    void useSymbolMap(TSSymbolMap const& map);
    void setResultsOnNodes(bool const& on) { m_bResultsOnNodes = on; }

    // Every word replaced by its grammar-list lattice, every lattice symbol by the recognised
    // symbols the map allows for it; result markers stay in place.
    TSWordNetwork expandWordNetwork(TSPattern const& grammarList, bool const& minimise, bool const& sort,
                                    NString const& prefix) const;

    // The result texts of every complete path whose non-marker nodes spell `symbols` exactly,
    // each text once, in the order found.
    NLinkedList<NString> exactMatches(NString const& symbols, NString const& prefix,
                                      NString const& separator) const;
    bool exactMatch(NString const& symbols) const;
    // The matches one per line, each ended by a line feed.
    NString exactMatchesAsString(NString const& symbols, NString const& prefix,
                                 NString const& separator) const;

    // Moves the result markers onto the neighbouring word nodes, then compacts.
    void putResultsOnNodes(NString const& prefix, bool const& keepEnds);
    // The same on another network, ends not kept and not compacted.
    void putResultsOnNodesForNet(NStringNetwork& network, NString const& prefix) const;
    void substitute(NString const& name, TSWordNetwork const& replacement);

    // Empties the network and forgets the symbol map; the scale and the weighted flag stay.
    void reset() override;

    void write(NString const& file) const;
    void writeBinary(NString const& file, float const& scale) const;

    NStringNetwork const& netP() const;
    unsigned int numNodes() const;
    unsigned int numArcs() const;
    NString const& node(unsigned int const& i) const;
    // Arc i's score as a log probability.
    float arc(unsigned int const& i) const;
    unsigned int arcfrom(unsigned int const& i) const;
    unsigned int arcto(unsigned int const& i) const;
    bool nodeExists(unsigned int const& i) const;
    bool arcExists(unsigned int const& i) const;

    bool isSet() const { return m_bSet; }
    bool weighted() const { return m_bWeighted; }

private:
    void checkSet(char const* method) const;

    bool m_bSet;
    bool m_bResultsOnNodes;
    bool m_bWeighted;
    TSSymbolMap const* m_pSymbolMap;
};
