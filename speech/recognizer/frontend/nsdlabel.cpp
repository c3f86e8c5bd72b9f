/*
 * Turns per-frame speech marks into a start and end decision and a final label for the frames
 * read. After init, run is called as frames gain marks: it resumes after m_lastIndex, labels each
 * marked frame "?", counts speech and pause, and moves m_state from 0 (before speech) to 1 (in
 * speech) and 2 (ended), or straight from 0 to 2. labelWaitingFrames replaces the "?" labels in
 * order from m_nextWaitingIndex, and report records the counts at the moment of decision. finish
 * forces a decision at the end of input, and reset clears the utterance but keeps the options.
 */
#include "frontend/nsdlabel.h"

#include <cmath>

#include "base/nerror.h"
#include "frontend/nsdcfg.h"

namespace {

// One time limit: its configuration key, its default in seconds and the name used in error
// messages.
struct TimeOption {
    char const* key;
    double seconds;
    char const* name;
};

// In the order of the configuration keys and of the labeller's fields.
TimeOption const kTimeOptions[] = {
    {"LABEL_INITTIMEOUT", 5.0, "InitTimeOut"},   {"LABEL_MAXPAUSE", 1.5, "MaxPause"},
    {"LABEL_MAXTIME", 15.0, "MaxTime"},          {"LABEL_MINSPEECH", 1.0, "MinSpeech"},
    {"LABEL_MAXSPEECH", 10.0, "MaxSpeech"},      {"LABEL_SOSEXTRATIME", 0.2, "SOSExtraTime"},
    {"LABEL_EOSEXTRATIME", 0.5, "EOSExtraTime"},
};

constexpr unsigned int kAll = 0xFFFFFFFFu;

}  // namespace

NSDLabeller::NSDLabeller()
    : m_initialised(false),
      m_initTimeoutFrames(0),
      m_maxPauseFrames(0),
      m_maxTimeFrames(0),
      m_minSpeechFrames(0),
      m_maxSpeechFrames(0),
      m_sosExtraFrames(0),
      m_eosExtraFrames(0),
      m_filterFrames(false),
      m_framesSeen(0),
      m_framesDone(0),
      m_speechFrames(0),
      m_pauseFrames(0),
      m_firstSpeechTransitionFrames(0),
      m_lastSpeechTransitionFrames(0),
      m_startAfterFrames(0),
      m_lastIndex(-1),
      m_nextWaitingIndex(0),
      m_state(0),
      m_labelledInRun(false),
      m_sos(false),
      m_eos(false) {}

NSDLabeller::~NSDLabeller() {
    m_reportText = "";
    m_marks.reset();
}

// Defaults go in first so that the configuration only has to override them. m_initialised is set
// last, so an init that throws leaves the labeller uninitialised and init can be called again.
void NSDLabeller::init(unsigned int const& timeScale, NString const& config, bool const& configIsText) {
    if (m_initialised)
        Error::chuck("NSDLabeller::init() - labeller already initialised");
    if (timeScale == 0)
        Error::chuck("NSDLabeller::init() - time scale (=%d) has to be strictly positive",
                     static_cast<int>(timeScale));
    setDefault(timeScale);
    loadOptions(timeScale, config, configIsText);
    reset();
    // With a minimum of 0, m_speechFrames < m_minSpeechFrames could never hold, and the initial
    // timeout in run could never fire.
    if (m_minSpeechFrames == 0)
        m_minSpeechFrames = 1;
    m_initialised = true;
}

// Maps an index of kTimeOptions to its member, so both lists must keep the same order. The option
// must be below 7.
unsigned int* NSDLabeller::countField(unsigned int const& option) {
    unsigned int* const counts[] = {&m_initTimeoutFrames, &m_maxPauseFrames,  &m_maxTimeFrames,
                                    &m_minSpeechFrames,   &m_maxSpeechFrames, &m_sosExtraFrames,
                                    &m_eosExtraFrames};
    return counts[option];
}

void NSDLabeller::setDefault(unsigned int const& timeScale) {
    m_reportText = "";
    m_filterFrames = false;
    // The conversion truncates to whole frames: 1.5 s at 100 frames a second gives 150.
    for (unsigned int i = 0; i < 7; ++i)
        *countField(i) = static_cast<unsigned int>(kTimeOptions[i].seconds * static_cast<double>(timeScale));
}

