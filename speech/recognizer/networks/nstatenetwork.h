#pragma once
// NStateNetwork: the network of HMM states the decoder searches, a compact network whose nodes
// carry a mixture index and a result marker, plus the tables that turn a marker into a word,
// pronunciation, phone or text, and the LM part of each arc's score. It is expanded from a
// context network or read from a state-network record, which every index and length of is
// checked on reading, so that a damaged file is refused instead of steering the search outside
// its arrays.
#include <iosfwd>

#include "base/nautoarray.h"
#include "base/nstrblk.h"
#include "base/nstring.h"
#include "networks/ncompactnetwork.h"
#include "networks/nstatenetnode.h"

class NFile;

class NStateNetwork : public NCompactNetwork<NStateNetNode, int> {
public:
    using Compact = NCompactNetwork<NStateNetNode, int>;
    static constexpr unsigned int kNone = 0xFFFFFFFFu;

    NStateNetwork();
    NStateNetwork(unsigned int const& numNodes, unsigned int const& numArcs);

    // Empties the network and its tables; the result mode, the scale and the default text stay.
    void reset() override;

    void setScale(float const& scale);
    void checkScale() const;
    float scale() const;
    bool scaleSet() const { return m_bScaleSet; }
    // True when result ids are node indices.
    bool stateResults() const { return m_bStateResults; }
    void setStateResults(bool const& on) { m_bStateResults = on; }

    unsigned int numWordResults() const { return m_wordIds.size(); }
    unsigned int wordResult(unsigned int const& i) const;
    unsigned int pronResult(unsigned int const& i) const;
    unsigned int phoneResult(unsigned int const& i) const;
    int lmScore(unsigned int const& arc) const;
    NString stringResult(unsigned int const& i) const;
    unsigned int gmmIdResult(unsigned int const& i) const;

    // The tables as the expansion fills them: one entry per result id (LM scores: per arc).
    NAutoArray<unsigned int>& wordIds() { return m_wordIds; }
    NAutoArray<unsigned int>& pronIds() { return m_pronIds; }
    NAutoArray<unsigned int>& phoneIds() { return m_phoneIds; }
    NAutoArray<int>& lmScores() { return m_lmScores; }
    NStringBlock& resultStrings() { return m_resultStrings; }
    NAutoArray<unsigned int> const& wordIds() const { return m_wordIds; }
    NAutoArray<unsigned int> const& pronIds() const { return m_pronIds; }
    NAutoArray<unsigned int> const& phoneIds() const { return m_phoneIds; }
    NAutoArray<int> const& lmScores() const { return m_lmScores; }
    NStringBlock const& resultStrings() const { return m_resultStrings; }

    // Reverses the arcs (LM scores follow them); with pushMarkers the result markers are then
    // moved to the last nodes of their stretches in the new direction.
    void reverse(bool const& pushMarkers);
    void reverseLMScores();
    void pushForwardAllResultMarkers();
    // Gives the nodes in front of a point where paths of different results meet a new, empty
    // result, so that lattice histories split there.
    void markConvergentNodes();

    // The state-network record at the file's position, made for models of numGmms mixtures, a
    // dictionary of numWords words and a phone set of numPhones phones.
    void readFromFile(NFile& file, unsigned int const& numGmms, unsigned int const& numWords,
                      unsigned int const& numPhones);
    void writeToFile(NFile& file, unsigned int const& numGmms, unsigned int const& numWords,
                     unsigned int const& numPhones, unsigned int const& version) const;

protected:
    NAutoArray<unsigned int> m_wordIds;
    NAutoArray<unsigned int> m_pronIds;
    NAutoArray<unsigned int> m_phoneIds;
    NStringBlock m_resultStrings;
    NAutoArray<int> m_lmScores;
    NString m_defaultResultString;
    bool m_bStateResults;
    float m_fScale;
    float m_fInverseScale;
    bool m_bScaleSet;
};

std::ostream& operator<<(std::ostream& os, NStateNetwork const& network);
