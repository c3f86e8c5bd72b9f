#pragma once
// TSSpeechDetector: finds where speech starts and ends in the front end's feature frames and
// decides which frames the decoder gets. It keeps one record per frame and runs the level
// tracker, the slicer, the marker and the labeller over them, each on the records the one
// before has finished; frames are released at once, or only those labelled "good" when the
// labeller filters. An inactive detector releases every frame and decides nothing.
#include "base/nframe.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "frontend/nsdcursor.h"
#include "frontend/nsdframe.h"
#include "frontend/nsdlabel.h"
#include "frontend/nsdmark.h"
#include "frontend/nsdslice.h"
#include "frontend/nsdtrack.h"

class TSSpeechDetector {
public:
    TSSpeechDetector();
    ~TSSpeechDetector();

    // `ampIndex` must be below `frameDimension`, the dimension of the front end's frames. The
    // voice-activity mode (`useVAD`) is refused: it takes no frames, so no utterance could end.
    void init(NString const& cfg, unsigned int frameRate, unsigned int ampIndex, bool active, bool oneShot,
              bool cfgIsText, bool useVAD, unsigned int frameDimension);
    void feed(NFrame const& frame);
    void endfeed();
    bool isAvailable() const;
    NFrame getframe();
    bool isSOS() const;
    bool isEOS() const;
    NString getReport() const;
    unsigned int getFramesDone() const;
    void reset();
    void switchOff();
    bool run();
    bool eos() const;
    NString getFrameBuffer() const;

    void initProcess(NString const& cfg, bool const& cfgIsText);
    bool runProcess();
    bool endProcess();
    bool markFramesToReturn();

    unsigned int framesFed() const { return m_framesFed; }
    // Coefficient `ampIndex` of the frame in Q16, truncated toward zero.
    static int amplitude(NFrame const& frame, unsigned int const& ampIndex) {
        return static_cast<int>(frame[ampIndex] * 65536.0f);
    }

private:
    void checkInitialised(char const* method) const;
    void runStages();
    void finishStages();
    // The first record from the next one to hand out that is flagged and not handed out yet.
    NSDCursor::Element* nextReleased() const;

    NLinkedList<NSDFrame> m_frames;
    NSDTracker m_tracker;
    NSDSlicer m_slicer;
    NSDMarker m_marker;
    NSDLabeller m_labeller;
    bool m_initialised;
    bool m_ranAfterEnd;
    bool m_inputEnded;
    bool m_active;
    bool m_switchedOff;
    bool m_oneShot;
    unsigned int m_ampIndex;
    NString m_inactiveReport;
    unsigned int m_frameRate;
    unsigned int m_framesFed;
    unsigned int m_nextToReturn;
    bool m_useVAD;
    // Where the release rule goes on (every record before it has been judged), and the first
    // record that may still be handed out: both only move forward until the next reset.
    unsigned int m_nextToJudge;
    NSDCursor m_judged;
    mutable unsigned int m_nextCandidate;
    mutable NSDCursor m_candidate;
};