void NSDLabeller::loadOptions(unsigned int const& timeScale, NString const& config,
                              bool const& configIsText) {
    NSDConfig options;
    if (!options.load(config, configIsText))
        return;
    for (unsigned int i = 0; i < 7; ++i) {
        TimeOption const& option = kTimeOptions[i];
        if (!options.has(option.key))
            continue;
        // The added 0.0001 keeps a value that a float holds slightly too low from truncating to
        // one frame less. It also shifts the sign check below: 0 and -0.00005 pass as tiny
        // positive values, while -0.0002 becomes -0.0001 and is refused.
        const float w = static_cast<float>(static_cast<double>(options.fOpt(option.key)) + 0.0001);
        if (w <= 0.0f)
            Error::chuck("NSDLabeller::loadOptions() - %s (=%f) cannot be negative", option.name,
                         static_cast<double>(w));
        // The offset value must differ from the default by more than 0.001 to count as a change.
        // For a default of 0.2, 0.2005 becomes 0.2006 and the default count stays, while 0.3 at
        // 100 frames a second gives 30.
        if (std::fabs(static_cast<double>(w) - option.seconds) > 0.001) {
            NSDConfig::displayOptionChange(option.key, NString(option.seconds),
                                           NString(static_cast<double>(w)));
            *countField(i) = static_cast<unsigned int>(static_cast<float>(timeScale) * w);
        }
    }
    if (options.has("LABEL_FILTERFRAMES") && options.bOpt("LABEL_FILTERFRAMES")) {
        NSDConfig::displayOptionChange("LABEL_FILTERFRAMES", "false", "true");
        m_filterFrames = true;
    }
    // Checked after the loop because either option may have changed. At the end of a pause only
    // about m_maxPauseFrames frames are waiting, so no more than that can be kept as "good".
    if (m_eosExtraFrames > m_maxPauseFrames)
        Error::chuck("NSDLabeller::loadOptions() - EOSExtraFrames (=%d) cannot be superior to MaxPause (=%d)",
                     static_cast<int>(m_eosExtraFrames), static_cast<int>(m_maxPauseFrames));
}

// Prepares for a new utterance whose first frame has index 0. The cursors are cleared because they
// remember places in the previous frame list; the option counts and m_initialised stay.
void NSDLabeller::reset() {
    m_lastIndex = -1;
    m_state = 0;
    m_framesSeen = m_framesDone = m_speechFrames = m_pauseFrames = 0;
    m_firstSpeechTransitionFrames = m_lastSpeechTransitionFrames = m_startAfterFrames = 0;
    m_nextWaitingIndex = 0;
    m_marks.reset();
    m_reportText = "";
    m_sos = m_eos = false;
    m_reading.clear();
    m_waiting.clear();
}

void NSDLabeller::checkInitialised(char const* method) const {
    if (!m_initialised)
        Error::chuck("NSDLabeller::%s() - labeller not initialised", method);
}

bool const& NSDLabeller::isSOS() const {
    checkInitialised("isSOS");
    return m_sos;
}

bool const& NSDLabeller::isEOS() const {
    checkInitialised("isEOS");
    return m_eos;
}

unsigned int const& NSDLabeller::getFramesDone() const {
    checkInitialised("getFramesDone");
    return m_framesDone;
}

// The report exists only once a decision has set m_eos. The reference is to the member, so a later
// reset empties the text the caller sees.
NString const& NSDLabeller::getReport() const {
    checkInitialised("getReport");
    if (!m_eos)
        Error::chuck("NSDLabeller::getReport() - report not ready");
    return m_reportText;
}

// Gives the label to at most count frames, starting at the first one still waiting. It stops early
// at a frame that run has not read yet, so passing the tail index plus one means all waiting
// frames.
void NSDLabeller::labelWaitingFrames(NLinkedList<NSDFrame>& frames, NString const& label,
                                     unsigned int const& count) {
    // Frames may have been removed from the front of the list, so places are worked out from the
    // head's index. A head beyond m_nextWaitingIndex means that a frame was removed while it still
    // waited for its label.
    const unsigned int head = frames.head().getIndex();
    if (head > m_nextWaitingIndex)
        Error::chuck(
            "NSDLabeller::labelWaitingFrames() - the first waiting frame (index: %d) must come after the "
            "head frame (index: %d)",
            static_cast<int>(m_nextWaitingIndex), static_cast<int>(head));
    unsigned int position = m_nextWaitingIndex - head;
    if (position == frames.size() || count == 0)
        return;
    // Added in 64 bits so that a very large count cannot wrap round to a small end.
    const unsigned long long end = position + static_cast<unsigned long long>(count);
    NSDCursor::Element* p = m_waiting.find(frames, m_nextWaitingIndex);
    for (; p != nullptr && position < end && p->m_tValue.isLabelled(); p = p->m_pNext, ++position) {
        NSDFrame& record = p->m_tValue;
        // Only a frame that still carries "?" may be given its final label here.
        if (!record.hasLabel("?"))
            Error::chuck("NSDLabeller::labelWaitingFrames() - this waiting frame (%d) is not a waiting frame",
                         static_cast<int>(position));
        record.addLabel(label);
        ++m_framesDone;
        m_nextWaitingIndex = record.getIndex() + 1;
        m_waiting.remember(frames, p);
    }
    m_labelledInRun = true;
}

