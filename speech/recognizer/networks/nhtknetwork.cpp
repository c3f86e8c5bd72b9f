/*
 * Gives the word lattice network fixed-point scores: an arc stores integers, the real scores times
 * the scale passed to setScale. That call must come before read, arcScore, normaliseHeader and the
 * arc-line conversions, which throw without it. For merging, the compare methods look for one
 * constant score difference between the arcs of two nodes, and mergeNodes uses it to move score
 * from one side of a node to the other before the base class joins the pair.
 */
#include "networks/nhtknetwork.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "base/nerror.h"
#include "networks/nnetwork_fields.h"
#include "networks/nnetwork_listing.h"

NHTKNetwork::NHTKNetwork()
    : m_fLMScale(1.0f), m_nWordPenalty(0), m_fScale(0.0f), m_fInverseScale(0.0f), m_bScaleSet(false) {}

NHTKNetwork::NHTKNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs)
    : Base(maxNodes, maxArcs),
      m_fLMScale(1.0f),
      m_nWordPenalty(0),
      m_fScale(0.0f),
      m_fInverseScale(0.0f),
      m_bScaleSet(false) {}

// Sets the factors for later conversions only: arc scores and a word penalty already stored are
// not rescaled. The scale must not be zero, since its inverse is kept for turning integers back
// into real scores.
void NHTKNetwork::setScale(float const& scale) {
    m_fScale = scale;
    m_fInverseScale = 1.0f / scale;
    m_bScaleSet = true;
}

void NHTKNetwork::checkScale() const {
    if (!m_bScaleSet)
        Error::chuck("NHTKNetwork::checkScale() - scale not set");
}

void NHTKNetwork::checkConversion(char const* method) const {
    if (!m_bScaleSet)
        Error::chuck("NHTKNetwork::%s() - no fixed-point conversion set", method);
}

float NHTKNetwork::arcScore(NHTKArcContent const& content) const {
    checkConversion("arcScore");
    // Only the language-model part is weighted. With scale 100, LM scale 8, acoustic -5000 and lm
    // -200, the result is -2 * 8 - 50 = -66.
    return m_fInverseScale * static_cast<float>(content.lmScore) * m_fLMScale +
           m_fInverseScale * static_cast<float>(content.acousticScore);
}

NHTKArcContent NHTKNetwork::parseLineForArc(NString const& line) const {
    checkConversion("parseLineForArc");
    return NHTKArcContent(line, m_fScale);
}

NString NHTKNetwork::arcToLine(NHTKArcContent const& content) const {
    checkConversion("arcToLine");
    return content.formatLine(m_fInverseScale);
}

void NHTKNetwork::read(NString const& fileName) {
    checkConversion("read");
    Base::read(fileName);
    NStringHash<NString>& fields = header();
    const NString lmscale("lmscale");
    const NString wdpenalty("wdpenalty");
    // Missing or empty fields are filled in the header itself, so the conversions below have text
    // to read and the defaults stay visible to later users of the header.
    if (!fields.contains(lmscale) || fields[lmscale].length() == 0)
        fields[lmscale] = NString("1.0");
    if (!fields.contains(wdpenalty) || fields[wdpenalty].length() == 0)
        fields[wdpenalty] = NString("0.0");
    m_fLMScale = fields[lmscale].tofloat();
    // The penalty is held in fixed point like the arc scores: -0.5 at scale 1000 becomes -500.
    m_nWordPenalty = static_cast<int>(lrintf(m_fScale * fields[wdpenalty].tofloat()));
}

void NHTKNetwork::normaliseHeader() {
    checkConversion("normaliseHeader");
    Base::normaliseHeader();
    // The members, not the header text that was read, are the source here, and the penalty is
    // turned back into a real value: -500 at scale 1000 is written as -0.500000.
    NString lmscale;
    lmscale.printf("%f", static_cast<double>(m_fLMScale));
    NString wdpenalty;
    wdpenalty.printf("%f", static_cast<double>(static_cast<float>(m_nWordPenalty) * m_fInverseScale));
    header()[NString("lmscale")] = lmscale;
    header()[NString("wdpenalty")] = wdpenalty;
}

