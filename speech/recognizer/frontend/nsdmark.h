#pragma once
// NSDMarker: the detector's third stage. A best path over two states, outside speech and in
// speech, with costs per frame by state and level and a cost for each change of state, marks
// every sliced frame; frames wait until the best paths of both states agree on where they came
// from. Costs and scores are Q8.
#include "base/narray.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "frontend/nsdcursor.h"
#include "frontend/nsdframe.h"

class NSDMarker {
public:
    NSDMarker();
    ~NSDMarker();

    void init(unsigned int const& timeScale, NString const& cfg, bool const& cfgIsText);
    bool run(NLinkedList<NSDFrame>& frames);
    void finish(NLinkedList<NSDFrame>& frames);
    void markWaitingFrames(NLinkedList<NSDFrame>& frames, bool const& mark);
    void reset();
    void initCosts();
    void setDefault(unsigned int const& timeScale);
    static int argMin(int const& first, int const& second) { return second < first ? 2 : 1; }

    NArray<int> const& nonSpeechCost() const { return m_nonSpeechCost; }
    NArray<int> const& speechCost() const { return m_speechCost; }

private:
    void loadOptions(unsigned int const& timeScale, NString const& cfg, bool const& cfgIsText);

    bool m_initialised;
    float m_click;
    float m_gap;
    float m_breath;
    NArray<int> m_nonSpeechCost;
    NArray<int> m_speechCost;
    int m_enterSpeechCost;
    int m_leaveSpeechCost;
    int m_nonSpeechScore;
    int m_speechScore;
    NLinkedList<unsigned int> m_waiting;
    int m_lastIndex;
    NSDCursor m_cursor;
    NSDCursor m_firstWaiting;
};
