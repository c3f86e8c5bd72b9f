#pragma once
// NWavChunk2HTKFrames: the configurable driver of the front end. Reads the "KEY = VALUE" front-end
// configuration, sets up the static and difference stages and turns every chunk of 16-bit
// samples into the float feature frames it completes, pushed onto a frame queue.
#include "base/narray.h"
#include "base/nframe.h"
#include "base/nqueue.h"
#include "base/nstring.h"
#include "frontend/ndynmfc.h"
#include "frontend/nstatmfc.h"

class NWavChunk2HTKFrames {
public:
    NWavChunk2HTKFrames();

    // Refuses, besides the values the file may not hold, a frame shift of 0 or above the window
    // length plus one sample, and a band whose lower edge is not below its upper edge.
    void init(NString const& configFile, unsigned int const& sampleRate, bool const& flag);
    void loadCfg(NString const& configFile);
    void run(short const* samples, unsigned int const& count, NQueue<NFrame>& queue);
    void finish(NQueue<NFrame>& queue);
    // A new utterance: drops the carried samples and any history an unfinished one left behind.
    void reset();

    unsigned short parmCode() const;
    unsigned int frameSize() const;
    unsigned int numStatic() const { return m_nNumStatic; }
    float getFrameRate() const;
    bool isTypeInt4() const { return true; }
    unsigned int windowLength() const { return m_nWindowLen; }
    unsigned int frameShift() const { return m_nFrameShift; }

    void resetOpt();
    void changeSamRate(unsigned int const& a_iSampleRate);
    void initStatic();
    void initDyn();

private:
    void toOutType(NArray<int> const& in);
    void c0Invert();
    void parseTargetKind();
    void checkBand() const;

    NArray<int> m_staticFrame;
    NFrame m_outFrame;
    NStaticMFCC m_static;
    NDynamicMFCC m_dynamic;
    bool m_bInitialised;
    bool m_bC0First;
    float m_fOutScale;
    NString m_sConfigFile;
    NString m_sTargetKind;
    NString m_sSourceKind;
    NString m_sSourceFormat;
    int m_iSourceRate;
    float m_fTargetRate;
    bool m_bSaveCompressed;
    bool m_bSaveWithCrc;
    float m_fWindowSize;
    bool m_bUseHamming;
    float m_fPreemCoef;
    bool m_bZeroMean;
    unsigned int m_nNumChans;
    float m_fLoFreq;
    float m_fHiFreq;
    unsigned int m_nNumCeps;
    bool m_bC0;
    unsigned int m_nCepLifter;
    float m_fMelFloor;
    float m_fMelScale;
    unsigned int m_nSampleRate;
    unsigned int m_nWindowLen;
    unsigned int m_nFrameShift;
    bool m_bDynamic;
    unsigned int m_nDeltaWindow;
    unsigned int m_nAccWindow;
    unsigned int m_nNumStatic;
};
