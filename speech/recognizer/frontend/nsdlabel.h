#pragma once
// NSDLabeller: the detector's last stage. It reads the marks of the frames in order, decides
// start and end of speech with the time limits (start after enough speech, end after a long
// pause, too much speech or too much time, or at the end of input) and gives every frame its
// final label: "initial", "good", "superfluous", "trailing" or "rejected", by way of the waiting
// label "?". With the decision it writes the report the recogniser reads back.
#include "base/nautostr.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "frontend/nsdcursor.h"
#include "frontend/nsdframe.h"

class NSDLabeller {
public:
    NSDLabeller();
    ~NSDLabeller();

    void init(unsigned int const& timeScale, NString const& config, bool const& configIsText);
    void setDefault(unsigned int const& timeScale);
    void loadOptions(unsigned int const& timeScale, NString const& config, bool const& configIsText);
    void reset();
    bool run(NLinkedList<NSDFrame>& frames);
    void finish(NLinkedList<NSDFrame>& frames);

    bool isFiltering() const { return m_filterFrames; }
    bool const& isSOS() const;
    bool const& isEOS() const;
    unsigned int const& getFramesDone() const;
    NString const& getReport() const;

    // The frame counts of the options, in the order of the configuration keys.
    unsigned int initTimeoutFrames() const { return m_initTimeoutFrames; }
    unsigned int maxPauseFrames() const { return m_maxPauseFrames; }
    unsigned int maxTimeFrames() const { return m_maxTimeFrames; }
    unsigned int minSpeechFrames() const { return m_minSpeechFrames; }
    unsigned int maxSpeechFrames() const { return m_maxSpeechFrames; }
    unsigned int sosExtraFrames() const { return m_sosExtraFrames; }
    unsigned int eosExtraFrames() const { return m_eosExtraFrames; }

    void labelWaitingFrames(NLinkedList<NSDFrame>& frames, NString const& label, unsigned int const& count);
    NLinkedList<int> marksPack() const;
    void report(NString const& reason, unsigned int stopAfterFrames);

private:
    void checkInitialised(char const* method) const;
    // The frame count of time option `option`, in the order of the configuration keys.
    unsigned int* countField(unsigned int const& option);
    // The time limit checked after a frame in states 0 and 1.
    void checkTime(NLinkedList<NSDFrame>& frames, unsigned int const& endCount);
    // Ends the utterance inside speech: `eosExtraFrames` waiting frames stay "good".
    void endInSpeech(NLinkedList<NSDFrame>& frames, NString const& reason, unsigned int const& stop,
                     unsigned int const& endCount);

    bool m_initialised;
    unsigned int m_initTimeoutFrames;
    unsigned int m_maxPauseFrames;
    unsigned int m_maxTimeFrames;
    unsigned int m_minSpeechFrames;
    unsigned int m_maxSpeechFrames;
    unsigned int m_sosExtraFrames;
    unsigned int m_eosExtraFrames;
    bool m_filterFrames;
    unsigned int m_framesSeen;
    unsigned int m_framesDone;
    unsigned int m_speechFrames;
    unsigned int m_pauseFrames;
    unsigned int m_firstSpeechTransitionFrames;
    unsigned int m_lastSpeechTransitionFrames;
    unsigned int m_startAfterFrames;
    int m_lastIndex;
    unsigned int m_nextWaitingIndex;
    unsigned int m_state;
    bool m_labelledInRun;
    NLinkedList<bool> m_marks;
    bool m_sos;
    bool m_eos;
    NAutoString m_reportText;
    NSDCursor m_reading;
    NSDCursor m_waiting;
};
