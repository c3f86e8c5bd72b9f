// NDecoderResults: the one-best word lattice grown with the word segmentation, the N-best word
// lattice converted from the search's lattice, their headers, and the lattice text of the words.
#include <cmath>
#include <string>

#include "base/nerror.h"
#include "results/ndecoderresults.h"
#include "results/nresultstext.h"

namespace {

// Builds two word lattices and a lattice text. The one-best chain grows from the word
// segmentation, with m_pOneBestPosition marking the last word already added, while the N-best
// lattice is converted once from the state lattice and then kept until m_bNBestLatticeBuilt is
// cleared. Both share the header entries, but word penalty and LM scale go to the one-best lattice
// alone. The text is written straight from the word segmentation and does not touch either
// lattice.
const NString kNull("!NULL");

}  // namespace

NHTKNetwork& NDecoderResults::getSkinnyLattice() {
    NSegmentation const& words = getWordSegmentation();
    // Resumes after the last word added, so repeated calls append only new words; a null position
    // means that none has been added yet.
    auto* p = m_pOneBestPosition == nullptr ? words.firstElement() : m_pOneBestPosition->m_pNext;
    for (; p != nullptr; p = p->m_pNext) {
        NLabelItem const& w = p->m_tValue;
        const unsigned int node = m_oneBest.addNode(NHTKNodeContent(
            m_fFrameLength * static_cast<float>(w.start + w.length), lookupWord(w.label), w.pron));
        // Each word hangs on the node added just before it, which requires a root node to be
        // present before the first word.
        m_oneBest.addArc(node - 1, node, NHTKArcContent(w.acoustic + w.duration, w.lm));
        m_pOneBestPosition = p;
    }
    const unsigned int last = m_oneBest.numNodes() - 1;
    // The !NULL test keeps a second call from closing the chain twice. It also leaves a complete
    // result without words as the bare root, which is !NULL itself.
    if (m_bComplete && !(m_oneBest.node(last).content.word == kNull)) {
        const unsigned int end =
            m_oneBest.addNode(NHTKNodeContent(m_oneBest.node(last).content.time, kNull, 0));
        m_oneBest.addArc(last, end, NHTKArcContent(0, 0));
    }
    return m_oneBest;
}

NHTKNetwork& NDecoderResults::getRealLattice() {
    doLatticeFrameLevelAssignments();
    return m_nBestLattice;
}

void NDecoderResults::doLatticeFrameLevelAssignments() {
    if (m_bNBestLatticeBuilt)
        return;
    if (!m_bConfigured)
        Error::chuck("NDecoderResults::doLatticeFrameLevelAssignments() - results object not configured");
    if (!m_bLatticeSet)
        Error::chuck(
            "NDecoderResults::doLatticeFrameLevelAssignments() - lattice of state network paths not set");
    // Sorting renumbers the nodes, so it has to come before the copy below, which carries node
    // numbers over unchanged.
    if (m_stateLattice.sortNodes())
        m_stateLattice.sortArcs();
    m_nBestLattice.resetPaths();
    for (unsigned int i = 0; i < m_stateLattice.numNodes(); ++i) {
        auto const& node = m_stateLattice.node(i);
        if (!node.ok) {
            // A deleted node still gets a placeholder, otherwise the later nodes would shift and
            // the arcs would join the wrong ones.
            m_nBestLattice.addNode(NHTKNodeContent(0.0f, kNull, 0));
            continue;
        }
        NHistoryRecord const& r = node.content;
        const unsigned int pron = m_pNetwork->pronResult(r.state);
        // Without dictionary words the state number itself serves as the label to look up.
        const unsigned int label = m_bDictionaryWords ? m_pNetwork->wordResult(r.state) : r.state;
        m_nBestLattice.addNode(NHTKNodeContent(m_fFrameLength * static_cast<float>(r.frame),
                                               lookupWord(label), pron == NStateNetwork::kNone ? 0 : pron));
    }
    for (unsigned int j = 0; j < m_stateLattice.numArcs(); ++j) {
        auto const& arc = m_stateLattice.arc(j);
        if (!arc.ok) {
            // Adding an arc and deleting it at once uses up its number, so arc numbers also stay
            // equal in both lattices.
            m_nBestLattice.deleteArc(m_nBestLattice.addArc(0, 0, NHTKArcContent()));
            continue;
        }
        // A state lattice arc holds one undivided score; all of it goes to the acoustic part and
        // the language part stays 0.
        m_nBestLattice.addArc(arc.from, arc.to, NHTKArcContent(arc.content, 0));
    }
    m_bNBestLatticeBuilt = true;
}

