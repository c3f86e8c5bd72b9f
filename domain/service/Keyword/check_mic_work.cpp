/*
 * Copies one second of sound from the PCM ring, splits it by channel, measures the tone on each
 * and publishes the clamped figures. DoProcess waits block by block through KEYWORD_WaitFor, and
 * m_nRunning, cleared by DoFinalize from outside, is what ends that wait early.
 */
#include "Keyword/check_mic_work.h"

#include <cstdio>
#include <vector>

#include "Keyword/keyword_rings.h"
#include "Keyword/tone_check.h"
#include "catalog/keyword_service_message.h"
#include "library/navi_print.h"

// Negative measures become 0, and the division drops the remainder: a log sum of 125 gives 12.
void CHECKMIC_Figures(int32_t toneResult, int32_t logSum, int32_t* energy, int32_t* power) {
    *energy = toneResult < 0 ? 0 : toneResult;
    *power = (logSum < 0 ? 0 : logSum) / 10;
}

void CCheckMICWork::DoProcess(const char*, int) {
    int32_t anEnergy[RECORD_RING_CHANNELS] = {};
    int32_t anPower[RECORD_RING_CHANNELS] = {};
    // Set before the first wait, because KEYWORD_WaitFor gives up whenever the flag is not 1.
    __atomic_store_n(&m_nRunning, 1, __ATOMIC_RELEASE);
    // One second per channel (128,000 bytes): kept off the worker's stack.
    std::vector<int16_t> vecChannels(static_cast<size_t>(RECORD_RING_CHANNELS) * CHECK_MIC_SAMPLES);
    // No look-back: the check hears what is recorded after it was asked for.
    const uint32_t nStart = VOICERING_LoadWriteIndex(&m_pstPcm->nWriteIndex) % RECORD_RING_FRAMES;
    uint32_t nRead = nStart;
    int32_t nCopied = 0;
    while (nCopied < CHECK_MIC_SAMPLES) {
        if (!KEYWORD_WaitFor(&m_pstPcm->nWriteIndex, nRead, KEYWORD_PCM_BLOCK, RECORD_RING_FRAMES,
                             &m_nRunning))
            return;
        for (uint32_t i = 0; i < KEYWORD_PCM_BLOCK && nCopied < CHECK_MIC_SAMPLES; ++i, ++nCopied) {
            // The ring holds the channels side by side, the tone check takes one contiguous
            // channel: sample 5 of channel 2 goes to 2 x 16,000 + 5 = 32,005.
            for (int k = 0; k < RECORD_RING_CHANNELS; ++k)
                vecChannels[static_cast<size_t>(k) * CHECK_MIC_SAMPLES + nCopied] =
                    m_pstPcm->anFrames[nRead][k];
            nRead = KEYWORD_Ahead(nRead, 1, RECORD_RING_FRAMES);
        }
    }
    for (int k = 0; k < RECORD_RING_CHANNELS; ++k) {
        int32_t nLogSum = 0;
        const int32_t nResult = QVR_Check_Signal_TONE(
            &vecChannels[static_cast<size_t>(k) * CHECK_MIC_SAMPLES], CHECK_MIC_SAMPLES * 2, &nLogSum);
        CHECKMIC_Figures(nResult, nLogSum, &anEnergy[k], &anPower[k]);
    }
    char acText[160];
    // No figure is negative, so each fills exactly ten places and the text is 95 characters long.
    std::snprintf(acText, sizeof(acText), "E:(%10d,%10d,%10d,%10d),P:(%10d,%10d,%10d,%10d)", anEnergy[0],
                  anEnergy[1], anEnergy[2], anEnergy[3], anPower[0], anPower[1], anPower[2], anPower[3]);
    NAVI_Print("==================== RESULT OF MIC STATUC ====================\n");
    NAVI_Print("%s\n", acText);
    NAVI_Print("=========================================================\n\n");
    m_poMessage->PublishMICStatus(anEnergy, anPower);
}

int CCheckMICWork::DoFinalize() {
    // Affects only a check that still has to wait for a block; once the second is complete, the
    // figures are published regardless.
    __atomic_store_n(&m_nRunning, 0, __ATOMIC_RELEASE);
    return 0;
}
