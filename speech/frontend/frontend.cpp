/*
 * Cuts a stream of PCM chunks into overlapping windows and turns them into cepstral features, with
 * its state in globals shared with the other front-end modules. Setup comes first, since the
 * noise-reduction mode and the initialisation read what it stores; then each chunk is put, run and
 * read out before the next. A run joins the chunk to the carried-over samples, and a frame goes
 * either straight to its output slot or through the dynamic features. The getters walk the
 * finished frames with cursors the run has reset.
 */
#include "frontend/frontend.h"

#include <cstring>

#include "frontend/dereverberation.h"
#include "frontend/dynamic_features.h"
#include "frontend/fixed_point.h"
#include "frontend/frontend_state.h"
#include "frontend/mfcc_chain.h"
#include "frontend/mfcc_tables.h"
#include "frontend/mmse_noise_suppression.h"
#include "frontend/sset_noise_reduction.h"

namespace {

constexpr int32_t kGainC0Scale = 7384;
constexpr int32_t kLnScale = 5909;

// Sample j of the current chunk: negative indices reach into the carried-over samples.
int32_t SampleAt(int j) {
    return j < 0 ? g_mem[j + g_mem_size] : g_chunkP[j];
}

// The c0 of the newest static frame loses what the frame auto-gain added.
int32_t GainCorrection() {
    // The factor is multiplied by 256 so that 256 reads as 65536, the zero of Logfixed: the table
    // returns 695 there, the division makes it 0 and c0 stays unchanged.
    return WrapMul(kGainC0Scale, (Logfixed(WrapMul(g_iFactor, 256)) / kLnScale) >> 1);
}

void MFCC_Extract_run() {
    PreEmphasis_apply();
    HammingWindow_apply();
    // The noise-reduction path stores its result under the current output index; a frame that
    // yields no dynamic output leaves the index alone, so the next one overwrites the entry.
    if (g_NRMode == 0)
        FE_PlainSpectrum();
    else
        gFrontEnd_VAD_Type[g_AvailableFeatureCnt] = FFT_NR1CH_apply();
    PSD_apply(g_window);
    Mel_apply(g_window);
    loga_apply(g_window);
    // Static-only mode writes straight into the output slot; the other sizes write to the static
    // history, where DynamicFrame picks the frame up.
    int32_t* pnStatic =
        gFrontEnd_CepstrumNum == FE_CEPSTRA ? g_outframe[g_AvailableFeatureCnt] : g_smem[g_smem_size];
    cosTrans_apply(g_window, pnStatic);
    pnStatic[0] = WrapSub(pnStatic[0], GainCorrection());
    if (gFrontEnd_CepstrumNum == FE_CEPSTRA && gFrontEnd_UseMultipleFeature == 1)
        std::memcpy(g_out_nocmsframe[g_AvailableFeatureCnt], pnStatic, FE_CEPSTRA * sizeof(int32_t));
}

// Takes the next window of the chunk and analyses it: 1; or carries the rest over: 0.
int SpeechFrameProc_isFrame() {
    // g_iEndWin lies one past the sample that follows the window, because g_iPreeSample needs that
    // sample too: a 400-sample window starting at 0 waits for 401 samples.
    if (g_iEndWin <= g_iChkSize) {
        for (int n = 0; n < gFrontEnd_WindowLen; ++n)
            g_window[n] = SampleAt(g_iStartWin + n);
        g_iPreeSample = SampleAt(g_iStartWin + gFrontEnd_WindowLen);
        if (g_NRMode != 0)
            RTE_Gradient_Process(g_window, zDeRever_Param);
        MFCC_Extract_run();
        g_iStartWin = static_cast<int16_t>(g_iStartWin + gFrontEnd_MovingStep);
        g_iEndWin = static_cast<int16_t>(g_iEndWin + gFrontEnd_MovingStep);
        return 1;
    }
    const int nLeft = g_iChkSize - g_iStartWin;
    // SampleAt still uses the old g_mem_size here, so the size may change only after the loop.
    // g_mem can be copied onto itself because g_iStartWin is at least -g_mem_size, which keeps the
    // read index from falling behind the write index.
    for (int i = 0; i < nLeft; ++i)
        g_mem[i] = static_cast<int16_t>(SampleAt(g_iStartWin + i));
    g_mem_size = static_cast<int16_t>(nLeft > 0 ? nLeft : 0);
    // The next window begins in the carried samples: with 160 left of a 400-sample window, start
    // is -160 and end 241, so 241 samples of the next chunk complete it.
    g_iStartWin = static_cast<int16_t>(-g_mem_size);
    g_iEndWin = static_cast<int16_t>(gFrontEnd_WindowLen - g_mem_size + 1);
    return 0;
}

void StaticOnlyFrame() {
    const int f = g_AvailableFeatureCnt;
    c0Invert(g_outframe[f]);
    if (gFrontEnd_UseMultipleFeature == 1)
        c0Invert(g_out_nocmsframe[f]);
    const bool bCopies = gFrontEnd_UseMultipleFeature == 1;
    switch (gFrontEnd_CMS_type) {
        case 2:
        case 3:
            for (int j = 0; j < FE_CEPSTRA; ++j) {
                g_outframe_f[f][j] = static_cast<float>(g_outframe[f][j]) * g_Out_fRescale;
                if (bCopies)
                    g_out_nocmsframe_f[f][j] = static_cast<float>(g_out_nocmsframe[f][j]) * g_Out_fRescale;
            }
            if (gFrontEnd_CMS_type == 2)
                OnlineCMSMarlo_apply();
            else
                OnlineGlobalCMS_apply();
            break;
        case 1:
            for (int j = 0; j < FE_CEPSTRA; ++j) {
                g_outframe[f][j] >>= 8;
                // After the shift by 8, the copy's division by 65536 gives the same total scale as
                // g_Out_fRescale in the other modes: 16777216 becomes 65536, then 1.0.
                if (gFrontEnd_Fixedpoint_Type == 0) {
                    g_outframe_f[f][j] = static_cast<float>(g_outframe[f][j]);
                    if (bCopies)
                        g_out_nocmsframe_f[f][j] = static_cast<float>(g_outframe[f][j]) / 65536.0f;
                } else if (bCopies) {
                    g_out_nocmsframe[f][j] = g_outframe[f][j];
                }
            }
            OnlineLocalCMS_apply();
            break;
        default:
            break;
    }
}

bool DynamicFrame() {
    c0Invert(g_smem[g_smem_size]);
    // Without output from this window the caller keeps its frame count and goes on to the next
    // window.
    if (DynamicMFCC_isFrame() == 0)
        return false;
    switch (gFrontEnd_CMS_type) {
        case 2:
            OnlineCMSMarlo_apply();
            break;
        case 1:
            OnlineLocalCMS_apply();
            break;
        case 3:
            OnlineGlobalCMS_apply();
            break;
        default:
            break;
    }
    return true;
}

// The shapes the static buffers hold: a 400-sample window with a 512-point FFT at 16 kHz, at
// most 256 samples with a 256-point FFT at the other rates, and a shift that keeps a chunk
// within three windows (and so three output frames) a run.
bool IsRunnable(int32_t rate, int32_t windowLen, int32_t movingStep, int32_t fftLen, int32_t cepstrumNum) {
    const bool bShape = rate == 16000 ? (windowLen == FE_MAX_WINDOW && fftLen == 512)
                                      : (windowLen > 0 && windowLen <= 256 && fftLen == 256);
    // Rounded-up division: (400 - 1) / 3 + 1 = 134, the smallest step with which three moves cover
    // a full window.
    const int32_t nLeastStep = (FE_MAX_WINDOW - 1) / FE_RUN_FRAMES + 1;
    const bool bCepstra =
        cepstrumNum == FE_CEPSTRA || cepstrumNum == 2 * FE_CEPSTRA || cepstrumNum == FE_FRAME_VALUES;
    return bShape && bCepstra && movingStep >= nLeastStep && movingStep <= windowLen;
}

}  // namespace