void NDecoderResults::resetLatticeHeader() {
    for (NHTKNetwork* lattice : {&m_oneBest, &m_nBestLattice}) {
        NStringHash<NString>& header = lattice->header();
        // The keys are collected in a list of their own first, so removing entries does not
        // disturb the walk.
        const NLinkedList<NString> keys = header.keys();
        for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext)
            header.remove(p->m_tValue);
    }
}

void NDecoderResults::addToLatticeHeader(NString const& key, NString const& value) {
    // An empty value deletes the entry from both lattices. This comes before the special keys, so
    // an empty wdpenalty or lmscale leaves the stored number as it is.
    if (value.length() == 0) {
        for (NHTKNetwork* lattice : {&m_oneBest, &m_nBestLattice})
            if (lattice->header().contains(key))
                lattice->header().remove(key);
        return;
    }
    if (key == NString("wdpenalty")) {
        if (m_pModels == nullptr)
            Error::chuck("NDecoderResults::%s() - acoustic models have not been set (need fix-point scaling)",
                         "addToLatticeHeader");
        // The penalty is kept in the fixed-point units of the scores: -2.0 at a scale of 1024
        // becomes -2048.
        m_oneBest.wordPenalty() =
            static_cast<int>(lrintf(value.tofloat() * m_pModels->fixedPointScalesP()->logprobScale()));
        return;
    }
    if (key == NString("lmscale")) {
        m_oneBest.LMScale() = value.tofloat();
        return;
    }
    m_oneBest.header()[key] = value;
    m_nBestLattice.header()[key] = value;
}

NString NDecoderResults::printLattice(NString const& header) {
    NSegmentation const& words = getWordSegmentation();
    const float s = inverseScale();
    const int n = static_cast<int>(words.size());
    std::string text = "VERSION=1.0\n";
    // The header text goes in as it is, so the caller supplies its line ends.
    text.append(header.pointer(), header.length());
    if (n == 0) {
        text += "N=0  L=0\n";
        return ToNString(text);
    }
    // The words are framed by a start and an end node: two words give N=4 and L=3.
    AppendFormat(text, "N=%d  L=%d\n", n + 2, n + 1);
    AppendFormat(text, "I=%-3d  t=%.2f  W=!NULL\n", 0, 0.0);
    int i = 1;
    float end = 0.0f;
    for (auto* p = words.firstElement(); p != nullptr; p = p->m_pNext, ++i) {
        NLabelItem const& w = p->m_tValue;
        end = m_fFrameLength * static_cast<float>(w.start + w.length);
        AppendFormat(text, "I=%-3d  t=%.2f  W=%-18s  v=%-3d\n", i, static_cast<double>(end),
                     lookupWord(w.label).pointer(), static_cast<int>(w.pron));
    }
    AppendFormat(text, "I=%-3d  t=%.2f  W=!NULL\n", n + 1, static_cast<double>(end));
    int j = 0;
    for (auto* p = words.firstElement(); p != nullptr; p = p->m_pNext, ++j) {
        NLabelItem const& w = p->m_tValue;
        AppendFormat(text, "J=%-4d  S=%-3d  E=%-3d  a=%-8.2f  l=%-8.3f\n", j, j, j + 1,
                     static_cast<double>((w.acoustic + w.duration) * s), static_cast<double>(w.lm * s));
    }
    // The closing arc from the last word to the end node scores nothing, and the end node repeats
    // the last word's time.
    AppendFormat(text, "J=%-4d  S=%-3d  E=%-3d  a=%-8.2f  l=%-8.3f\n", n, n, n + 1, 0.0, 0.0);
    return ToNString(text);
}