// Builds a single chain with a !NULL node at each end and zero scores: "go home" gives four nodes
// and three arcs, and an empty string gives the two !NULL nodes joined by one arc. Any scale set
// earlier is replaced by 1.
void NHTKNetwork::fromWordString(NString const& words) {
    reset();
    setScale(1.0f);
    m_nWordPenalty = 0;
    // With this at zero, addWordpenToArcs refuses the network until a nonzero LM scale is read.
    m_fLMScale = 0.0f;
    const NString null("!NULL");
    unsigned int previous = addNode(NHTKNodeContent(0.0f, null, 0));
    const NLinkedList<NString> list = NetworkLineFields(words);
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext) {
        const unsigned int node = addNode(NHTKNodeContent(0.0f, p->m_tValue, 0));
        addArc(previous, node, NHTKArcContent());
        previous = node;
    }
    addArc(previous, addNode(NHTKNodeContent(0.0f, null, 0)), NHTKArcContent());
}

// Node equality ignores the time, so one exclusion covers every node with that word and variant.
bool NHTKNetwork::excluded(unsigned int node, NLinkedList<NHTKNodeContent> const& exclusions) const {
    for (auto* p = exclusions.firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue == this->node(node).content)
            return true;
    return false;
}

// The penalty goes through the arc-line reader, so it is scaled as a read lattice's scores are.
void NHTKNetwork::addWordpenToArcs(NLinkedList<NHTKNodeContent> const& exclusions) {
    // The penalty is divided by the LM scale below, because arcScore multiplies the language-model
    // score by it.
    if (m_fLMScale == 0.0f)
        Error::chuck("NHTKNetwork::addWordpenToArcs() - zero value for lmscale");
    NString line;
    // The three leading fields are fillers: the arc-line reader skips that many before it looks
    // for tags.
    line.printf("J=0 S=0 E=0 a=0 l=%f", static_cast<double>(static_cast<float>(m_nWordPenalty) / m_fLMScale));
    const NHTKArcContent penalty = parseLineForArc(line);
    // A word's penalty sits on the arcs that enter its node.
    for (unsigned int a = 0; a < numArcs(); ++a)
        if (arc(a).ok && !excluded(arc(a).to, exclusions))
            arcContent(a) += penalty;
    // Start nodes are charged on their outgoing arcs instead, on top of what those arcs gained
    // above for the nodes they lead to.
    const NLinkedList<unsigned int> starts = startNodes();
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
        if (!excluded(s->m_tValue, exclusions))
            shiftArcs(outArcs(s->m_tValue), penalty);
}

// Tells whether the arcs of two nodes pair up through the same neighbours with one constant score
// difference, node1 minus node2. Acoustic scores -500 and -700 against -450 and -650 match with
// -50; against -450 and -640 they do not. Two nodes without arcs on that side match with a zero
// difference. On false, diff may hold a value from a partial comparison and must not be used.
bool NHTKNetwork::shiftedArcs(unsigned int node1, unsigned int node2, NHTKArcContent& diff,
                              bool entering) const {
    diff = NHTKArcContent();
    NLinkedList<unsigned int> const& first = entering ? inArcs(node1) : outArcs(node1);
    NLinkedList<unsigned int> const& second = entering ? inArcs(node2) : outArcs(node2);
    if (first.size() != second.size())
        return false;
    bool found = false;
    for (auto* p = first.firstElement(); p != nullptr; p = p->m_pNext) {
        Arc const& a = arc(p->m_tValue);
        const unsigned int match = entering ? arcBetween(a.from, node2) : arcBetween(node2, a.to);
        if (match == kNone)
            return false;
        const NHTKArcContent d = a.content - arc(match).content;
        // The first pair sets the difference, and found marks that it is set, since zero is a
        // valid difference too.
        if (found && d != diff)
            return false;
        diff = d;
        found = true;
    }
    // Matched the other way as well, so that parallel arcs of one node cannot stand for
    // different arcs of the other.
    for (auto* p = second.firstElement(); p != nullptr; p = p->m_pNext) {
        Arc const& b = arc(p->m_tValue);
        const unsigned int match = entering ? arcBetween(b.from, node1) : arcBetween(node1, b.to);
        if (match == kNone || arc(match).content - b.content != diff)
            return false;
    }
    return true;
}