void FrontEnd_Setup(int32_t rate, int32_t windowLen, int32_t movingStep, int32_t fftLen, int32_t cepstrumNum,
                    int32_t useCutOffFrequency, int32_t cmsType, int32_t fixedpointType,
                    int32_t useEdgeSmoothing, int32_t useMultipleFeature) {
    // A refusal returns before the settings below change and is not reported, so callers can tell
    // only from the getters.
    if (!IsRunnable(rate, windowLen, movingStep, fftLen, cepstrumNum) ||
        !FE_SelectTables(rate, windowLen, useCutOffFrequency != 0))
        return;
    gFrontEnd_SamplingRate = rate;
    gFrontEnd_WindowLen = windowLen;
    gFrontEnd_MovingStep = movingStep;
    gFrontEnd_FFTLen = fftLen;
    gFrontEnd_MFCCFilterNum = (fftLen >> 1) + 1;
    gFrontEnd_CepstrumNum = cepstrumNum;
    gFrontEnd_CMS_type = cmsType;
    gFrontEnd_Fixedpoint_Type = fixedpointType;
    gFrontEnd_UseEdgeSmoothing = useEdgeSmoothing;
    gFrontEnd_UseMultipleFeature = useMultipleFeature;
    // The noise reductions are defined for 16 kHz only: other rates run without them.
    if (rate != 16000)
        g_NRMode = 0;
}

