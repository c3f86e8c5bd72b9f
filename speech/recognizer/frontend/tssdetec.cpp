/*
 * Collects a record for each frame fed and lets the stages fill it in until the release rule can
 * judge it. feed() does this at once: it appends the record, runs the stages and calls
 * markFramesToReturn(), after which isAvailable() and getframe() hand out the flagged frames in
 * order. endfeed() makes the stages settle what is still open; callers that poll then use run()
 * and eos(). m_nextToJudge and m_nextCandidate, with their cursors, keep the two passes from
 * rescanning the list, and reset() must clear them together with the records. init() works once
 * per object, and reset() begins a new utterance.
 */
#include "frontend/tssdetec.h"

#include "base/nerror.h"

TSSpeechDetector::TSSpeechDetector()
    : m_initialised(false),
      m_ranAfterEnd(false),
      m_inputEnded(false),
      m_active(false),
      m_switchedOff(true),
      m_oneShot(false),
      m_ampIndex(0),
      m_inactiveReport("speech detector inactive"),
      m_frameRate(1),
      m_framesFed(0),
      m_nextToReturn(0),
      m_useVAD(false),
      m_nextToJudge(0),
      m_nextCandidate(0) {}

// The members then go in reverse order: the labeller, the marker and last the frame list with
// every record still in it.
TSSpeechDetector::~TSSpeechDetector() {
    m_inactiveReport = "";
}

// The checks come before any member is changed, and m_initialised is set only after the stages
// have loaded their options. If a stage throws, the detector still counts as uninitialised.
void TSSpeechDetector::init(NString const& cfg, unsigned int frameRate, unsigned int ampIndex, bool active,
                            bool oneShot, bool cfgIsText, bool useVAD, unsigned int frameDimension) {
    if (m_initialised)
        Error::chuck("TSSpeechDetector::init() - processor already initialised");
    if (frameRate == 0)
        Error::chuck("TSSpeechDetector::init() - frame rate (%d) must be strictly positive",
                     static_cast<int>(frameRate));
    if (ampIndex >= frameDimension)
        Error::chuck("TSSpeechDetector::init() - sdparam (=%d) must be below the frame dimension (=%d)",
                     static_cast<int>(ampIndex), static_cast<int>(frameDimension));
    if (useVAD)
        Error::chuck(
            "TSSpeechDetector::init() - advancedvad is not supported: the voice activity detector "
            "takes no frames, so no utterance could end");
    m_active = active;
    m_frameRate = frameRate;
    m_ampIndex = ampIndex;
    m_useVAD = useVAD;
    m_oneShot = oneShot;
    if (active)
        initProcess(cfg, cfgIsText);
    // Stays true for an inactive detector, because reset() returns before clearing it. isSOS() and
    // isEOS() then answer false without asking a labeller that initProcess() never set up.
    m_switchedOff = !active;
    m_initialised = true;
    reset();
}

void TSSpeechDetector::initProcess(NString const& cfg, bool const& cfgIsText) {
    m_tracker.init(m_oneShot, m_frameRate, cfg, cfgIsText);
    m_slicer.init(cfg, cfgIsText);
    m_marker.init(m_frameRate, cfg, cfgIsText);
    m_labeller.init(m_frameRate, cfg, cfgIsText);
}

void TSSpeechDetector::checkInitialised(char const* method) const {
    if (!m_initialised)
        Error::chuck("TSSpeechDetector::%s() - process non initialised", method);
}

void TSSpeechDetector::reset() {
    m_inputEnded = m_ranAfterEnd = false;
    m_framesFed = m_nextToReturn = m_nextToJudge = m_nextCandidate = 0;
    // The cursors remember elements of m_frames, so they have to be forgotten when the list is
    // emptied.
    m_judged.clear();
    m_candidate.clear();
    m_frames.reset();
    if (!m_active)
        return;
    m_switchedOff = false;
    m_tracker.reset();
    m_slicer.reset();
    m_marker.reset();
    m_labeller.reset();
}

