/*
 * Decides for each sliced frame whether it is speech by following the cheapest path through two
 * states, speech and non-speech. run adds the cost of the frame's quantized level to both running
 * scores and lets either state be entered from the other at a fixed price. Frames wait in
 * m_waiting until both paths come from the same state, and are then marked together, so marks
 * arrive later than the frames. finish marks the rest. init must come first, and reset starts a
 * new frame list.
 */
#include "frontend/nsdmark.h"

#include <algorithm>

#include "base/nerror.h"
#include "frontend/nsdcfg.h"

namespace {

constexpr int kChangeCost = 7680;
constexpr int kSpeechStartPenalty = 25600;

// Spreads 60 * 256 = 15360, twice kChangeCost, over the given frames. A stretch of that length in
// the wrong state thus costs about as much as one change there and one back: 5 frames cost 3072
// each.
int Cost(float const& frames) {
    return static_cast<int>(60.0 / static_cast<double>(frames) * 256.0);
}

}  // namespace

NSDMarker::NSDMarker()
    : m_initialised(false),
      m_click(0.0f),
      m_gap(0.0f),
      m_breath(0.0f),
      m_enterSpeechCost(kChangeCost),
      m_leaveSpeechCost(kChangeCost),
      m_nonSpeechScore(0),
      m_speechScore(kSpeechStartPenalty),
      m_lastIndex(-1) {}

NSDMarker::~NSDMarker() {
    m_waiting.reset();
    m_speechCost.resize(0);
    m_nonSpeechCost.resize(0);
}

void NSDMarker::init(unsigned int const& timeScale, NString const& cfg, bool const& cfgIsText) {
    if (m_initialised)
        Error::chuck("NSDMarker::init() - marker already initialised");
    if (timeScale == 0)
        Error::chuck("NSDMarker::init() - time scale (=%d) has to be strictly positive",
                     static_cast<int>(timeScale));
    // The order matters: the costs are computed from the durations that the options may have
    // changed.
    setDefault(timeScale);
    loadOptions(timeScale, cfg, cfgIsText);
    initCosts();
    reset();
    m_initialised = true;
}

void NSDMarker::setDefault(unsigned int const& timeScale) {
    const float rate = static_cast<float>(timeScale);
    m_click = 0.05f * rate;
    m_gap = 0.2f * rate;
    m_breath = 0.5f * rate;
}

void NSDMarker::loadOptions(unsigned int const& timeScale, NString const& cfg, bool const& cfgIsText) {
    NSDConfig config;
    if (!config.load(cfg, cfgIsText))
        return;
    const float rate = static_cast<float>(timeScale);
    float seconds = 0.0f;
    if (config.changedReal("MARK_CLICK", 0.05f, "NSDMarker::loadOptions() - click (=%f) cannot be negative",
                           seconds))
        m_click = seconds * rate;
    if (config.changedReal("MARK_GAP", 0.2f, "NSDMarker::loadOptions() - gap (=%f) cannot be negative",
                           seconds))
        m_gap = seconds * rate;
    if (config.changedReal("MARK_BREATH", 0.5f, "NSDMarker::loadOptions() - breath (=%f) cannot be negative",
                           seconds))
        m_breath = seconds * rate;
}

// The tables are indexed by quantized level. Level 0 costs only in speech, levels 1 and 2 only in
// non-speech; the shorter the duration, the higher the cost per frame.
void NSDMarker::initCosts() {
    m_nonSpeechCost.resize(3);
    m_speechCost.resize(3);
    m_nonSpeechCost[0] = 0;
    m_nonSpeechCost[1] = Cost(m_breath);
    m_nonSpeechCost[2] = Cost(m_click);
    m_speechCost[0] = Cost(m_gap);
    m_speechCost[1] = 0;
    m_speechCost[2] = 0;
    m_enterSpeechCost = kChangeCost;
    m_leaveSpeechCost = kChangeCost;
}

void NSDMarker::reset() {
    m_nonSpeechScore = 0;
    m_speechScore = kSpeechStartPenalty;
    m_waiting.reset();
    m_lastIndex = -1;
    m_cursor.clear();
    m_firstWaiting.clear();
}

// Only the first waiting frame is looked up; the others follow it directly in the list, because
// run appends consecutive frames.
void NSDMarker::markWaitingFrames(NLinkedList<NSDFrame>& frames, bool const& mark) {
    if (m_waiting.size() == 0)
        return;
    NSDCursor::Element* p = m_firstWaiting.find(frames, m_waiting.head());
    for (unsigned int i = 0; i < m_waiting.size() && p != nullptr; ++i, p = p->m_pNext)
        p->m_tValue.addMark(mark);
    m_waiting.reset();
}

bool NSDMarker::run(NLinkedList<NSDFrame>& frames) {
    if (!m_initialised)
        Error::chuck("NSDMarker::run() - NSDMarker::init() has to be called before running");
    if (frames.size() == 0)
        return false;
    NSDCursor::Element* p = m_cursor.find(frames, static_cast<unsigned int>(m_lastIndex + 1));
    if (p == nullptr || !p->m_tValue.isSliced())
        return false;
    bool marked = false;
    for (; p != nullptr && p->m_tValue.isSliced(); p = p->m_pNext) {
        NSDFrame& record = p->m_tValue;
        m_lastIndex = static_cast<int>(record.getIndex());
        const unsigned int q = record.getQuantizedLevel();
        const int outStay = m_nonSpeechScore + m_nonSpeechCost[q];
        const int outChange = m_speechScore + m_leaveSpeechCost + m_nonSpeechCost[q];
        // The frame's own cost is in both sums and cancels, so the choice rests on the earlier
        // scores and the change price.
        const bool outFromSpeech = outStay > outChange;
        const int newOut = outFromSpeech ? outChange : outStay;
        const int inStay = m_speechScore + m_speechCost[q];
        const int inChange = m_nonSpeechScore + m_enterSpeechCost + m_speechCost[q];
        const bool inFromSpeech = inChange > inStay;
        const int newIn = inFromSpeech ? inStay : inChange;
        // Only the difference of the scores matters; subtracting the smaller one keeps them from
        // growing with the input.
        const int least = std::min(newOut, newIn);
        m_nonSpeechScore = newOut - least;
        m_speechScore = newIn - least;
        // Both paths agree on the state before this frame, so the waiting frames are settled but
        // this one is not and joins the list afterwards. While they disagree, each path has stayed
        // in its own state, so one mark fits all waiting frames.
        if (outFromSpeech == inFromSpeech && m_waiting.size() > 0) {
            markWaitingFrames(frames, outFromSpeech);
            marked = true;
        }
        if (m_waiting.size() == 0)
            m_firstWaiting.remember(frames, p);
        m_waiting.append(record.getIndex());
        m_cursor.remember(frames, p);
    }
    return marked;
}

void NSDMarker::finish(NLinkedList<NSDFrame>& frames) {
    if (!m_initialised)
        Error::chuck("NSDMarker::finish() - NSDTracker::init() has to be called before running");
    if (frames.size() == 0)
        return;
    run(frames);
    // The last frame read is still waiting after run, so the undecided end of the input becomes
    // non-speech.
    markWaitingFrames(frames, false);
    // Fails if run stopped at a frame that was not sliced, since nothing from there on was marked.
    if (!frames.tail().isMarked())
        Error::chuck("NSDMarker::finish() - last frame un-marked. All frames should be marked at that point");
}