// Call it after FrontEnd_Setup, whose rate and FFT length the checks read, and before
// FrontEnd_MFCC_Init, which starts the state of the chosen mode. The return value is the mode in
// force, not the one asked for.
int32_t FrontEnd_SetNRMode(int32_t mode) {
    // The two-channel modes would analyse whatever the last frame left in the window, and the
    // noise reductions run at 16 kHz only: all of these are refused and stored as 0.
    g_NRMode = 0;
    if (mode == 1 && MMSESS_Setup(gFrontEnd_SamplingRate))
        g_NRMode = 1;
    else if (mode == 2 && QVNIT_ISQE_FE_SSET_BSS1CH_Setup(gFrontEnd_SamplingRate, gFrontEnd_FFTLen))
        g_NRMode = 2;
    return g_NRMode;
}

void FrontEnd_MFCC_Init() {
    g_iFactor = 1;
    g_iStaticCoef = 0;
    g_iDeltaCoef = 0;
    g_mem_size = 0;
    g_iStartWin = 0;
    g_iPreeSample = 0;
    g_smem_size = 0;
    g_dmem_size = 0;
    g_iChkSize = static_cast<int16_t>(gFrontEnd_WindowLen);
    g_iEndWin = static_cast<int16_t>(gFrontEnd_WindowLen + 1);
    g_AvailableFeatureCnt = 0;
    g_AvailableFeaturePos = 0;
    g_AvailableNoCMSFeaturePos = 0;
    g_Out_fRescale = 1.0f / 16777216.0f;
    FE_NormalisationInit();
    FE_DereverberationStreamStart(zDeRever_Param);
    if (g_NRMode == 1)
        MMSESS_Init();
    else if (g_NRMode == 2)
        QVNIT_ISQE_FE_SSET_Init();
    g_nr_FrameCount = 0;
}

void FrontEnd_MFCC_Close() {
    // Only the noise-reduction modes measure the envelope: a plain stream leaves the factor alone.
    if (g_NRMode == 1 || g_NRMode == 2)
        RTE_Var(zDeRever_Param);
    // Cleared after RTE_Var, which is handed the parameters with the stream's position and sum
    // still in them.
    zDeRever_Param[DEREVER_POSITION] = 0;
    zDeRever_Param[DEREVER_SUM] = 0;
}

// Each accepted chunk overwrites the last, so it must be run before the next is put. A refused one
// sets the size to 0, which keeps a following run from analysing the old chunk again.
int32_t FrontEnd_PutPCMData(const int16_t* samples, int32_t count, int32_t twoChannel) {
    if (count < 0 || count > FRONTEND_MAX_CHUNK || twoChannel != 0 || (count > 0 && samples == nullptr)) {
        g_iChkSize = 0;
        return 0;
    }
    g_iChkSize = static_cast<int16_t>(count);
    std::memcpy(g_chunkP, samples, count * sizeof(int16_t));
    return 1;
}

// Restarts the output slots at 0, so vectors of the previous run must be read before this call.
int32_t FrontEnd_FeatureExtract_run() {
    g_AvailableFeatureCnt = 0;
    g_AvailableFeaturePos = 0;
    g_AvailableNoCMSFeaturePos = 0;
    // A run completes at most three frames: the windows beyond that stay in the carry-over.
    while (g_AvailableFeatureCnt < FE_RUN_FRAMES && SpeechFrameProc_isFrame() == 1) {
        if (gFrontEnd_CepstrumNum == FE_CEPSTRA) {
            StaticOnlyFrame();
            ++g_AvailableFeatureCnt;
        } else {
            if (DynamicFrame())
                ++g_AvailableFeatureCnt;
        }
    }
    return g_AvailableFeatureCnt;
}

