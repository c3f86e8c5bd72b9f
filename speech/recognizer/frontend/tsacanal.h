#pragma once
// TSAcAnal: the recogniser's acoustic analysis. Audio chunks (bytes or samples) or ready-made
// feature frames go in; feature frames come out of a queue that holds its newest frame back
// until endfeed() announces the end of input.
#include "base/nframe.h"
#include "base/nqueue.h"
#include "base/nstring.h"
#include "frontend/nwav2htk.h"

class TSAcAnal {
public:
    TSAcAnal();

    void init(NString const& configFile, unsigned int a_iSamRate, NString const& format, bool flag);
    // 16-bit little-endian samples; an odd last byte is ignored.
    void feed(NString const& bytes);
    void feedFromInt(short const* samples, unsigned int const& count);
    // One frame of byteCount / 4 floats in the machine's byte order.
    void feedFromMfcc(char const* data, unsigned int const& byteCount);
    void endfeed();
    NFrame getframe();
    bool framesAvailable() const;
    bool eos() const;
    unsigned int framesQueued() const { return m_queue.queued(); }
    void reset();
    NString getStringFrame() const;
    float get_framerate() const { return m_fFrameRate; }

    unsigned int numStatic() const { return m_converter.numStatic(); }
    unsigned int frameSize() const { return m_converter.frameSize(); }
    unsigned short parmCode() const { return m_converter.parmCode(); }
    bool isTypeInt4() const { return m_converter.isTypeInt4(); }

private:
    // Refuses feeding before init() and after endfeed(); `method` names the caller.
    void checkFeeding(char const* method) const;

    NWavChunk2HTKFrames m_converter;
    NQueue<NFrame> m_queue;
    NFrame m_current;
    NFrame m_input;
    bool m_bFlag;
    NString m_sConfigFile;
    unsigned int m_nSampleRate;
    unsigned int m_nBytesPerSample;
    float m_fFrameRate;
    bool m_bEnded;
    bool m_bInitialised;
};