void TSSpeechDetector::feed(NFrame const& frame) {
    checkInitialised("feed");
    if (frame.size() == 0)
        Error::chuck("TSSpeechDetector::feed() - empty data frame");
    // Tested before the append, so a refused frame leaves no record and uses up no index;
    // amplitude() reads this coefficient unchecked.
    if (frame.size() <= m_ampIndex)
        Error::chuck("TSSpeechDetector::feed() - frame of dimension %d has no coefficient %d",
                     static_cast<int>(frame.size()), static_cast<int>(m_ampIndex));
    m_frames.append(NSDFrame());
    m_frames.tail().init(frame, amplitude(frame, m_ampIndex), m_framesFed);
    ++m_framesFed;
    runStages();
    markFramesToReturn();
}

void TSSpeechDetector::runStages() {
    // The order is fixed, and && stops the chain at the first stage that returns false, so later
    // stages do not run in that call.
    if (m_active && m_tracker.run(m_frames) && m_slicer.run(m_frames) && m_marker.run(m_frames))
        m_labeller.run(m_frames);
}

// Unlike runStages() this does not stop early: each stage must settle its open records before the
// next one finishes. run() repeats the call after endfeed().
void TSSpeechDetector::finishStages() {
    if (!m_active)
        return;
    m_tracker.finish(m_frames);
    m_slicer.finish(m_frames);
    m_marker.finish(m_frames);
    m_labeller.finish(m_frames);
}

bool TSSpeechDetector::runProcess() {
    if (m_frames.size() == 0)
        return false;
    runStages();
    return markFramesToReturn();
}

void TSSpeechDetector::endfeed() {
    checkInitialised("endfeed");
    endProcess();
    m_inputEnded = true;
}

bool TSSpeechDetector::endProcess() {
    finishStages();
    return markFramesToReturn();
}

// Flags the frames that may leave, going on from the first record not judged yet. Without
// filtering that is each new record. With filtering only "good" ones are flagged, and records with
// another final label are passed over for good. The result is also true when frames flagged
// earlier are still waiting.
bool TSSpeechDetector::markFramesToReturn() {
    const bool filtering = m_active && m_labeller.isFiltering();
    bool flagged = false;
    for (NSDCursor::Element* p = m_judged.find(m_frames, m_nextToJudge); p != nullptr; p = p->m_pNext) {
        NSDFrame& record = p->m_tValue;
        if (filtering) {
            // Final labels come in frame order: the first record without one ends the pass.
            if (!record.isLabelled() || record.hasLabel("?"))
                break;
            if (record.hasLabel("good") && !record.isReturned()) {
                record.setToReturn();
                flagged = true;
            }
        } else if (!record.isReturned()) {
            record.setToReturn();
            flagged = true;
        }
        // Not reached for the record that breaks the loop, so the next call starts with that one
        // again.
        m_nextToJudge = record.getIndex() + 1;
        m_judged.remember(m_frames, p);
    }
    return flagged || isAvailable();
}

// Moves m_nextCandidate past records that can no longer leave, so repeated polling stays cheap. If
// frames 0 to 39 were rejected and 40 has no final label, the position stops at 40 and the next
// call looks there first.
NSDCursor::Element* TSSpeechDetector::nextReleased() const {
    if (m_nextCandidate < m_nextToReturn)
        m_nextCandidate = m_nextToReturn;
    for (NSDCursor::Element* p = m_candidate.find(m_frames, m_nextCandidate); p != nullptr; p = p->m_pNext) {
        NSDFrame const& record = p->m_tValue;
        if (record.isToReturn() && !record.isReturned())
            return p;
        // A record the release rule has judged without flagging it is never flagged later.
        if (record.getIndex() >= m_nextToJudge)
            return nullptr;
        m_nextCandidate = record.getIndex() + 1;
        m_candidate.remember(m_frames, p);
    }
    return nullptr;
}

bool TSSpeechDetector::isAvailable() const {
    checkInitialised("isAvailable");
    return nextReleased() != nullptr;
}

NFrame TSSpeechDetector::getframe() {
    checkInitialised("getframe");
    if (m_frames.size() == 0)
        m_frames.head();  // the list's error for an empty list
    NSDCursor::Element* p = nextReleased();
    if (p == nullptr)
        Error::chuck("TSSpeechDetector::getframe() - no frame available");
    // Moving past this record is what keeps a frame from being handed out twice.
    m_nextToReturn = p->m_tValue.getIndex() + 1;
    m_candidate.remember(m_frames, p);
    return p->m_tValue.getDataFrame();
}