// The limit counts all frames seen, leading silence included. Reached in state 0, it also ends the
// utterance: the waiting frames become "good" while m_sos stays false.
void NSDLabeller::checkTime(NLinkedList<NSDFrame>& frames, unsigned int const& endCount) {
    if (m_framesSeen < m_maxTimeFrames)
        return;
    report("maxTime", m_framesSeen);
    labelWaitingFrames(frames, "good", endCount);
    m_state = 2;
}

// Each speech frame in state 1 has already made the frames before it "good", so what waits here is
// the pause after the last speech. The two calls must keep this order, since each starts at the
// first waiting frame: with 20 quiet frames and 5 to keep, 5 become "good" and 15 "superfluous".
void NSDLabeller::endInSpeech(NLinkedList<NSDFrame>& frames, NString const& reason, unsigned int const& stop,
                              unsigned int const& endCount) {
    report(reason, stop);
    labelWaitingFrames(frames, "good", m_eosExtraFrames);
    labelWaitingFrames(frames, "superfluous", endCount);
    m_state = 2;
}

// Returns true when waiting frames got a final label in this call; frames that only received "?"
// do not count.
bool NSDLabeller::run(NLinkedList<NSDFrame>& frames) {
    if (!m_initialised)
        Error::chuck("NSDLabeller::run() - NSDLabeller::init() has to be called before running");
    if (frames.size() == 0)
        return false;
    const unsigned int endCount = frames.tail().getIndex() + 1;
    // Offset of the next unread frame from the head. If the head already lies beyond that frame,
    // the unsigned subtraction wraps to a huge value and ends in the index error below.
    const unsigned int position = static_cast<unsigned int>(m_lastIndex + 1) - frames.head().getIndex();
    if (position == frames.size())
        return false;
    if (position > frames.size())
        frames[position];  // the list's index error
    NSDCursor::Element* p = m_reading.find(frames, static_cast<unsigned int>(m_lastIndex + 1));
    if (p == nullptr || !p->m_tValue.isMarked())
        return false;
    m_labelledInRun = false;
    // Stops at the first unmarked frame, so marks are consumed without gaps and the next call
    // resumes there.
    for (; p != nullptr && p->m_tValue.isMarked(); p = p->m_pNext) {
        NSDFrame& record = p->m_tValue;
        // The frame must be waiting before the decisions below, because they may label it in this
        // same pass.
        record.addLabel("?");
        ++m_framesSeen;
        const bool speech = record.getMark();
        m_marks.append(speech);
        m_lastIndex = static_cast<int>(record.getIndex());
        m_reading.remember(frames, p);
        if (speech) {
            // Counts the frames up to and including the latest speech frame: 10 quiet and 12
            // speech frames give 22.
            m_lastSpeechTransitionFrames = m_framesSeen;
            ++m_speechFrames;
            m_pauseFrames = 0;
        } else {
            ++m_pauseFrames;
        }
        if (m_state == 0) {
            // m_pauseFrames is the current quiet stretch, not the total, so one speech frame
            // restarts the timeout.
            if (m_pauseFrames >= m_initTimeoutFrames && m_speechFrames < m_minSpeechFrames) {
                report("initialTimeout", 0);
                labelWaitingFrames(frames, "rejected", endCount);
                m_state = 2;
                continue;
            }
            if (!speech || m_speechFrames < m_minSpeechFrames) {
                // Holds the number of frames before the first speech, with 0 for not yet set.
                // Speech at the very first frame therefore sets nothing, and the next speech frame
                // does.
                if (speech && m_firstSpeechTransitionFrames == 0 && m_framesSeen > 1)
                    m_firstSpeechTransitionFrames = m_framesSeen - 1;
                checkTime(frames, endCount);
                continue;
            }
            // Needed when the first speech frame already reaches the minimum and the branch above
            // is skipped.
            if (m_firstSpeechTransitionFrames == 0 && m_framesSeen > 1)
                m_firstSpeechTransitionFrames = m_framesSeen - 1;
            // Signed, because the extra frames can reach back before frame 0: 2 - 3 gives -1,
            // which is clamped to 0. With 10 - 3, 7 frames become "initial" and the 3 quiet frames
            // after them are kept.
            const int start =
                static_cast<int>(m_firstSpeechTransitionFrames) - static_cast<int>(m_sosExtraFrames);
            m_startAfterFrames = static_cast<unsigned int>(NSDConfig::maxFrame(0, start));
            labelWaitingFrames(frames, "initial", m_startAfterFrames);
            m_state = 1;
            m_sos = true;
        }
        // Not an else branch: the frame that starts speech goes on through the checks of state 1,
        // which turn the remaining waiting frames "good".
        if (m_state == 1) {
            // The total of speech frames counts here, including those before the start was
            // decided, and pauses do not reset it.
            if (m_speechFrames >= m_maxSpeechFrames) {
                report("maxSpeech", m_framesSeen);
                labelWaitingFrames(frames, "good", endCount);
                m_state = 2;
                continue;
            }
            if (speech) {
                // Speech after a short pause also makes the quiet frames of that pause "good".
                labelWaitingFrames(frames, "good", endCount);
            } else if (m_pauseFrames >= m_maxPauseFrames) {
                endInSpeech(frames, "maxPause", m_eosExtraFrames + m_lastSpeechTransitionFrames, endCount);
                continue;
            }
            checkTime(frames, endCount);
            continue;
        }
        // Reached only in state 2 by frames read after the decision, since the deciding frame
        // leaves through a continue above.
        labelWaitingFrames(frames, "trailing", endCount);
    }
    return m_labelledInRun;
}

