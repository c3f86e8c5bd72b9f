#pragma once
// QVRVoiceActivityDetector: the end-point options ("VAD_" keys, times at 100 frames a second)
// handed to the end-point state machine, with two per-frame entries: process feeds a frame's
// speech indication to the state machine, vadprocess a window and its spectrum to the feature
// decision. The state machine's state is process-wide, so two instances share it.
#include "base/narray.h"
#include "base/nframe.h"
#include "base/nstring.h"

class QVRVoiceActivityDetector {
public:
    QVRVoiceActivityDetector();

    // The options loaded here reach the state machine at the next reset.
    void init(NString const& config, bool const& configIsText);
    void loadOptions(NString const& config, bool const& configIsText);
    void reset();
    void setEPDConfig(unsigned int* record);
    // A window of at most 400 samples and a spectrum of at most 512 values; larger ones are refused.
    void resetVAD(unsigned int const& windowLen, unsigned int const& dftLen, unsigned int const& nPoints);
    // The frame's values at positions dftLen and dftLen + 1 are the state machine's two inputs: the
    // speech indication (above 0 for speech) and the signal value (0 with a non-zero indication
    // marks a zero-signal frame). A frame too short to hold both is refused.
    void process(NFrame const& frame);
    int vadprocess(NArray<int>& window, NArray<int>& spectrum, float* result);

    unsigned int option(unsigned int const& i) const { return m_options[i]; }
    int const* decisionRecord() const { return m_decision; }
    static unsigned int backgroundEnergy() { return s_backgroundEnergy; }

private:
    void startUtterance();

    unsigned int m_options[8];
    float m_spectrum[512];
    unsigned int m_configRecord[14];
    int m_decision[13];
    unsigned int m_featureFrames;
    unsigned int m_endPointFrames;

    static unsigned int s_windowLen;
    static unsigned int s_dftLen;
    static unsigned int s_nPoints;
    static unsigned int s_backgroundEnergy;
};