bool NHTKNetwork::compareInputArcs(unsigned int node1, unsigned int node2, NHTKArcContent& diff,
                                   MergeType const& type) const {
    // These two types leave the comparison to the base class; the others accept arcs that differ
    // by a constant.
    if (type == EXACT || type == DOUBLELINK)
        return Base::compareInputArcs(node1, node2, diff, type);
    return shiftedArcs(node1, node2, diff, true);
}

bool NHTKNetwork::compareOutputArcs(unsigned int node1, unsigned int node2, NHTKArcContent& diff,
                                    MergeType const& type) const {
    if (type == EXACT || type == DOUBLELINK)
        return Base::compareOutputArcs(node1, node2, diff, type);
    return shiftedArcs(node1, node2, diff, false);
}

void NHTKNetwork::mergeArcs(unsigned int keep, unsigned int other, MergeType const& type) {
    if (type == EXACT || type == DOUBLELINK) {
        Base::mergeArcs(keep, other, type);
        return;
    }
    if (type != BESTPATH)
        Error::chuck(
            "NHTKNetwork<NTYPE>::mergeArcs() - merge type MULTIPATH not supported in fixed-point build");
    // The better-scoring arc survives, so it can be keep that is deleted. On a tie keep stays.
    if (arcScore(arc(keep).content) < arcScore(arc(other).content))
        deleteArc(keep);
    else
        deleteArc(other);
}

void NHTKNetwork::shiftArcs(NLinkedList<unsigned int> const& arcs, NHTKArcContent const& delta) {
    for (auto* p = arcs.firstElement(); p != nullptr; p = p->m_pNext)
        arcContent(p->m_tValue) += delta;
}

void NHTKNetwork::mergeNodes(unsigned int keep, unsigned int drop, NHTKArcContent const& diff,
                             MergeType const& inType, MergeType const& outType, bool const& shiftFlag) {
    if (inType == MULTIPATH)
        Error::chuck(
            "NHTKNetwork<NTYPE>::mergeNodes() - merge type MULTIPATH not supported in fixed-point build");
    if (inType == BESTPATH) {
        // This comes before the shifts, which change arc scores in place.
        checkMergePair(keep, drop);
        // Copied because diff is a reference, and the shifts below rewrite arc contents that it
        // might refer to.
        const NHTKArcContent delta = diff;
        // Either branch adds to one side of a node what it takes from the other, so a path through
        // that node keeps its total. With diff as keep minus drop on the entering arcs, say -50,
        // the first branch lowers drop's entering arcs by 50 to equal keep's and raises its
        // leaving arcs by 50. The second adjusts keep to match drop. The sign of the difference
        // and shiftFlag decide which node is changed.
        if ((arcScore(delta) > 0.0f) == shiftFlag) {
            shiftArcs(outArcs(drop), -delta);
            shiftArcs(inArcs(drop), delta);
        } else {
            shiftArcs(outArcs(keep), delta);
            shiftArcs(inArcs(keep), -delta);
        }
    }
    Base::mergeNodes(keep, drop, diff, inType, outType, shiftFlag);
}

std::ostream& operator<<(std::ostream& os, NHTKNetwork const& lattice) {
    os << "start NHTKNetwork:\nstart NNetwork:\n";
    // The cast is needed because header() is called here as a non-const method; the header is only
    // printed.
    os << const_cast<NHTKNetwork&>(lattice).header();
    // This count is the index bound of the loop below, so it includes nodes that the loop skips as
    // no longer ok.
    os << "nodes (" << lattice.numNodes() << "):\n";
    for (unsigned int n = 0; n < lattice.numNodes(); ++n)
        if (lattice.node(n).ok)
            os << n << ": " << lattice.node(n).content << '\n';
    ListArcs(os, lattice);
    os << "end NNetwork:\nend NHTKNetwork:\n";
    return os;
}
