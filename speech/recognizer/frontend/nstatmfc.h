#pragma once
// NStaticMFCC: cuts a stream of 16-bit chunks of any length into overlapping windows (one every
// frame shift), carries an unfinished window's samples over to the next chunk, pre-emphasises
// each window and turns it into one frame of static cepstra.
#include "base/narray.h"
#include "frontend/nwin2mfc.h"

class NStaticMFCC {
public:
    NStaticMFCC();

    // The frame shift must lie in 1 ... windowLen + 1: a shift of 0 would return one window
    // forever and a longer one would skip samples the carrying cannot hold.
    void init(unsigned const& frameShift, unsigned const& sampleRate, unsigned const& windowLen,
              bool const& useHamming, float const& preemCoef, bool const& zeroMean, unsigned const& numChans,
              float const& loFreq, float const& hiFreq, unsigned const& cepLifter, unsigned const& numCeps,
              float const& melFloor, float const& melScale);
    void start(short const* samples, unsigned const& count);
    // True when the current chunk completed the next window (the frame is in getFrame()); false
    // when the chunk's remaining samples were kept for the next one.
    bool isFrame();
    NArray<int> const& getFrame() const { return m_frame; }
    void reset();
    void preemph();
    float const& getScalingFactor() const { return m_win2mfcc.getScalingFactor(); }

private:
    short sampleAt(int const& i) const;

    bool m_bInitialised;
    NArray<int> m_frame;
    NArray<int> m_window;
    int m_iNextSample;
    NWin2MFCC m_win2mfcc;
    int m_iPreemCoef;
    NArray<short> m_carried;
    unsigned int m_nWindowLen;
    unsigned int m_nShift;
    unsigned int m_nCeps;
    int m_iWindowStart;
    int m_iNeeded;
    short const* m_pChunk;
    unsigned int m_nChunk;
};
