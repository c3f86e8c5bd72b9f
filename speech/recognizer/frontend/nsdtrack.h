#pragma once
// NSDTracker: the detector's first stage. It follows a lower level that hugs the background and
// an upper level that follows loud stretches of the frame amplitude, and gives every frame a
// speech threshold between them. Continuous mode tracks frames as they come once a start-up
// window has set the first lower level; one-shot mode waits for the end of input and gives the
// whole utterance one pair of levels. Levels are Q16, the weight Q8, durations in frames.
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "frontend/nsdcursor.h"
#include "frontend/nsdframe.h"

class NSDTracker {
public:
    NSDTracker();

    void init(bool const& oneShot, unsigned int const& timeScale, NString const& cfg, bool const& cfgIsText);
    bool run(NLinkedList<NSDFrame>& frames);
    void finish(NLinkedList<NSDFrame>& frames);
    void reset();
    void setDefault();

    void setUpper(int const& amplitude);
    void setLower(int const& amplitude);
    void setThreshold();
    bool medianN(NLinkedList<NSDFrame> const& frames, int& median) const;
    bool runULTracker(NLinkedList<NSDFrame>& frames);
    void runOneShot(NLinkedList<NSDFrame>& frames);

    unsigned int sniffSize() const { return m_sniffSize; }
    unsigned int timeOut() const { return m_timeOut; }
    int minSig() const { return m_minSig; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    int threshold() const { return m_threshold; }

private:
    void loadOptions(NString const& cfg, bool const& cfgIsText);

    bool m_initialised;
    bool m_oneShot;
    bool m_finished;
    bool m_bootstrap;
    float m_ampScale;
    unsigned int m_sniffSize;
    int m_minSig;
    int m_switchOffset;
    int m_initUpper;
    int m_initLower;
    int m_uDecay;
    int m_lDecayUp;
    int m_lDecayDown;
    unsigned int m_timeOut;
    int m_alpha;
    unsigned int m_timeScale;
    int m_threshold;
    int m_upper;
    int m_lower;
    unsigned int m_aboveCount;
    unsigned int m_lastIndex;
    NSDCursor m_cursor;
};
