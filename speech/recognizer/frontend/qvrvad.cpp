/*
 * Keeps the end-point options and passes them, and later the per-frame values, to the external
 * detector functions. startUtterance restores the decision record and hands over the options, and
 * resetVAD sets the lengths that process and vadprocess check against. Those lengths and the
 * background energy are static, so a change made through one instance applies to all. The two
 * per-frame entries number their frames with separate counters.
 */
#include "frontend/qvrvad.h"

#include "base/nerror.h"
#include "frontend/advepd.h"
#include "frontend/nsdcfg.h"

namespace {

struct Option {
    char const* key;
    unsigned int frames;
};

// In the order of the options and of words 6 to 13 of the configuration record.
Option const kOptions[8] = {{"VAD_INIT_TIMEOUT", 200}, {"VAD_MIN_SPEECH", 10},  {"VAD_MAX_SPEECH", 400},
                            {"VAD_MIN_PAUSE", 20},     {"VAD_MAX_PAUSE", 80},   {"VAD_MAX_TIMEOUT", 1000},
                            {"VAD_SOSEXTRATIME", 20},  {"VAD_EOSEXTRATIME", 20}};
constexpr int kInitialDecision[13] = {1, 2, 0, -1, -1, -1, 0, 0, 0, -1, -1, -1, -1};
// These limits match the local sample buffer in vadprocess and the 512 entries of m_spectrum, so
// limit and buffer must change together.
constexpr unsigned int kMaxWindow = 400;
constexpr unsigned int kMaxSpectrum = 512;

}  // namespace

unsigned int QVRVoiceActivityDetector::s_windowLen = 0;
unsigned int QVRVoiceActivityDetector::s_dftLen = 0;
unsigned int QVRVoiceActivityDetector::s_nPoints = 0;
unsigned int QVRVoiceActivityDetector::s_backgroundEnergy = 0;

QVRVoiceActivityDetector::QVRVoiceActivityDetector()
    : m_spectrum(), m_configRecord(), m_decision(), m_featureFrames(0), m_endPointFrames(0) {
    // The defaults let reset work even if no configuration was ever loaded.
    for (unsigned int i = 0; i < 8; ++i)
        m_options[i] = kOptions[i].frames;
}

// Restarts the end-point frame count only; the feature frame count is restarted by resetVAD.
void QVRVoiceActivityDetector::startUtterance() {
    for (unsigned int i = 0; i < 13; ++i)
        m_decision[i] = kInitialDecision[i];
    m_endPointFrames = 0;
    Init_AVAD();
    setEPDConfig(m_configRecord);
}

void QVRVoiceActivityDetector::init(NString const& config, bool const& configIsText) {
    startUtterance();
    loadOptions(config, configIsText);
}

void QVRVoiceActivityDetector::loadOptions(NString const& config, bool const& configIsText) {
    NSDConfig options;
    // A failed load leaves the earlier options and background energy in force.
    if (!options.load(config, configIsText))
        return;
    s_backgroundEnergy =
        options.has("VAD_BKGD_ENERGY") ? static_cast<unsigned int>(options.fOpt("VAD_BKGD_ENERGY")) : 2000;
    // Times are given in seconds and cut to whole frames, so 0.5 becomes 50. A missing key returns
    // to its default, not to the value of an earlier load.
    for (unsigned int i = 0; i < 8; ++i)
        m_options[i] = options.has(kOptions[i].key)
                           ? static_cast<unsigned int>(options.fOpt(kOptions[i].key) * 100.0f)
                           : kOptions[i].frames;
}

void QVRVoiceActivityDetector::reset() {
    startUtterance();
}

// Writes words 6 to 13, so the record must hold at least 14 words; the first six are left as they
// are.
void QVRVoiceActivityDetector::setEPDConfig(unsigned int* record) {
    for (unsigned int i = 0; i < 8; ++i)
        record[6 + i] = m_options[i];
    m3e_asr_setEPDConfig(record);
}

void QVRVoiceActivityDetector::resetVAD(unsigned int const& windowLen, unsigned int const& dftLen,
                                        unsigned int const& nPoints) {
    // Checked before the static lengths change, so a refused call keeps the earlier ones.
    if (windowLen > kMaxWindow || dftLen > kMaxSpectrum)
        Error::chuck(
            "QVRVoiceActivityDetector::resetVAD() - window (%d) or spectrum (%d) longer than %d or %d",
            static_cast<int>(windowLen), static_cast<int>(dftLen), static_cast<int>(kMaxWindow),
            static_cast<int>(kMaxSpectrum));
    s_windowLen = windowLen;
    s_dftLen = dftLen;
    s_nPoints = nPoints;
    m_featureFrames = 0;
}

void QVRVoiceActivityDetector::process(NFrame const& frame) {
    if (frame.size() < s_dftLen + 2)
        Error::chuck("QVRVoiceActivityDetector::process() - frame of dimension %d has no values at %d and %d",
                     static_cast<int>(frame.size()), static_cast<int>(s_dftLen),
                     static_cast<int>(s_dftLen + 1));
    int state = 1;
    const short result =
        AdvVoiceActDetect(static_cast<int>(frame[s_dftLen]), static_cast<int>(frame[s_dftLen + 1]),
                          static_cast<int>(m_endPointFrames++), m_decision, &state);
    // Nothing else in this class touches slot 7 until startUtterance puts it back to 0, whereas
    // slot 9 is rewritten on every frame.
    if (result == 301)
        m_decision[7] = 1;
    m_decision[9] = state;
}

int QVRVoiceActivityDetector::vadprocess(NArray<int>& window, NArray<int>& spectrum, float* result) {
    if (window.size() < s_windowLen || spectrum.size() < s_dftLen)
        Error::chuck(
            "QVRVoiceActivityDetector::vadprocess() - window (%d) or spectrum (%d) shorter than %d or %d",
            static_cast<int>(window.size()), static_cast<int>(spectrum.size()), static_cast<int>(s_windowLen),
            static_cast<int>(s_dftLen));
    // The factor is 1/16384, so a spectrum value of 16384 becomes 1.0.
    for (unsigned int i = 0; i < s_dftLen; ++i)
        m_spectrum[i] = static_cast<float>(spectrum[i]) * 0.00006103515625f;
    int samples[kMaxWindow] = {};
    for (unsigned int i = 0; i < s_windowLen; ++i)
        samples[i] = window[i];
    // The counter is passed before it is incremented, so the first window after resetVAD is frame
    // 0.
    return FeatureVAD(samples, m_spectrum, static_cast<int>(m_featureFrames++), result,
                      static_cast<int>(s_windowLen), static_cast<int>(s_dftLen), s_backgroundEnergy);
}
