#pragma once
// NFLogProbNetwork<T>: a network whose arcs carry log probabilities in fixed point, the natural
// log times a per-network scale, rounded; the search then adds integers along a path. Nothing
// converts until the owner has set the scale.
#include <cmath>
#include <cstdlib>
#include <string>

#include "networks/nnetwork.h"

template <class T>
class NFLogProbNetwork : public NNetwork<T, int> {
public:
    using Base = NNetwork<T, int>;

    NFLogProbNetwork() : m_fScale(0.0f), m_fInverseScale(0.0f), m_bScaleSet(false) {}
    NFLogProbNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs)
        : Base(maxNodes, maxArcs), m_fScale(0.0f), m_fInverseScale(0.0f), m_bScaleSet(false) {}

    void setScale(float const& scale) {
        m_fScale = scale;
        m_fInverseScale = 1.0f / scale;
        m_bScaleSet = true;
    }
    void checkScale() const {
        if (!m_bScaleSet)
            Error::chuck("NFLogProbNetwork::checkScale() - scale not set");
    }
    float scale() const {
        checkScale();
        return m_fScale;
    }
    bool scaleSet() const { return m_bScaleSet; }
    // Rounds to nearest in the current rounding mode: ties go to even.
    int toFixed(float const& value) const {
        checkScale();
        return static_cast<int>(lrintf(m_fScale * value));
    }

    float arcScore(int const& score) const override { return static_cast<float>(score); }
    NString arcToLine(int const& score) const override;
    int parseLineForArc(NString const& line) const override;
    // For EXACT and DOUBLELINK the graph's own comparisons; otherwise the two nodes match when
    // their arcs on that side join the same neighbours and differ in score by one amount, which
    // `offset` receives (first node's score minus the second's).
    bool compareInputArcs(unsigned int node1, unsigned int node2, int& offset,
                          MergeType const& type) const override;
    bool compareOutputArcs(unsigned int node1, unsigned int node2, int& offset,
                           MergeType const& type) const override;
    void mergeNodes(unsigned int keep, unsigned int drop, int const& offset, MergeType const& inType,
                    MergeType const& outType, bool const& shiftFlag) override;
    void mergeArcs(unsigned int keep, unsigned int other, MergeType const& type) override;

    // Adds `penalty` once for every word on a path that is not in `excluded`: on the arc that
    // enters it, or, for a start node, on the arcs that leave it. For word-index networks.
    void addWordpenToArcs(int const& penalty, NLinkedList<unsigned int> const& excluded);

private:
    void checkConversion(char const* method) const {
        if (!m_bScaleSet)
            Error::chuck("NFLogNetwork::%s() - no fixed-point conversion set", method);
    }
    // Moves `delta` through a node: its leaving arcs gain it and its entering arcs lose it, so
    // every path through the node keeps its total.
    void shiftNode(unsigned int node, int delta);
    bool excludedWord(unsigned int node, NLinkedList<unsigned int> const& excluded) const;
    bool scoresShifted(unsigned int node1, unsigned int node2, int& offset, bool entering) const;

    float m_fScale;
    float m_fInverseScale;
    bool m_bScaleSet;
};

template <class T>
NString NFLogProbNetwork<T>::arcToLine(int const& score) const {
    checkConversion("arcToLine");
    NString text;
    text.printf("l=%f", static_cast<double>(static_cast<float>(score) * m_fInverseScale));
    return text;
}

template <class T>
int NFLogProbNetwork<T>::parseLineForArc(NString const& line) const {
    checkConversion("parseLineForArc");
    NLineField field;
    if (!NetworkFindField(line, "l=", field))
        return 0;
    const std::string number(field.pText + 2, field.nLength - 2);
    const float value = static_cast<float>(std::strtod(number.c_str(), nullptr));
    return static_cast<int>(lrintf(m_fScale * value));
}

template <class T>
void NFLogProbNetwork<T>::shiftNode(unsigned int node, int delta) {
    for (auto* p = this->outArcs(node).firstElement(); p != nullptr; p = p->m_pNext)
        this->arcContent(p->m_tValue) += delta;
    for (auto* p = this->inArcs(node).firstElement(); p != nullptr; p = p->m_pNext)
        this->arcContent(p->m_tValue) -= delta;
}

