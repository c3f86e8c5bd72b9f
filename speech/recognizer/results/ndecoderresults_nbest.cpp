// NDecoderResults: the N best distinct word sequences of the lattice, the N best state paths
// with their segmentations, and the scores of those paths.
#include <cstdio>
#include <string>

#include "base/nerror.h"
#include "results/ndecoderresults.h"
#include "results/nresultstext.h"

// Ranks paths through the state lattice and reports them as word sequences, state segmentations or
// bare scores. The word sequences come from the converted N-best lattice and are kept in
// m_nBestList under the size they were asked for. The other queries search the state lattice anew
// on each call, after sorting it here if an arc does not lead to a higher node number or the arcs
// are out of order. Sorting renumbers nodes, so node numbers taken earlier do not survive it.
void NDecoderResults::orderStateLattice(bool always) {
    bool backward = false;
    // Deleted arcs are ignored, and one backward arc or self-loop is enough to end the scan.
    for (unsigned int a = 0; a < m_stateLattice.numArcs() && !backward; ++a)
        backward = m_stateLattice.arc(a).ok && m_stateLattice.arc(a).to <= m_stateLattice.arc(a).from;
    if (always || backward || !m_stateLattice.checkSortedArcs())
        if (m_stateLattice.sortNodes())
            m_stateLattice.sortArcs();
}

// The kept list is found by n alone: a call with the same n and another m gets the earlier list.
// The returned reference is to that list, so a later call with a different n changes what it
// shows.
NNBestHypothesisList const& NDecoderResults::getNBestList(unsigned n, unsigned m) {
    if (n == m_nNBestSize)
        return m_nBestList;
    m_nBestList.reset();
    const float lmScale = m_nBestLattice.LMScale();
    // The scale is held at 1 during the search, so it does not weight the ranking, and is put back
    // on both the normal and the failing way out.
    m_nBestLattice.LMScale() = 1.0f;
    NLinkedList<NHTKNetwork::NSinglePathContent> paths;
    try {
        doLatticeFrameLevelAssignments();
        paths = m_nBestLattice.bestPathsDiffContent(n, m);
    } catch (...) {
        m_nBestLattice.LMScale() = lmScale;
        throw;
    }
    m_nBestLattice.LMScale() = lmScale;
    for (auto* p = paths.firstElement(); p != nullptr; p = p->m_pNext) {
        NWordListResult hypothesis;
        hypothesis.acoustic = p->m_tValue.score.acousticScore;
        hypothesis.lm = p->m_tValue.score.lmScore;
        // The !NULL nodes are dropped only after the search has compared the paths, so two
        // hypotheses may show the same words if they differ in such nodes. Their scores remain in
        // the totals.
        for (auto* c = p->m_tValue.contents.firstElement(); c != nullptr; c = c->m_pNext)
            if (!(c->m_tValue.word == NString("!NULL")))
                hypothesis.words.append(c->m_tValue);
        m_nBestList.append(hypothesis);
    }
    m_nNBestSize = n;
    return m_nBestList;
}

NString NDecoderResults::printNBestList(unsigned n, unsigned m, bool brief) {
    NNBestHypothesisList const& list = getNBestList(n, m);
    // The scale is fetched only when there is a hypothesis to print.
    const float s = list.size() > 0 ? inverseScale() : 0.0f;
    std::string text;
    for (auto* h = list.firstElement(); h != nullptr; h = h->m_pNext) {
        NWordListResult const& hypothesis = h->m_tValue;
        for (auto* w = hypothesis.words.firstElement(); w != nullptr; w = w->m_pNext) {
            text.append(w->m_tValue.word.pointer(), w->m_tValue.word.length());
            if (w->m_tValue.variant > 1)
                AppendFormat(text, "(%u)", w->m_tValue.variant);
            text += ' ';
        }
        const double total = static_cast<double>((hypothesis.acoustic + hypothesis.lm) * s);
        if (brief)
            AppendFormat(text, "[%.3f]\n", total);
        else
            AppendFormat(text, "[Sc=%.3f Ac+Dur=%.3f LM=%.3f]\n", total,
                         static_cast<double>(hypothesis.acoustic * s),
                         static_cast<double>(hypothesis.lm * s));
    }
    return ToNString(text);
}

