#pragma once
// NHTKNetwork: the recogniser's word lattice in the HTK Standard Lattice Format: nodes with a
// time, word and variant, arcs with acoustic and LM scores in fixed point. The owner sets the
// fixed-point scale; the lattice never chooses it.
#include <iosfwd>

#include "base/nlinkedlist.h"
#include "networks/nhtkcontent.h"
#include "networks/nnetwork.h"

class NHTKNetwork : public NNetwork<NHTKNodeContent, NHTKArcContent> {
public:
    using Base = NNetwork<NHTKNodeContent, NHTKArcContent>;

    NHTKNetwork();
    NHTKNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs);

    float& LMScale() { return m_fLMScale; }
    float const& LMScale() const { return m_fLMScale; }
    int& wordPenalty() { return m_nWordPenalty; }
    int const& wordPenalty() const { return m_nWordPenalty; }
    void setScale(float const& scale);
    void checkScale() const;
    bool scaleSet() const { return m_bScaleSet; }
    float scale() const { return m_fScale; }

    float nodeScore(NHTKNodeContent const&) const override { return 0.0f; }
    float arcScore(NHTKArcContent const& content) const override;
    NHTKNodeContent parseLineForNode(NString const& line) const override { return NHTKNodeContent(line); }
    NHTKArcContent parseLineForArc(NString const& line) const override;
    NString nodeToLine(NHTKNodeContent const& content) const override { return content.formatLine(); }
    NString arcToLine(NHTKArcContent const& content) const override;
    bool compareInputArcs(unsigned int node1, unsigned int node2, NHTKArcContent& diff,
                          MergeType const& type) const override;
    bool compareOutputArcs(unsigned int node1, unsigned int node2, NHTKArcContent& diff,
                           MergeType const& type) const override;
    void mergeNodes(unsigned int keep, unsigned int drop, NHTKArcContent const& diff, MergeType const& inType,
                    MergeType const& outType, bool const& shiftFlag) override;
    void mergeArcs(unsigned int keep, unsigned int other, MergeType const& type) override;
    void normaliseHeader() override;

    // Reads a lattice file; "lmscale" and "wdpenalty" default to 1.0 and 0.0.
    void read(NString const& fileName);
    // A chain !NULL, the words, !NULL, at scale 1.0 and LM scale 0.0.
    void fromWordString(NString const& words);
    // Adds the word penalty on every arc into a word not in `exclusions`, and on the arcs
    // leaving such a start word.
    void addWordpenToArcs(NLinkedList<NHTKNodeContent> const& exclusions);

private:
    void checkConversion(char const* method) const;
    bool excluded(unsigned int node, NLinkedList<NHTKNodeContent> const& exclusions) const;
    bool shiftedArcs(unsigned int node1, unsigned int node2, NHTKArcContent& diff, bool entering) const;
    void shiftArcs(NLinkedList<unsigned int> const& arcs, NHTKArcContent const& delta);

    float m_fLMScale;
    int m_nWordPenalty;
    float m_fScale;
    float m_fInverseScale;
    bool m_bScaleSet;
};

std::ostream& operator<<(std::ostream& os, NHTKNetwork const& lattice);
