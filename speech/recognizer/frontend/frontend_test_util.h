#pragma once
// For the front end's tests: front-end configurations in the scratch root, 16 kHz speech from the
// build's espeak-ng recordings, and the whole feature chain run over a signal in given chunks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "frontend/frontend_recordings.h"
#include "frontend/tsacanal.h"

// The data set's front-end settings: 25 ms windows every 10 ms, 39 values a frame.
inline std::string const& kSpeechConfig() {
    static const std::string s_sConfig =
        "WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\nNUMCHANS = 26\n"
        "CEPLIFTER = 22\nPREEMCOEF = 0.97\nUSEHAMMING = T\nNUMCEPS = 12\nLOFREQ = -1\nHIFREQ = -1\n";
    return s_sConfig;
}

inline std::string WriteConfig(std::string const& sName, std::string const& sText) {
    const std::string sPath = ScratchPath(sName);
    WriteBytes(sPath, sText);
    return sPath;
}

// Recording n (000.raw …) of the voice's data set: espeak-ng speech at 16 kHz.
inline std::vector<short> Recording(unsigned int n) {
    return ReadRecording(SPEECH_RECORDINGS, n);
}

// Every frame of the utterance, the signal fed in chunks of `chunk` samples.
inline std::vector<NFrame> Frames(TSAcAnal& analysis, std::vector<short> const& samples, size_t chunk) {
    std::vector<NFrame> frames;
    analysis.reset();
    for (size_t start = 0; start < samples.size(); start += chunk) {
        const size_t n = std::min(chunk, samples.size() - start);
        analysis.feedFromInt(samples.data() + start, static_cast<unsigned int>(n));
        while (analysis.framesAvailable())
            frames.push_back(analysis.getframe());
    }
    analysis.endfeed();
    while (analysis.framesAvailable())
        frames.push_back(analysis.getframe());
    return frames;
}