// Unlike getNBestList this keeps paths that repeat the same words, and it replaces whatever the
// caller's list held.
void NDecoderResults::getNBestPath(unsigned n, NLinkedList<NSinglePath>& paths) {
    orderStateLattice(false);
    paths = m_stateLattice.bestPaths(n);
}

void NDecoderResults::getNBestStateSegmentations(unsigned n, NArray<NSegmentation>& segs,
                                                 NArray<int>& scores) {
    orderStateLattice(false);
    const NLinkedList<NSinglePath> paths = m_stateLattice.bestPaths(n);
    const unsigned int k = paths.size();
    // The network is needed only to label states, so a lattice without paths gives empty arrays
    // even on an object that is not configured.
    if (k > 0 && m_pNetwork == nullptr)
        Error::chuck("NDecoderResults::getNBestStateSegmentations() - results object not configured");
    segs.resize(k);
    scores.resize(k);
    unsigned int i = 0;
    for (auto* p = paths.firstElement(); p != nullptr; p = p->m_pNext, ++i) {
        NSegmentation& seg = segs[i];
        seg.reset();
        scores[i] = p->m_tValue.score;
        NLinkedList<unsigned int> const& nodes = p->m_tValue.nodes;
        // A path without nodes keeps its score and gets an empty segmentation, since head and tail
        // below need an element.
        if (nodes.size() == 0)
            continue;
        const unsigned int first = m_stateLattice.node(nodes.head()).content.frame;
        unsigned int end = m_stateLattice.node(nodes.tail()).content.frame;
        // A path of a reversed pass runs backwards in time: mirror it.
        const bool mirrored = end < first;
        // Time is then counted back from the first node: frames 5 and 3 become positions 0 and 2,
        // and the segments last 2 and 3 frames.
        if (mirrored)
            end = first;
        for (auto* q = nodes.firstElement(); q != nullptr; q = q->m_pNext) {
            NHistoryRecord const& r = m_stateLattice.node(q->m_tValue).content;
            // Records without a state mark no segment, but their frame may still serve as the end
            // of the path.
            if (r.state == NHistoryRecord::kNoState)
                continue;
            const unsigned int t = mirrored ? end - r.frame : r.frame;
            // A segment's length is known only when the next one starts, so it is filled in one
            // step late.
            if (seg.size() > 0)
                seg.tail().length = t - seg.tail().start;
            // Checked before the node is read, so a lattice that does not belong to this network
            // raises an error.
            if (r.state >= m_pNetwork->numNodes())
                Error::chuck("NCompactNetwork::nodeCheck: node %d invalid (must be 1 - %d and ok)",
                             static_cast<int>(r.state), static_cast<int>(m_pNetwork->numNodes()));
            NStateNetNode const& state = m_pNetwork->node(r.state).content;
            NLabelItem item;
            item.start = t;
            item.label = state.gmm;
            item.pron = m_pNetwork->phoneResult(state.resultId);
            item.acoustic = r.score;
            seg.append(item);
        }
        // Closes the last segment at the end of the path; it gets length 0 when its own record is
        // the end.
        if (seg.size() > 0)
            seg.tail().length = end - seg.tail().start;
    }
}

void NDecoderResults::NBestVerification(unsigned n) {
    // Sorts whether or not the order looks right, unlike the other queries.
    orderStateLattice(true);
    const NLinkedList<NSinglePath> paths = m_stateLattice.bestPaths(n);
    // Without models there is no scale and the scores print as zero.
    const float s = m_pModels != nullptr ? inverseScale() : 0.0f;
    for (auto* p = paths.firstElement(); p != nullptr; p = p->m_pNext)
        std::printf("%f\n", static_cast<double>(static_cast<float>(p->m_tValue.score) * s));
}
