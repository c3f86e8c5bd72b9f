#pragma once
// The factory microphone check of "/Keyword" on "CheckMICWorker": one second of all four channels
// recorded after the request, the test tone measured on each, and the eight figures published as
// the microphone status 0x1204 on "Keyword". A check stopped before its second is complete
// publishes nothing: its buffers are only partly filled.
#include <cstdint>

#include "worker/work.h"

class CKeywordServiceMessage;
struct RECORD_RING_T;

// Samples of one channel in a check: one second at 16 kHz.
constexpr int32_t CHECK_MIC_SAMPLES = 16000;

// The published figures of one channel from the tone check's result and log sum.
void CHECKMIC_Figures(int32_t toneResult, int32_t logSum, int32_t* energy, int32_t* power);

class CCheckMICWork : public IWork {
public:
    CCheckMICWork(RECORD_RING_T* pcmRing, CKeywordServiceMessage* message)
        : m_nRunning(0), m_pstPcm(pcmRing), m_poMessage(message) {}

    void DoProcess(const char* data, int length) override;
    int DoFinalize() override;

private:
    int32_t m_nRunning;
    RECORD_RING_T* m_pstPcm;
    CKeywordServiceMessage* m_poMessage;
};
