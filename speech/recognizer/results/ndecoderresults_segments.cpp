// NDecoderResults: the word, phone and state segmentations of the best path, grown record by
// record, the word string read from them, and the model means for channel normalisation.
#include <cstdio>

#include "base/nerror.h"
#include "results/ndecoderresults.h"

namespace {

// Indexed by Kind, so the order of the names must follow the values of that enum. They let
// update() raise its error under the name of the getter that was called.
char const* const kUpdateNames[] = {"getWordSegmentation", "getPhoneSegmentation", "getStateSegmentation"};

}  // namespace

// A state ends a segment of a kind when the network holds a result of that kind for it. Without
// dictionary words, a non-empty result text marks the end of a word.
bool NDecoderResults::endsSegment(Kind kind, unsigned int const& state) const {
    switch (kind) {
        case kWord:
            return m_bDictionaryWords ? m_pNetwork->wordResult(state) != NStateNetwork::kNone
                                      : m_pNetwork->stringResult(state).length() != 0;
        case kPhone:
            return m_pNetwork->phoneResult(state) != NStateNetwork::kNone;
        case kState:
            break;
    }
    return m_pNetwork->gmmIdResult(state) != NStateNetwork::kNone;
}

// Resumes at this kind's own cursor, so repeated calls add only segments for new records. For the
// records (2, 10, 3), (3, 10, 3), (4, 25, 5), (5, 25, 5), read as state, score and end frame, with
// words ending in states 3 and 5, it yields frames 0-2 with score 10 and frames 3-4 with score 15.
NSegmentation const& NDecoderResults::update(Kind kind) {
    if (!m_bConfigured)
        Error::chuck("NDecoderResults::%s() - results object not configured", kUpdateNames[kind]);
    if (m_bFullResults)
        doFrameLevelAssignments();
    Cursor& cursor = m_cursors[kind];
    while (cursor.history < m_history.size()) {
        const NHistoryRecord r = m_history[cursor.history];
        // The last frame's exit transition is still open: the segment's scores are not final.
        if (m_bFullResults && m_bNodeExit && !m_bComplete && r.frame >= m_nFrameCursor)
            break;
        // The cursor moves only after the test above, so a held-back record is looked at again on
        // the next call, while a record that ends nothing is passed for good.
        ++cursor.history;
        if (!endsSegment(kind, r.state))
            continue;
        NLabelItem item;
        item.start = cursor.lastEnd;
        item.length = r.frame - cursor.lastEnd;
        if (kind == kWord) {
            // Without dictionary words the label is the state itself, and its text is found
            // through it.
            item.label = m_bDictionaryWords ? m_pNetwork->wordResult(r.state) : r.state;
            const unsigned int pron = m_pNetwork->pronResult(r.state);
            item.pron = pron == NStateNetwork::kNone ? 0 : pron;
        } else {
            item.label = kind == kPhone ? m_pNetwork->phoneResult(r.state) : m_pNetwork->gmmIdResult(r.state);
        }
        if (m_bFullResults) {
            item.acoustic = segmentAcousticScore(item.start, r.frame);
            item.duration = segmentDurationScore(item.start, r.frame);
            item.lm = segmentLMScore(item.start, r.frame);
        } else {
            // History scores are running totals, so the segment's share is the difference from the
            // score at the last segment's end. Duration and lm stay 0.
            item.acoustic = r.score - cursor.lastScore;
        }
        cursor.segments.append(item);
        cursor.lastEnd = r.frame;
        cursor.lastScore = r.score;
    }
    return cursor.segments;
}

NSegmentation const& NDecoderResults::getWordSegmentation() {
    return update(kWord);
}

NSegmentation const& NDecoderResults::getPhoneSegmentation() {
    return update(kPhone);
}

NSegmentation const& NDecoderResults::getStateSegmentation() {
    return update(kState);
}

// The result is one past the last frame covered by a state segment, and 0 while there is none.
unsigned NDecoderResults::lastResolvedFrame() {
    update(kState);
    return m_cursors[kState].lastEnd;
}

NFrame NDecoderResults::posteriorWeightedMean(unsigned frame) {
    if (m_pFrames == nullptr)
        Error::chuck("NDecoderResults::bufferFrame() - frame buffer not set");
    NSegmentation const& states = update(kState);
    const unsigned int resolved = m_cursors[kState].lastEnd;
    // With nothing resolved the signed cast makes the message name frame -1.
    if (frame >= resolved)
        Error::chuck(
            "NDecoderResults::posteriorWeightedMean() - Result resolved only to frame %d (requested %d)",
            static_cast<int>(resolved) - 1, static_cast<int>(frame));
    // Segment ends are exclusive: with frames 0-2 and 3-4, frame 3 passes the first segment and
    // stops at the second.
    auto* p = states.firstElement();
    while (p != nullptr && frame >= p->m_tValue.start + p->m_tValue.length)
        p = p->m_pNext;
    if (p == nullptr)
        Error::chuck("NDecoderResults::posteriorWeightedMean() - failed to find correct segment");
    if (frame < p->m_tValue.start)
        Error::chuck("NDecoderResults::posteriorWeightedMean() - non-contiguous segmentation");
    NFrame mean;
    m_pModels->posteriorWeightedMean(p->m_tValue.label, bufferFrame(frame), mean);
    return mean;
}

NString NDecoderResults::wordText(NLabelItem const& item) const {
    NString text = lookupWord(item.label);
    // Pronunciations 0 and 1 leave the word bare, while 2 gives "NO(2)".
    if (item.pron > 1) {
        char number[16];
        std::snprintf(number, sizeof number, "(%u)", item.pron);
        text += NString(number);
    }
    return text;
}

// Appends only the words after the last one written, so a second call returns the same text. The
// stored position points into the segment list, so it must be dropped whenever that list is.
NAutoString const& NDecoderResults::getWordList() {
    NSegmentation const& words = update(kWord);
    auto* p = m_pWordListPosition == nullptr ? words.firstElement() : m_pWordListPosition->m_pNext;
    for (; p != nullptr; p = p->m_pNext) {
        m_wordList += wordText(p->m_tValue);
        m_wordList += NString(" ");
        m_pWordListPosition = p;
    }
    return m_wordList;
}
