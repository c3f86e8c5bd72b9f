/*
 * Turns the microphone signal into feature frames for as long as m_nRunning stays 1. DoProcess
 * sets up the front end for the actuation mode, then reads block after block from the PCM ring and
 * hands each to Process, which appends the resulting frames to the feature ring. The lock is taken
 * separately for set-up, each block and closing, so other users of the front end get their turn in
 * between.
 */
#include "Keyword/frontend_work.h"

#include <cstring>

#include "Keyword/keyword_rings.h"
#include "catalog/sound_service_message.h"
#include "frontend/frontend.h"
#include "library/navi_print.h"

std::mutex& KEYWORD_FrontEndLock() {
    static std::mutex s_oLock;
    return s_oLock;
}

// Both standing modes return 1 and differ only in the log text. Other values, including the 0 that
// DoProcess assumes without data, switch noise reduction off.
int32_t KEYWORD_NoiseReduction(int32_t actuationMode) {
    switch (actuationMode) {
        case eACTUATIONMODE_HOME_STOP:
            NAVI_Print("APPLY_NR_SSE1CH_MMSE\n\n");
            return 1;
        case eACTUATIONMODE_SHOP_STOP:
            // The shop keyword model is trained on the MMSE features.
            NAVI_Print("APPLY_NR_SSE1CH_BSS\n\n");
            return 1;
        default:
            NAVI_Print("APPLY_NR_NONE\n\n");
            return 0;
    }
}

void CFrontendWork::DoProcess(const char* data, int length) {
    int32_t nMode = 0;
    if (data != nullptr && length >= static_cast<int>(sizeof(nMode)))
        std::memcpy(&nMode, data, sizeof(nMode));
    {
        // The scope must end before the loop: Process takes the same lock, and a std::mutex cannot
        // be locked twice by one thread.
        std::lock_guard<std::mutex> oLock(KEYWORD_FrontEndLock());
        FrontEnd_Setup(16000, 400, 200, 512, 39, 1, 1, 0, 0, 1);
        FrontEnd_SetNRMode(KEYWORD_NoiseReduction(nMode));
        FrontEnd_MFCC_Init();
    }
    NAVI_Print("[CFrontendWork::DoProcess] +++++(%d)\n", __atomic_load_n(&m_nRunning, __ATOMIC_ACQUIRE));
    __atomic_store_n(&m_nRunning, 1, __ATOMIC_RELEASE);
    // One block behind the writer, so the first wait finds its 400 frames at once; with the writer
    // at 100 reading starts at 479,700.
    m_pcm_buffer_read_offset = KEYWORD_PcmStart(m_pstPcm);
    NAVI_Print("[CFrontendWork] m_pcm_buffer_read_offset: %d\n", static_cast<int>(m_pcm_buffer_read_offset));

    int16_t anBlock[KEYWORD_PCM_BLOCK];
    bool bInterrupted = false;
    while (__atomic_load_n(&m_nRunning, __ATOMIC_ACQUIRE) == 1) {
        if (!KEYWORD_WaitFor(&m_pstPcm->nWriteIndex, m_pcm_buffer_read_offset, KEYWORD_PCM_BLOCK,
                             RECORD_RING_FRAMES, &m_nRunning)) {
            NAVI_Print("[%s]Return by Interrupt\n", "DoProcess");
            bInterrupted = true;
            break;
        }
        for (uint32_t i = 0; i < KEYWORD_PCM_BLOCK; ++i) {
            anBlock[i] = m_pstPcm->anFrames[m_pcm_buffer_read_offset][3];
            // The offset has passed the whole block before Process uses it as the stamp: frames 0
            // to 399 are stamped 400.
            m_pcm_buffer_read_offset = KEYWORD_Ahead(m_pcm_buffer_read_offset, 1, RECORD_RING_FRAMES);
        }
        Process(anBlock);
    }
    if (!bInterrupted)
        NAVI_Print("[CFrontendWork::DoProcess] -----(%d)\n", __atomic_load_n(&m_nRunning, __ATOMIC_ACQUIRE));
    std::lock_guard<std::mutex> oLock(KEYWORD_FrontEndLock());
    FrontEnd_MFCC_Close();
}

void CFrontendWork::Process(const int16_t* block) {
    std::lock_guard<std::mutex> oLock(KEYWORD_FrontEndLock());
    // The count is the front end's window length, not KEYWORD_PCM_BLOCK, so the two must agree.
    // All frames gained from this block carry the same stamp.
    FrontEnd_PutPCMData(block, GetFrontEnd_MFCCWindowLen(), 0);
    const int32_t nFrames = FrontEnd_FeatureExtract_run();
    for (int32_t n = 0; n < nFrames; ++n) {
        const float* pfNormalised = GetFrontEnd_FloatFeatureVector(1);
        const float* pfRaw = GetFrontEnd_FloatFeatureVector(0);
        if (pfNormalised == nullptr || pfRaw == nullptr)
            break;
        KEYWORD_AppendFrame(m_pstFeature, pfNormalised, pfRaw, GetFrontEnd_FeatueVectorNum(),
                            m_pcm_buffer_read_offset);
    }
}

int CFrontendWork::DoFinalize() {
    KEYWORD_StopJob("CFrontendWork", &m_nRunning);
    return 0;
}