bool TSSpeechDetector::isSOS() const {
    checkInitialised("isSOS");
    return !m_switchedOff && m_labeller.isSOS();
}

bool TSSpeechDetector::isEOS() const {
    checkInitialised("isEOS");
    return !m_switchedOff && m_labeller.isEOS();
}

// Hides the start and end decisions, while the stages keep running and frames are still released.
// Once the end has been decided the call has no effect. For an active detector the next reset()
// lifts it.
void TSSpeechDetector::switchOff() {
    checkInitialised("switchOff");
    if (!m_switchedOff && m_labeller.isEOS())
        return;
    m_switchedOff = true;
}

NString TSSpeechDetector::getReport() const {
    checkInitialised("getReport");
    if (!m_active)
        return m_inactiveReport;
    // Asks the labeller directly, so a report can be had even after switchOff() has hidden the
    // end.
    if (!m_labeller.isEOS())
        Error::chuck("TSSpeechDetector::getReport() - report not made yet");
    return m_labeller.getReport();
}

unsigned int TSSpeechDetector::getFramesDone() const {
    checkInitialised("getFramesDone");
    // An inactive detector labels nothing.
    return m_active ? m_labeller.getFramesDone() : 0;
}

bool TSSpeechDetector::run() {
    checkInitialised("run");
    if (m_frames.size() == 0)
        return false;
    if (!m_inputEnded)
        return runProcess();
    // eos() insists on this call after endfeed().
    m_ranAfterEnd = true;
    finishStages();
    markFramesToReturn();
    return true;
}

bool TSSpeechDetector::eos() const {
    checkInitialised("eos");
    if (!m_inputEnded)
        Error::chuck(
            "TSSpeechDetector::eos() - TSSpeechDetector::endfeed() has to be called before checking if "
            "there won't be any more available frames");
    if (!m_ranAfterEnd)
        Error::chuck(
            "TSSpeechDetector::eos() - TSSpeechDetector::run() has to be called one more time after "
            "endfeed() has been called");
    unsigned int position = 0;
    for (auto* p = m_frames.firstElement(); p != nullptr; p = p->m_pNext, ++position) {
        NSDFrame const& record = p->m_tValue;
        // Frames already handed out need no check. Those after them must carry a final label, and
        // one that is flagged but not yet taken means the stream is not over.
        if (record.getIndex() < m_nextToReturn)
            continue;
        if (!record.isLabelled() || record.hasLabel("?"))
            Error::chuck(
                "TSSpeechDetector::eos() - i (=%d) should be equal to the size of the buffer at this point "
                "(size=%d)",
                static_cast<int>(position), static_cast<int>(m_frames.size()));
        if (record.isToReturn() && !record.isReturned())
            return false;
    }
    return true;
}

NString TSSpeechDetector::getFrameBuffer() const {
    NString table("# i amplitude lower thresh upper quantizedLevel mark toRet isRet status");
    for (auto* p = m_frames.firstElement(); p != nullptr; p = p->m_pNext) {
        NSDFrame const& r = p->m_tValue;
        // The tracker's three levels exist only once it has handled the record; until then the
        // columns show -1, as do the level and mark columns before their stages.
        const bool tracked = r.isTracked();
        // Levels are stored in Q16: 98304 prints as 1.500.
        auto level = [](int const& value) { return static_cast<double>(value) / 65536.0; };
        NString line;
        line.printf("%-8d%-8.3f%-8.3f%-8.3f%-8.3f%-8d%-8d%-8d%-8d%-8s", static_cast<int>(r.getIndex()),
                    level(r.getAmplitude()), tracked ? level(r.getLower()) : -1.0,
                    tracked ? level(r.getThreshold()) : -1.0, tracked ? level(r.getUpper()) : -1.0,
                    r.isSliced() ? static_cast<int>(r.getQuantizedLevel()) : -1,
                    r.isMarked() ? static_cast<int>(r.getMark()) : -1, static_cast<int>(r.isToReturn()),
                    static_cast<int>(r.isReturned()), r.isLabelled() ? r.getLabel().pointer() : "<none>");
        table += NString("\n") + line;
    }
    return table;
}