template <class T>
void NFLogProbNetwork<T>::mergeNodes(unsigned int keep, unsigned int drop, int const& offset,
                                     MergeType const& inType, MergeType const& outType,
                                     bool const& shiftFlag) {
    if (inType == MULTIPATH)
        Error::chuck(
            "NFLogProbNetwork<NTYPE>::mergeNodes() - merge type MULTIPATH not supported in fixed-point "
            "build");
    if (inType == VITERBI) {
        this->checkMergePair(keep, drop);
        if ((offset > 0) == shiftFlag)
            shiftNode(drop, -offset);
        else
            shiftNode(keep, offset);
    }
    Base::mergeNodes(keep, drop, offset, inType, outType, shiftFlag);
}

template <class T>
void NFLogProbNetwork<T>::mergeArcs(unsigned int keep, unsigned int other, MergeType const& type) {
    if (type == EXACT || type == DOUBLELINK) {
        Base::mergeArcs(keep, other, type);
        return;
    }
    if (type != VITERBI)
        Error::chuck(
            "NFLogProbNetwork<NTYPE>::mergeArcs() - merge type MULTIPATH not supported in fixed-point build");
    if (this->arc(keep).content >= this->arc(other).content)
        this->deleteArc(other);
    else
        this->deleteArc(keep);
}

template <class T>
bool NFLogProbNetwork<T>::excludedWord(unsigned int node, NLinkedList<unsigned int> const& excluded) const {
    const unsigned int word = static_cast<unsigned int>(this->node(node).content);
    for (auto* p = excluded.firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue == word)
            return true;
    return false;
}

template <class T>
void NFLogProbNetwork<T>::addWordpenToArcs(int const& penalty, NLinkedList<unsigned int> const& excluded) {
    for (unsigned int a = 0; a < this->numArcs(); ++a)
        if (this->arc(a).ok && !excludedWord(this->arc(a).to, excluded))
            this->arcContent(a) += penalty;
    const NLinkedList<unsigned int> starts = this->startNodes();
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext) {
        if (excludedWord(s->m_tValue, excluded))
            continue;
        for (auto* p = this->outArcs(s->m_tValue).firstElement(); p != nullptr; p = p->m_pNext)
            this->arcContent(p->m_tValue) += penalty;
    }
}

template <class T>
bool NFLogProbNetwork<T>::scoresShifted(unsigned int node1, unsigned int node2, int& offset,
                                        bool entering) const {
    offset = 0;
    NLinkedList<unsigned int> const& first = entering ? this->inArcs(node1) : this->outArcs(node1);
    NLinkedList<unsigned int> const& second = entering ? this->inArcs(node2) : this->outArcs(node2);
    if (first.size() != second.size())
        return false;
    bool found = false;
    for (auto* p = first.firstElement(); p != nullptr; p = p->m_pNext) {
        auto const& arc = this->arc(p->m_tValue);
        const unsigned int match =
            entering ? this->arcBetween(arc.from, node2) : this->arcBetween(node2, arc.to);
        if (match == Base::kNone)
            return false;
        const int difference = arc.content - this->arc(match).content;
        if (found && difference != offset)
            return false;
        offset = difference;
        found = true;
    }
    // Matched the other way as well, so that parallel arcs of one node cannot stand for
    // different arcs of the other.
    for (auto* p = second.firstElement(); p != nullptr; p = p->m_pNext) {
        auto const& arc = this->arc(p->m_tValue);
        const unsigned int match =
            entering ? this->arcBetween(arc.from, node1) : this->arcBetween(node1, arc.to);
        if (match == Base::kNone || this->arc(match).content - arc.content != offset)
            return false;
    }
    return true;
}

template <class T>
bool NFLogProbNetwork<T>::compareInputArcs(unsigned int node1, unsigned int node2, int& offset,
                                           MergeType const& type) const {
    if (type == EXACT || type == DOUBLELINK)
        return Base::compareInputArcs(node1, node2, offset, type);
    return scoresShifted(node1, node2, offset, true);
}

template <class T>
bool NFLogProbNetwork<T>::compareOutputArcs(unsigned int node1, unsigned int node2, int& offset,
                                            MergeType const& type) const {
    if (type == EXACT || type == DOUBLELINK)
        return Base::compareOutputArcs(node1, node2, offset, type);
    return scoresShifted(node1, node2, offset, false);
}