// Reads what is left, then decides if run has not. Without enough speech all waiting frames are
// "rejected". An empty list produces no report, so isEOS stays as it was.
void NSDLabeller::finish(NLinkedList<NSDFrame>& frames) {
    checkInitialised("finish");
    if (frames.size() == 0)
        return;
    run(frames);
    const unsigned int endCount = frames.tail().getIndex() + 1;
    if (m_state == 0) {
        report("endOfInput", 0);
        labelWaitingFrames(frames, "rejected", endCount);
        m_state = 2;
    } else if (m_state == 1) {
        // Input may end before the extra frames are complete: with the last speech at 22, 5 extra
        // and 25 frames seen, the stop is 25, not 27.
        const int stop =
            NSDConfig::minFrame(static_cast<int>(m_framesSeen),
                                static_cast<int>(m_eosExtraFrames + m_lastSpeechTransitionFrames));
        endInSpeech(frames, "endOfInput", static_cast<unsigned int>(stop), endCount);
    }
    labelWaitingFrames(frames, "trailing", endCount);
}

// Packs the marks into the positions where they change, followed by the total count. 10 quiet, 12
// speech and 20 quiet frames give 10, 22, 42. The list does not tell whether the first stretch is
// speech.
NLinkedList<int> NSDLabeller::marksPack() const {
    NLinkedList<int> changes;
    if (m_marks.size() == 0)
        return changes;
    int position = 0;
    bool previous = m_marks.head();
    for (auto* p = m_marks.firstElement(); p != nullptr; p = p->m_pNext, ++position) {
        if (p->m_tValue != previous)
            changes.append(position);
        previous = p->m_tValue;
    }
    changes.append(position);
    return changes;
}

// Appends the fields to m_reportText, which reset empties. Callers in this class move to state 2
// afterwards, so run and finish write one report per utterance. startAfterFrames stays 0 if speech
// never started.
void NSDLabeller::report(NString const& reason, unsigned int stopAfterFrames) {
    NSDConfig::reportString(m_reportText, "reason", reason);
    NSDConfig::reportIntList(m_reportText, "marks", marksPack());
    NSDConfig::reportInt(m_reportText, "startAfterFrames", static_cast<int>(m_startAfterFrames));
    NSDConfig::reportInt(m_reportText, "stopAfterFrames", static_cast<int>(stopAfterFrames));
    NSDConfig::reportInt(m_reportText, "eosDecideFrame", static_cast<int>(m_framesSeen));
    NSDConfig::reportInt(m_reportText, "speechFrames", static_cast<int>(m_speechFrames));
    NSDConfig::reportInt(m_reportText, "firstSpeechTransitionFrames",
                         static_cast<int>(m_firstSpeechTransitionFrames));
    NSDConfig::reportInt(m_reportText, "lastSpeechTransitionFrames",
                         static_cast<int>(m_lastSpeechTransitionFrames));
    m_eos = true;
}
