/*
 * Provides the basic part of the state network: construction, emptying, the fixed-point scale,
 * table lookups and printing. A lookup takes a result id from a node's marker, or an arc index for
 * LM scores, and answers kNone, 0 or the default text when its table is too short. The scale has
 * to be set before scale() is called, since checkScale() throws until setScale() has run.
 */
#include "networks/nstatenetwork.h"

#include <ostream>

#include "base/nerror.h"

namespace {

template <class T>
void PrintTable(std::ostream& os, char const* title, NAutoArray<T> const& table) {
    os << title << "start NArray:" << std::endl;
    for (unsigned int i = 0; i < table.size(); ++i)
        os << table[i] << std::endl;
    os << "end NArray:" << std::endl;
}

// kNone can be passed as an index too: 0xFFFFFFFF is never below an unsigned table size, so a node
// without a result gives kNone back.
unsigned int Entry(NAutoArray<unsigned int> const& table, unsigned int const& i) {
    return i < table.size() ? table[i] : NStateNetwork::kNone;
}

}  // namespace

NStateNetwork::NStateNetwork() : NStateNetwork(0u, 0u) {}

NStateNetwork::NStateNetwork(unsigned int const& numNodes, unsigned int const& numArcs)
    : Compact(numNodes, numArcs),
      m_bStateResults(false),
      m_fScale(0.0f),
      m_fInverseScale(0.0f),
      m_bScaleSet(false) {}

void NStateNetwork::reset() {
    resetPaths();
    m_wordIds.resize(0, 0);
    m_pronIds.resize(0, 0);
    m_phoneIds.resize(0, 0);
    m_lmScores.resize(0, 0);
    m_resultStrings.reset();
}

void NStateNetwork::setScale(float const& scale) {
    m_fScale = scale;
    m_fInverseScale = 1.0f / scale;
    m_bScaleSet = true;
}

void NStateNetwork::checkScale() const {
    if (!m_bScaleSet)
        Error::chuck("NFLogProbNetwork::checkScale() - scale not set");
}

float NStateNetwork::scale() const {
    checkScale();
    return m_fScale;
}

unsigned int NStateNetwork::wordResult(unsigned int const& i) const {
    return Entry(m_wordIds, i);
}

unsigned int NStateNetwork::pronResult(unsigned int const& i) const {
    return Entry(m_pronIds, i);
}

unsigned int NStateNetwork::phoneResult(unsigned int const& i) const {
    return Entry(m_phoneIds, i);
}

int NStateNetwork::lmScore(unsigned int const& arc) const {
    return arc < m_lmScores.size() ? m_lmScores[arc] : 0;
}

NString NStateNetwork::stringResult(unsigned int const& i) const {
    return i < m_resultStrings.size() ? m_resultStrings[i] : m_defaultResultString;
}

unsigned int NStateNetwork::gmmIdResult(unsigned int const& i) const {
    // Without state results the ids index the tables and name no node, so kNone is returned before
    // the range check; with them, id 3 in a four-node network gives node 3's gmm and id 4 throws.
    if (!m_bStateResults)
        return kNone;
    if (i >= numNodes())
        Error::chuck("NCompactNetwork::nodeCheck: node %d invalid (must be 1 - %d and ok)",
                     static_cast<int>(i), static_cast<int>(numNodes()));
    return node(i).content.gmm;
}

std::ostream& operator<<(std::ostream& os, NStateNetwork const& network) {
    os << static_cast<NStateNetwork::Compact const&>(network);
    os << "String Result:\n" << network.resultStrings();
    PrintTable(os, "Word Result:\n", network.wordIds());
    PrintTable(os, "Pron Result:\n", network.pronIds());
    PrintTable(os, "Phone Result:\n", network.phoneIds());
    PrintTable(os, "LM Scores:\n", network.lmScores());
    return os;
}
