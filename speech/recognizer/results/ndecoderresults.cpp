// NDecoderResults: binding to the searched network and models, taking best paths and lattices,
// and the word and frame lookups every derived result uses.
#include "results/ndecoderresults.h"

#include "base/nerror.h"

namespace {

// Stands as node 0 of the one-best network whenever nothing has been derived yet: the constructor
// and invalidate() both add it.
const NHTKNodeContent kNullNode(0.0f, NString("!NULL"), 0);

}  // namespace

NDecoderResults::NDecoderResults()
    : m_pTokens(nullptr),
      m_pDictionary(nullptr),
      m_pNetwork(nullptr),
      m_pModels(nullptr),
      m_pFrames(nullptr),
      m_bConfigured(false),
      m_bDictionaryWords(false),
      m_bNodeExit(true),
      m_fFrameLength(1.0f),
      m_bComplete(false),
      m_wordList(512, 512),
      m_pWordListPosition(nullptr),
      m_pOneBestPosition(nullptr),
      m_bLatticeSet(false),
      m_bNBestLatticeBuilt(false),
      m_nNBestSize(0),
      m_bLatticePostMinimization(false),
      m_bFullResults(false),
      m_nFrameCursor(0),
      m_nFrameHistory(0),
      m_nPreviousState(NStateNetwork::kNone) {
    m_oneBest.addNode(kNullNode);
}

// Tokens, dictionary and frames may be null; only models and network decide whether the object
// counts as configured. The pointers are kept, not owned, so they must outlive their use here.
void NDecoderResults::configure(NTokenMap const* tokens, NPronDict const* dictionary,
                                NStateNetwork const* network, NDistribution const* models,
                                NFrameBuffer const* frames) {
    m_pTokens = tokens;
    m_pDictionary = dictionary;
    m_pNetwork = network;
    m_pModels = models;
    m_pFrames = frames;
    // Labels index the dictionary only if it has entries and the network carries word results.
    // Otherwise lookupWord() asks the network for the text.
    m_bDictionaryWords = dictionary != nullptr && dictionary->size() > 0 && network != nullptr &&
                         network->numWordResults() != 0;
    m_bConfigured = models != nullptr && network != nullptr;
    if (models != nullptr) {
        const float scale = models->fixedPointScalesP()->logprobScale();
        m_oneBest.setScale(scale);
        m_nBestLattice.setScale(scale);
    }
    // An empty path is shorter than any recorded history, so this drops old records and what was
    // derived from them, and clears the complete flag.
    setPartialStateResults(NLinkedList<NHistoryRecord>());
}

// Needs configure() to have been given models.
float NDecoderResults::inverseScale() const {
    return 1.0f / m_pModels->fixedPointScalesP()->logprobScale();
}

// Takes the whole best path from its start, not just the new records, and compares it with the
// history position by position. With (state 4, frame 5), (state 7, frame 9) stored, a path adding
// (state 8, frame 14) only appends, and derived results stay; if the second record came with frame
// 10, it is overwritten and they are thrown away.
void NDecoderResults::setPartialStateResults(NLinkedList<NHistoryRecord> const& path) {
    const unsigned int m = m_history.size();
    bool changed = false;
    // A shorter path always counts as a rewrite, even when it is a prefix of the old one, because
    // cursors may already have consumed the records that fall away.
    if (path.size() < m) {
        m_history.resize(0, m_history.capacity());
        for (auto* p = path.firstElement(); p != nullptr; p = p->m_pNext)
            m_history[m_history.size()] = p->m_tValue;
        changed = true;
    } else {
        unsigned int i = 0;
        for (auto* p = path.firstElement(); p != nullptr; p = p->m_pNext, ++i) {
            NHistoryRecord const& r = p->m_tValue;
            if (i >= m) {
                // Writing one past the end grows the array; an appended record does not set
                // changed.
                m_history[i] = r;
            } else if (m_history[i].state != r.state || m_history[i].frame != r.frame) {
                // A record equal in state and frame keeps the score it had.
                m_history[i] = r;
                changed = true;
            }
        }
    }
    if (changed)
        invalidate();
    m_bComplete = false;
}

