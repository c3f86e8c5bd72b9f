// One recognition run of the engine: start, the feeding of audio or frames, the advance of the
// analysed frames through the speech detector into the first pass and the frame buffer, and the
// return to idle.
#include <cstring>

#include "api/inttalrec.h"
#include "api/talrec_stages.h"
#include "base/nerror.h"
#include "search/tsworddecoder.h"

int IntTalRec::start() {
    require(In(kIdle), "TalRec: start() can only be called after initialize() or done()");
    TalRecStages::mark();
    m_bSpeechStarted = m_bSpeechEnded = m_bStartReported = false;
    m_sWorking = m_sFinal = m_sFirstPass = "";
    m_nFrameCount = 0;
    m_iReason = kNoReason;
    if (m_bFrontEnd) {
        m_acAnal.reset();
        m_detector.reset();
        TSWordDecoder& words = m_decoder.decoder();
        words.resetFrameBuffer();
        words.start();
        if (m_bChannelLogging) {
            try {
                StoreChannelNormalisationFactors();
            } catch (...) {
                // The engine stays idle, so the next start must find the decoder stopped.
                words.stop();
                throw;
            }
        }
    }
    m_iState = kRecognising;
    return completed();
}

int IntTalRec::done() {
    require(
        In(kIdle) | In(kRecognising) | In(kInputEnded) | In(kFirstPassResults) | In(kFinalResults),
        "TalRec: done() can only be called after initialisation (usually when recognition started or just "
        "finished)");
    if (!m_bRemote) {
        TSWordDecoder& words = m_decoder.decoder();
        if (m_iState == kRecognising)
            words.stop();
        m_acAnal.reset();
        m_detector.reset();
        words.resetFrameBuffer();
        m_iReason = kNoReason;
        m_bSpeechStarted = m_bSpeechEnded = m_bStartReported = false;
        m_sWorking = m_sFinal = m_sFirstPass = "";
        m_decoder.getChannelNormalisation();
        m_decoder.setNormalChannelNormalisation();
    }
    m_iState = kIdle;
    return completed();
}

int IntTalRec::reset() {
    require(In(kIdle), "TalRec: reset() can only be called after initialize() or done()");
    if (!m_bRemote)
        m_decoder.resetChannelNormalisation();
    return completed();
}

bool IntTalRec::feeding(char const* method, int count) {
    if (m_iState != kRecognising)
        Error::chuck("TalRec: %s() can only be called when recognition started", method);
    if (count < 0)
        Error::chuck("TalRec: %s() - negative byte count %d", method, count);
    succeeded();
    return m_bFrontEnd;
}

int IntTalRec::mfccdata(char const* data, int bytes) {
    if (feeding("mfccdata", bytes))
        m_acAnal.feedFromMfcc(data, static_cast<unsigned int>(bytes));
    return 0;
}

int IntTalRec::wavedata(short const* samples, int count) {
    if (feeding("wavedata", count))
        m_acAnal.feedFromInt(samples, static_cast<unsigned int>(count));
    return 0;
}

int IntTalRec::wavedata2(char const* data, int bytes) {
    if (feeding("wavedata2", bytes))
        m_acAnal.feed(NString(data, static_cast<unsigned int>(bytes)));
    return 0;
}

int IntTalRec::mfccdata_for_caching(char const* data, int bytes) {
    feeding("mfccdata_for_caching", bytes);
    NFrame frame;
    frame.resize(static_cast<unsigned int>(bytes) / 4);
    if (frame.size() > 0)
        std::memcpy(&frame[0], data, frame.size() * sizeof(float));
    m_decoder.decoder().calculateFrameForCaching(frame);
    return 0;
}

void IntTalRec::noteEndOfInput() {
    if (!m_bSpeechEnded) {
        m_bSpeechEnded = true;
        m_iReason = m_bSpeechStarted ? kInputEndedInSpeech : kInputEndedWithoutSpeech;
    }
    m_detector.endfeed();
}

bool IntTalRec::takeDetectorFrame() {
    // A full buffer ends the utterance there, so that it is still searched.
    if (m_nFrameCount >= m_nMaxFrames) {
        if (!m_bSpeechEnded) {
            m_bSpeechEnded = true;
            m_iReason = kSpeechEnded;
        }
        return false;
    }
    const NFrame frame = m_detector.getframe();
    m_frames[m_nFrameCount] = frame;
    TSWordDecoder& words = m_decoder.decoder();
    words.pushFrame(frame);
    words.stepFrame();
    if (m_bRescoreActive)
        ++m_nFrameCount;
    return true;
}

void IntTalRec::advanceRecognition() {
    m_decoder.decoder();
    succeeded();
    if (!m_bFrontEnd)
        return;
    while (m_acAnal.framesAvailable()) {
        m_detector.feed(m_acAnal.getframe());
        // Without a detector the whole input is the utterance.
        if (m_bDetectorOff && !m_bSpeechStarted) {
            m_bSpeechStarted = true;
            m_iReason = kSpeechStarted;
        }
        if (m_acAnal.eos())
            noteEndOfInput();
        // A start found with the end of the input is speech the input ended in.
        if (!m_bSpeechStarted && m_detector.isSOS()) {
            m_bSpeechStarted = true;
            m_iReason = m_bSpeechEnded ? kInputEndedInSpeech : kSpeechStarted;
        }
        // The detector also ends what never started (its time-out, the end of the input): no
        // speech then.
        if (m_detector.isEOS()) {
            m_bSpeechEnded = true;
            m_iReason = m_bSpeechStarted ? kSpeechEnded : kInputEndedWithoutSpeech;
        }
        while (m_detector.isAvailable())
            if (!takeDetectorFrame())
                return;
    }
}

int IntTalRec::endofspeech() {
    require(In(kRecognising), "TalRec: endofspeech() can only be called when recognition started");
    succeeded();
    if (m_bSpeechEnded)
        return m_iReason;
    // The start is told once, so that a caller told of it goes on feeding.
    if (m_bSpeechStarted && !m_bStartReported) {
        m_bStartReported = true;
        return kSpeechStarted;
    }
    return 0;
}

int IntTalRec::startofspeech() {
    require(In(kRecognising), "TalRec: startofspeech() can only be called when recognition started");
    succeeded();
    return m_bSpeechStarted ? 1 : m_bSpeechEnded ? 5 : 0;
}