// Each call hands out the next frame, and nullptr once they run out: after a run with two frames
// the third call gets nullptr. The pointer leads into a shared buffer that later runs refill.
const float* GetFrontEnd_FloatFeatureVector(int32_t which) {
    if (gFrontEnd_UseMultipleFeature == 1 && which == 0) {
        if (g_AvailableNoCMSFeaturePos >= g_AvailableFeatureCnt)
            return nullptr;
        return g_out_nocmsframe_f[g_AvailableNoCMSFeaturePos++];
    }
    if (g_AvailableFeaturePos >= g_AvailableFeatureCnt)
        return nullptr;
    const int f = g_AvailableFeaturePos++;
    if (gFrontEnd_CMS_type == 1)
        return g_Imsi_outframe[f];
    // Without normalisation the static frames are still integers here, so they are converted at
    // reading time.
    if (gFrontEnd_CepstrumNum == FE_CEPSTRA && gFrontEnd_CMS_type == 0 && gFrontEnd_UseMultipleFeature == 0)
        for (int j = 0; j < FE_CEPSTRA; ++j)
            g_outframe_f[f][j] = static_cast<float>(g_outframe[f][j]) * g_Out_fRescale;
    return g_outframe_f[f];
}

// Shares its cursors with the float getter: a frame read here is skipped there.
const int32_t* GetFrontEnd_FixedpointFeatureVector(int32_t which) {
    if (gFrontEnd_UseMultipleFeature == 1 && which == 0) {
        if (g_AvailableNoCMSFeaturePos >= g_AvailableFeatureCnt)
            return nullptr;
        return g_out_nocmsframe[g_AvailableNoCMSFeaturePos++];
    }
    if (g_AvailableFeaturePos >= g_AvailableFeatureCnt)
        return nullptr;
    return g_outframe[g_AvailableFeaturePos++];
}

// Gives the first slot without moving a cursor or checking the frame count.
const float* FrontEnd_FloatFeatureVector(int32_t which) {
    if (which == 0)
        return g_out_nocmsframe_f[0];
    return gFrontEnd_CMS_type == 1 ? g_Imsi_outframe[0] : g_outframe_f[0];
}

int32_t FrontEnd_GetAvailableNoFeatureVectors() {
    return g_AvailableFeatureCnt;
}

int32_t GetFrontEnd_PCMSamplingRate() {
    return gFrontEnd_SamplingRate;
}

int32_t GetFrontEnd_FeatueVectorNum() {
    return gFrontEnd_CepstrumNum;
}

int32_t GetFrontEnd_MFCCWindowLen() {
    return gFrontEnd_WindowLen;
}

int32_t GetFrontEnd_MFCCMovingStep() {
    return gFrontEnd_MovingStep;
}

int32_t GetFrontEnd_VADInfo(int32_t index) {
    return index >= 0 && index < FE_RUN_FRAMES ? gFrontEnd_VAD_Type[index] : 0;
}

int32_t GetFrontEnd_NoiseLevel() {
    return Get_MMSE_NoiseLevel();
}

// Second-order recursive filter with coefficients in Q7, started from zero history on each call.
// The input weights 116 - 232 + 116 sum to 0, so a constant level dies out: samples of 1 become x
// = 512 and give y = 464, then 373. A count that is not positive or exceeds the local buffers
// leaves the samples untouched.
void High_Pass(int32_t count, int32_t* samples) {
    if (count <= 0 || count > FE_MAX_WINDOW)
        return;
    int32_t x[FE_MAX_WINDOW];
    int32_t y[FE_MAX_WINDOW];
    for (int n = 0; n < count; ++n)
        x[n] = FE_Shl32(samples[n], 9);
    y[0] = WrapMul(116, x[0]) >> 7;
    if (count > 1)
        y[1] = WrapSub(WrapAdd(WrapMul(231, y[0]), WrapMul(116, x[1])), WrapMul(232, x[0])) >> 7;
    for (int n = 2; n < count; ++n) {
        // Partial sums may wrap; as arithmetic modulo 2^32 they still end in the right value when
        // the full sum fits in 32 bits.
        int32_t nSum = WrapMul(116, x[n]);
        nSum = WrapSub(nSum, WrapMul(232, x[n - 1]));
        nSum = WrapAdd(nSum, WrapMul(116, x[n - 2]));
        nSum = WrapAdd(nSum, WrapMul(231, y[n - 1]));
        nSum = WrapSub(nSum, WrapMul(105, y[n - 2]));
        y[n] = nSum >> 7;
    }
    for (int n = 0; n < count; ++n)
        samples[n] = (y[n] >= -32768 && y[n] <= 32768) ? y[n] >> 9 : y[n] >> 10;
}