void NDecoderResults::setStateResults(NLinkedList<NHistoryRecord> const& path) {
    setPartialStateResults(path);
    // Must follow the call above, which clears the flag.
    m_bComplete = true;
}

// Rewinds every reader of the history to its start. The history itself and the lattice and N-best
// results stay untouched.
void NDecoderResults::invalidate() {
    m_nFrameHistory = 0;
    m_nPreviousState = NStateNetwork::kNone;
    m_nFrameCursor = 0;
    for (Cursor& c : m_cursors) {
        c.segments.reset();
        c.history = 0;
        c.lastEnd = 0;
        c.lastScore = 0;
    }
    m_wordList = NString();
    // This and m_pOneBestPosition point at segmentation elements, which the cursor resets above
    // discard, so neither may survive them.
    m_pWordListPosition = nullptr;
    m_oneBest.resetPaths();
    m_oneBest.addNode(kNullNode);
    m_pOneBestPosition = nullptr;
}

void NDecoderResults::setStateResultsLattice(StateLattice const& lattice) {
    m_stateLattice = lattice;
    if (lattice.scaleSet())
        m_stateLattice.setScale(lattice.scale());
    // A lattice that begins at recorded ends, each holding the score of the path up to there,
    // gets one root at frame 0 in front of them that puts that score on an arc, so that every
    // lattice path adds up to its whole score and paths with different first words compare.
    const NLinkedList<unsigned int> starts = m_stateLattice.startNodes();
    const NHistoryRecord root{NHistoryRecord::kNoState, 0, 0};
    // An empty lattice gets no root, nor does one whose single start already equals it.
    if (starts.size() > 1 || (starts.size() == 1 && !(m_stateLattice.node(starts.head()).content == root))) {
        // The starts were collected before this node was added, so the root never gets an arc to
        // itself. Starts scoring -120 and -95 receive arcs of -120 and -95.
        const unsigned int added = m_stateLattice.addNode(root);
        for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext)
            m_stateLattice.addArc(added, p->m_tValue, m_stateLattice.node(p->m_tValue).content.score);
    }
    m_bLatticeSet = true;
    // N-best results belong to the previous lattice; clearing size, flag and list keeps them from
    // being taken for this one's.
    m_nNBestSize = 0;
    m_bNBestLatticeBuilt = false;
    m_nBestList.reset();
}

NString NDecoderResults::lookupWord(unsigned const& label) const {
    const NString null("!NULL");
    if (m_bDictionaryWords) {
        // Tested before the range check, so a label for no word gives !NULL instead of an error.
        if (label == NStateNetwork::kNone)
            return null;
        if (label >= m_pDictionary->size())
            Error::chuck("NDecoderResults::lookupWord() - word %u outside the dictionary of %u words", label,
                         m_pDictionary->size());
        return (*m_pDictionary)[label].orth();
    }
    // Reached only without dictionary words; that mode already implies a network.
    if (m_pNetwork == nullptr)
        Error::chuck("NDecoderResults::lookupWord() - results object not configured");
    const NString text = m_pNetwork->stringResult(label);
    return text.length() == 0 ? null : text;
}

NFrame const& NDecoderResults::bufferFrame(unsigned i) const {
    if (m_pFrames == nullptr)
        Error::chuck("NDecoderResults::bufferFrame() - frame buffer not set");
    // With 100 frames, 99 is the last valid index. The result refers into the caller's buffer, not
    // to a copy.
    if (i >= m_pFrames->size())
        Error::chuck("NDecoderResults::bufferFrame() - Frame buffer has only %d frames (requested %d)",
                     static_cast<int>(m_pFrames->size()), static_cast<int>(i));
    return (*m_pFrames)[i];
}
