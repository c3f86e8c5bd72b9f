// NDecoderResults: the scores of each frame of the best path, from the models and the arcs of the
// state network, and their sums.
#include "base/nerror.h"
#include "results/ndecoderresults.h"

// Spreads the scores of the best path over single frames and adds them up on request. Each query
// first runs doFrameLevelAssignments, which takes up the history where m_nFrameHistory,
// m_nFrameCursor and m_nPreviousState left it, so a growing history is scored once. Acoustic
// scores come from the models, duration and language scores from the network arcs found by a
// linear search over a state's outgoing arcs. The segment queries return raw fixed-point sums, the
// whole-path queries scaled floats.
unsigned int NDecoderResults::arcBetween(unsigned int const& a, unsigned int const& b) const {
    const NArcRange range = m_pNetwork->outArcs(a);
    for (unsigned int x = range.first; x < range.end; ++x)
        if (m_pNetwork->arc(x).to == b)
            return x;
    return NStateNetwork::kNone;
}

// Looks only at records from next onward, so the caller passes the index after the record in hand;
// with nothing left the answer is true.
bool NDecoderResults::lastEmitting(unsigned int const& next) const {
    for (unsigned int p = next; p < m_history.size(); ++p)
        if (m_pNetwork->gmmIdResult(m_history[p].state) != NStateNetwork::kNone)
            return false;
    return true;
}

void NDecoderResults::doFrameLevelAssignments() {
    if (!m_bConfigured)
        Error::chuck("NDecoderResults::doFrameLevelAssignments() - results object not configured");
    // With exit set, the score of a transition is booked on the last frame of the state being
    // left, otherwise on the first frame of the state being entered.
    const unsigned int exit = m_bNodeExit ? 1 : 0;
    NFixedPointScales const& scales = *m_pModels->fixedPointScalesP();
    while (m_nFrameHistory < m_history.size()) {
        const NHistoryRecord r = m_history[m_nFrameHistory];
        ++m_nFrameHistory;
        // Records whose state has no GMM consume no frames; they move neither the cursor nor the
        // previous state, so the next entry arc is looked up from the last emitting state.
        const unsigned int gmm = m_pNetwork->gmmIdResult(r.state);
        if (gmm == NStateNetwork::kNone)
            continue;
        if (r.frame == 0)
            Error::chuck(
                "NDecoderResults::doFrameLevelAssignments() - internal error - timing info enabled?");
        const unsigned int c = m_nFrameCursor;
        // The search never writes these; assigning their frames anyway would put scores of arcs
        // that do not exist on them.
        if (r.frame <= c)
            Error::chuck(
                "NDecoderResults::doFrameLevelAssignments() - state %u ends at frame %u, not after frame %u",
                r.state, r.frame, c);
        unsigned int entry = NStateNetwork::kNone;
        // The first emitting state has no predecessor and so no entry arc. The test on c keeps c -
        // exit from wrapping below zero.
        if (m_nPreviousState != NStateNetwork::kNone && c >= exit) {
            entry = arcBetween(m_nPreviousState, r.state);
            if (entry == NStateNetwork::kNone)
                Error::chuck("NDecoderResults::doFrameLevelAssignments() - no arc from state %u to state %u",
                             m_nPreviousState, r.state);
        }
        unsigned int loop = NStateNetwork::kNone;
        // A state holding one frame never repeats, so the self-loop is needed only from two frames
        // on; the loop below that reads it runs under the same condition.
        if (r.frame - c > 1) {
            loop = arcBetween(r.state, r.state);
            if (loop == NStateNetwork::kNone)
                Error::chuck(
                    "NDecoderResults::doFrameLevelAssignments() - state %u lasts %u frames without a "
                    "self-loop",
                    r.state, r.frame - c);
        }
        for (unsigned int f = c; f < r.frame; ++f)
            m_acoustic[f] = m_pModels->score(gmm, scales.toFixVec(bufferFrame(f)));
        if (entry == NStateNetwork::kNone) {
            m_duration[c] = 0;
            m_lm[c] = 0;
        } else {
            const int lm = m_pNetwork->lmScore(entry);
            // The arc content includes the language score, so it is taken out here and duration
            // plus lm adds up to the content again.
            m_duration[c - exit] = m_pNetwork->arc(entry).content - lm;
            m_lm[c - exit] = lm;
        }
        // For c = 3 and r.frame = 6 without exit, the entry arc sits on frame 3 and the self-loop
        // on 4 and 5. With exit, the entry arc sits on 2 and the self-loop on 3 and 4.
        for (unsigned int f = c + 1 - exit; f + exit + 1 <= r.frame; ++f) {
            m_duration[f] = m_pNetwork->arc(loop).content;
            m_lm[f] = 0;
        }
        // The last frame waits for the arc that leaves this state; the next emitting record
        // overwrites these zeros through c - exit.
        if (exit == 1) {
            m_duration[r.frame - 1] = 0;
            m_lm[r.frame - 1] = 0;
        }
        // Only the final emitting state of a complete path gets the score of its arc into state 0,
        // added on top of what its last frame already holds.
        if (m_bComplete && lastEmitting(m_nFrameHistory)) {
            const unsigned int out = arcBetween(r.state, 0);
            if (out != NStateNetwork::kNone)
                m_duration[r.frame - 1] += m_pNetwork->arc(out).content;
        }
        m_nFrameCursor = r.frame;
        m_nPreviousState = r.state;
    }
}

// Sums the half-open range from start to end after catching up with the history; method only names
// the caller in the error text.
int NDecoderResults::sum(NAutoArray<int> const& frames, unsigned const& start, unsigned const& end,
                         char const* method) {
    doFrameLevelAssignments();
    if (end > m_nFrameCursor)
        Error::chuck("NDecoderResults::%s() - not enough frames processed", method);
    int total = 0;
    for (unsigned int f = start; f < end; ++f)
        total += frames[f];
    return total;
}

int NDecoderResults::segmentAcousticScore(unsigned const& start, unsigned const& end) {
    return sum(m_acoustic, start, end, "segmentAcousticScore");
}

int NDecoderResults::segmentDurationScore(unsigned const& start, unsigned const& end) {
    return sum(m_duration, start, end, "segmentDurationScore");
}

int NDecoderResults::segmentLMScore(unsigned const& start, unsigned const& end) {
    return sum(m_lm, start, end, "segmentLMScore");
}

// Adds as integers and scales once at the end, so no rounding builds up from frame to frame.
float NDecoderResults::total(NAutoArray<int> const& frames) {
    doFrameLevelAssignments();
    int32_t total = 0;
    for (unsigned int f = 0; f < m_nFrameCursor; ++f)
        total += frames[f];
    return static_cast<float>(total) * inverseScale();
}

float NDecoderResults::acousticScore() {
    return total(m_acoustic);
}

float NDecoderResults::durationScore() {
    return total(m_duration);
}

float NDecoderResults::languageScore() {
    return total(m_lm);
}
