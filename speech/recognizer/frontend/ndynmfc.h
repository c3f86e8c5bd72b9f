#pragma once
// NDynamicMFCC: appends first and second differences to a stream of static frames. An output
// frame lags the newest input by both regression windows; at the end of input the frames still
// owed are made by repeating the last frame as future context.
#include "base/narray.h"
#include "base/nlinkedlist.h"
#include "frontend/ndelta.h"

class NDynamicMFCC {
public:
    NDynamicMFCC();

    void init(unsigned const& deltaWindow, unsigned const& accWindow, unsigned const& dimension);
    void reset();
    // Takes the next static frame; true when an output frame is ready.
    bool isFrame(NArray<int> const& staticFrame);
    // Call at the end of input until it answers true; each false answer readies one more frame.
    bool finish();
    NArray<int> const& getFrame() const;

private:
    void makeFrame(NArray<int> const& acceleration);

    NArray<int> m_frame;
    bool m_bReady;
    bool m_bInitialised;
    NLinkedList<NArray<int>> m_statics;
    NLinkedList<NArray<int>> m_deltas;
    unsigned int m_nDeltaWindow;
    unsigned int m_nAccWindow;
    unsigned int m_nFlushDelta;
    unsigned int m_nFlushAcc;
    unsigned int m_nStaticIndex;
    unsigned int m_nDeltaIndex;
    unsigned int m_nDimension;
    NDelta m_delta;
    NDelta m_acceleration;
};
