/*
 * Turns static cepstra into output frames and then removes their mean. DynamicMFCC_isFrame counts
 * in a new static row, derives a delta row and accelerations from the shared histories, trims
 * these and fills the output slot g_AvailableFeatureCnt, four static frames behind the newest. A
 * normaliser then works on that same slot, so it has to run before the count moves on. The local
 * and the running float mean can pass their result through calcES for smoothing, while the global
 * mean is a plain subtraction. DynamicMFCC_Init and FE_NormalisationInit restart the two halves.
 */
#include "frontend/dynamic_features.h"

#include <cmath>
#include <cstring>

#include "frontend/fixed_point.h"
#include "frontend/frontend_state.h"

namespace {

constexpr int kCMSFrames = 500;
constexpr int kSmoothing = 5;
constexpr float kQ16 = 1.0f / 65536.0f;

int16_t g_FE_FrameNo = 0;
int16_t g_FE_CMS_dir = 1;
int32_t g_fe_offset[FE_CEPSTRA];

float g_rNumFrames = 0.0f;
float g_prev_rNumFrames = 0.0f;
float g_rCountDecay = 0.999f;
float g_frameSum[FE_CEPSTRA];
float g_fe_offset_f[FE_CEPSTRA];

const float g_GlobalMean[FE_CEPSTRA] = {-10.180497f, 1.591247f,  1.151177f,  -0.969047f, -2.971777f,
                                        -1.65615f,   -2.266657f, -0.469821f, -0.67994f,  0.657707f,
                                        0.380632f,   0.351215f,  50.701931f};

int16_t g_ESsize = kSmoothing;
int16_t g_fe_cnt = 0;
int32_t g_ESdata[kSmoothing][FE_FRAME_VALUES];
float g_ESdata_f[kSmoothing][FE_FRAME_VALUES];

struct CMSBuffer_t {
    uint32_t weights[kCMSFrames + 1][2];
};

// Row n holds the weights of a mean in which each older frame counts 0.999 times the next one. For
// n = 2 they are 32751 (old) and 32784 (new), nearly one half each; for n = 500 the new frame
// still gets 166 of 65536. Row 0 stays zero and is not reached, because FE_CMSWeights clamps n to
// 1.
CMSBuffer_t MakeCMSBuffer() {
    CMSBuffer_t b{};
    const double dLambda = 0.999;
    b.weights[1][0] = 0;
    b.weights[1][1] = 65536;
    for (int n = 2; n <= kCMSFrames; ++n) {
        const double dDenominator = 1.0 - std::pow(dLambda, n);
        b.weights[n][1] = static_cast<uint32_t>(std::floor(65536.0 * (1.0 - dLambda) / dDenominator));
        b.weights[n][0] = static_cast<uint32_t>(
            std::floor(65536.0 * dLambda * (1.0 - std::pow(dLambda, n - 1)) / dDenominator));
    }
    return b;
}

const CMSBuffer_t& CMSBuffer() {
    static const CMSBuffer_t s_stBuffer = MakeCMSBuffer();
    return s_stBuffer;
}

// The regression delta of frame s - 3 over `history` (rows of 13), edges replicated. The sum
// is formed in 64 bits: in Q24 it leaves 32 bits once it passes +-128 (c0 at an edge between
// digital silence and speech), while its tenth always fits again.
void Regression(const int32_t (*history)[FE_CEPSTRA], int s, int32_t* out) {
    for (int j = 0; j < FE_CEPSTRA; ++j) {
        const int64_t a = history[s >= 5 ? s - 5 : 0][j];
        const int64_t b = history[s >= 4 ? s - 4 : 0][j];
        // Weights -2, -1, 0, 1, 2 around the centre; the divisor 10 is the sum of their squares. A
        // ramp of 1 per frame with s = 5 gives (3 - 1) + 2 x (4 - 0) = 10, hence a delta of 1.
        const int64_t d = (history[s - 2][j] - b) + 2 * (history[s - 1][j] - a);
        out[j] = static_cast<int32_t>(d / 10);
    }
}

int FrameLength() {
    return gFrontEnd_CepstrumNum > FE_FRAME_VALUES ? FE_FRAME_VALUES : gFrontEnd_CepstrumNum;
}

// The Q10 weight of a neighbour `distance` frames back whose value differs by `difference` (Q16).
int32_t SmoothingWeight(int distance, int32_t difference) {
    // Q10 form of distance^2 / 2 + 0.4132 x difference^2, the exponent that calcES uses in float.
    // One frame back and 1.0 apart: 512 + 423 = 935, or about 0.913. The square is shifted down
    // before it is shifted up, since up to 2^62 leaves no room for 12 more bits.
    const int64_t nSquare = static_cast<int64_t>(difference) * difference;
    const int64_t nScaled = (((nSquare >> 16) << 12) / 9912) >> 6;
    return q10exp64(FE_Wrap32(-(static_cast<int64_t>(distance) * distance * 512 + nScaled)));
}

}  // namespace

void FE_CMSWeights(int n, uint32_t* oldWeight, uint32_t* newWeight) {
    n = n < 1 ? 1 : (n > kCMSFrames ? kCMSFrames : n);
    *oldWeight = CMSBuffer().weights[n][0];
    *newWeight = CMSBuffer().weights[n][1];
}

// Rewinds only the rows to be output; they match the histories only if those start empty as well.
void DynamicMFCC_Init() {
    g_iStaticCoef = 0;
    g_iDeltaCoef = 0;
}

void Delta_d_init() {}

void Delta_a_init() {}

int Delta_d_isFrame() {
    if (g_smem_size < 3)
        return 0;
    // Vectors without deltas skip the arithmetic but still report a frame, so the delay is the
    // same for every vector size.
    if (gFrontEnd_CepstrumNum > FE_CEPSTRA)
        Regression(g_smem, g_smem_size, g_dmem[g_dmem_size]);
    return 1;
}

int Delta_a_isFrame(int32_t* out) {
    if (g_dmem_size < 3)
        return 0;
    if (gFrontEnd_CepstrumNum >= FE_FRAME_VALUES)
        Regression(g_dmem, g_dmem_size, out);
    return 1;
}

void FE_TrimHistories() {
    if (g_smem_size > FE_STATIC_HISTORY - 1) {
        std::memmove(g_smem[0], g_smem[1], sizeof(g_smem[0]) * (g_smem_size - 1));
        --g_smem_size;
    }
    if (g_dmem_size > FE_DELTA_HISTORY - 1) {
        std::memmove(g_dmem[0], g_dmem[1], sizeof(g_dmem[0]) * (g_dmem_size - 1));
        --g_dmem_size;
    }
}

void DynamicMFCC_makeFrame(const int32_t* accelerations) {
    const int nLength = FrameLength();
    // The frame goes into the current slot without claiming it; the count is not changed here.
    const int nFrame = g_AvailableFeatureCnt;
    int32_t anValues[FE_FRAME_VALUES] = {};
    for (int j = 0; j < FE_CEPSTRA; ++j) {
        anValues[j] = g_smem[g_iStaticCoef][j];
        anValues[FE_CEPSTRA + j] = g_dmem[g_iDeltaCoef][j];
        anValues[2 * FE_CEPSTRA + j] = accelerations[j];
    }
    for (int j = 0; j < nLength; ++j) {
        if (gFrontEnd_CMS_type == 1) {
            // Q24 to Q16. The copies without normalisation are taken now because the local mean
            // may later overwrite g_outframe.
            const int32_t nQ16 = anValues[j] >> 8;
            g_outframe[nFrame][j] = nQ16;
            if (gFrontEnd_UseMultipleFeature == 1 && gFrontEnd_Fixedpoint_Type == 0) {
                g_outframe_f[nFrame][j] = static_cast<float>(nQ16);
                g_out_nocmsframe_f[nFrame][j] = static_cast<float>(nQ16) * kQ16;
            } else if (gFrontEnd_UseMultipleFeature == 1) {
                g_out_nocmsframe[nFrame][j] = nQ16;
            }
        } else if (gFrontEnd_Fixedpoint_Type == 0) {
            g_outframe_f[nFrame][j] = static_cast<float>(anValues[j]) * g_Out_fRescale;
            if (gFrontEnd_UseMultipleFeature == 1)
                g_out_nocmsframe_f[nFrame][j] = g_outframe_f[nFrame][j];
        }
    }
    // The first three frames come from rows 0, 1 and 2. After that the row stands still and the
    // output advances only because FE_TrimHistories moves later frames down, which is why trimming
    // precedes assembly.
    if (g_iStaticCoef < 2)
        ++g_iStaticCoef;
    if (g_iDeltaCoef < 2)
        ++g_iDeltaCoef;
}

// The caller must have stored the new static frame at g_smem[g_smem_size]; counting it here makes
// it row s - 1 of the regression. Deltas start with the third static frame and accelerations with
// the third delta, so the first output comes with the fifth static frame.
int DynamicMFCC_isFrame() {
    ++g_smem_size;
    if (Delta_d_isFrame() == 0)
        return 0;
    ++g_dmem_size;
    int32_t anAccelerations[FE_CEPSTRA] = {};
    if (Delta_a_isFrame(anAccelerations) == 0)
        return 0;
    FE_TrimHistories();
    DynamicMFCC_makeFrame(anAccelerations);
    return 1;
}

// g_fe_offset and the smoothing slots need no clearing: the first local mean gives the old value
// weight 0, and calcES reads no neighbours until all five slots have been refilled.
void FE_NormalisationInit() {
    g_FE_FrameNo = 0;
    g_FE_CMS_dir = 1;
    g_rNumFrames = 0.0f;
    g_prev_rNumFrames = 0.0f;
    g_rCountDecay = 0.999f;
    std::memset(g_frameSum, 0, sizeof(g_frameSum));
    std::memset(g_fe_offset_f, 0, sizeof(g_fe_offset_f));
    g_ESsize = kSmoothing;
    g_fe_cnt = 0;
}

void OnlineLocalCMS_apply() {
    int32_t* pnFrame = g_outframe[g_AvailableFeatureCnt];
    float* pfOut = g_Imsi_outframe[g_AvailableFeatureCnt];
    const int nLength = FrameLength();
    // n climbs from 1 to 500, then counts back down to 1 and climbs again. At n = 1 the old weight
    // is 0, so the mean starts over from that frame alone; this happens at the first frame and
    // again at the 999th.
    int n = g_FE_FrameNo + (g_FE_CMS_dir == 1 ? 1 : -1);
    if (n >= kCMSFrames)
        g_FE_CMS_dir = 0;
    if (n <= 1)
        g_FE_CMS_dir = 1;
    n = n < 1 ? 1 : (n > kCMSFrames ? kCMSFrames : n);
    g_FE_FrameNo = static_cast<int16_t>(n);
    uint32_t nOld = 0, nNew = 0;
    FE_CMSWeights(n, &nOld, &nNew);
    for (int j = 0; j < FE_CEPSTRA; ++j)
        g_fe_offset[j] = WrapAdd(FE_Wrap32((static_cast<int64_t>(g_fe_offset[j]) * nOld) >> 16),
                                 FE_Wrap32((static_cast<int64_t>(pnFrame[j]) * nNew) >> 16));
    const bool bSmooth = gFrontEnd_UseEdgeSmoothing == 1;
    int32_t* pnSlot = g_ESdata[g_fe_cnt % kSmoothing];
    for (int j = 0; j < nLength; ++j) {
        // The mean already contains this frame, so at n = 1 the difference would be zero and the
        // frame passes unchanged. Deltas and accelerations pass too, since a constant offset
        // cancels in the regression.
        const int32_t nValue = (n >= 2 && j < FE_CEPSTRA) ? WrapSub(pnFrame[j], g_fe_offset[j]) : pnFrame[j];
        if (bSmooth)
            pnSlot[j] = nValue;
        else if (gFrontEnd_Fixedpoint_Type == 0)
            pfOut[j] = static_cast<float>(nValue) * kQ16;
        else
            pnFrame[j] = nValue;
    }
    if (bSmooth) {
        calcES();
        // 5120 and 5 are both multiples of five, so the slot order continues, and a count of 5
        // does not bring back the unsmoothed start.
        if (++g_fe_cnt >= kSmoothing * 1024)
            g_fe_cnt = kSmoothing;
    }
}

// g_frameSum receives the new mean, not a sum. The decayed count is 1, then 1.999, so the second
// frame weighs 1 / 1.999 and the old mean 0.999 / 1.999. CMS_updateOffset must follow before the
// next frame, which reads the mean from g_fe_offset_f.
void newFrame() {
    const float* pfFrame = g_outframe_f[g_AvailableFeatureCnt];
    g_rNumFrames = g_rNumFrames * g_rCountDecay + 1.0f;
    for (int j = 0; j < FE_CEPSTRA; ++j)
        g_frameSum[j] = g_prev_rNumFrames == 0.0f
                            ? pfFrame[j]
                            : g_fe_offset_f[j] * (g_prev_rNumFrames * g_rCountDecay / g_rNumFrames) +
                                  pfFrame[j] * (1.0f / g_rNumFrames);
    g_prev_rNumFrames = g_prev_rNumFrames * g_rCountDecay + 1.0f;
}

void CMS_updateOffset() {
    std::memcpy(g_fe_offset_f, g_frameSum, sizeof(g_fe_offset_f));
}

void OnlineCMSMarlo_apply() {
    newFrame();
    CMS_updateOffset();
    // Exactly 1 only for a stream's first frame, which equals its own mean. It stays as it is and
    // does not enter the smoothing slots.
    if (g_rNumFrames == 1.0f)
        return;
    float* pfFrame = g_outframe_f[g_AvailableFeatureCnt];
    if (gFrontEnd_UseEdgeSmoothing != 1) {
        for (int j = 0; j < FE_CEPSTRA; ++j)
            pfFrame[j] -= g_fe_offset_f[j];
        return;
    }
    float* pfSlot = g_ESdata_f[g_fe_cnt % kSmoothing];
    const int nLength = FrameLength();
    for (int j = 0; j < nLength; ++j)
        pfSlot[j] = j < FE_CEPSTRA ? pfFrame[j] - g_fe_offset_f[j] : pfFrame[j];
    calcES();
    if (++g_fe_cnt >= kSmoothing * 1024)
        g_fe_cnt = kSmoothing;
}

void OnlineGlobalCMS_apply() {
    float* pfFrame = g_outframe_f[g_AvailableFeatureCnt];
    for (int j = 0; j < FE_CEPSTRA; ++j)
        pfFrame[j] -= g_GlobalMean[j];
}

// Weighted average of the current value and four earlier ones, where both age and difference
// reduce the weight. A value 3.0 away one frame back counts only about 0.015 against 1 for the
// current one, so jumps survive while small ripples are evened out.
void calcES() {
    const int nCurrent = g_fe_cnt % kSmoothing;
    const int nLength = FrameLength();
    const int nFrame = g_AvailableFeatureCnt;
    const bool bFixed = gFrontEnd_CMS_type == 1;
    for (int j = 0; j < nLength; ++j) {
        // The first five frames pass through and merely fill the slots.
        if (g_fe_cnt < g_ESsize) {
            if (bFixed) {
                g_outframe[nFrame][j] = g_ESdata[nCurrent][j];
                if (gFrontEnd_Fixedpoint_Type == 0)
                    g_Imsi_outframe[nFrame][j] = static_cast<float>(g_ESdata[nCurrent][j]) * kQ16;
            } else {
                g_outframe_f[nFrame][j] = g_ESdata_f[nCurrent][j];
            }
            continue;
        }
        if (bFixed) {
            int64_t nNumerator = 0, nDenominator = 0;
            for (int d = kSmoothing - 1; d >= 0; --d) {
                const int32_t nSlotValue = g_ESdata[(g_fe_cnt - d) % kSmoothing][j];
                const int32_t w = SmoothingWeight(d, WrapSub(nSlotValue, g_ESdata[nCurrent][j]));
                nNumerator += (static_cast<int64_t>(w) * nSlotValue) >> 16;
                nDenominator += w;
            }
            const int32_t nResult =
                nDenominator == 0 ? g_ESdata[nCurrent][j] : FE_Wrap32(nNumerator * 65536 / nDenominator);
            g_outframe[nFrame][j] = nResult;
            if (gFrontEnd_Fixedpoint_Type == 0)
                g_Imsi_outframe[nFrame][j] = static_cast<float>(nResult) * kQ16;
            // Written back, so later frames average over smoothed values; this has to wait until
            // the loop above has used the raw one.
            g_ESdata[nCurrent][j] = nResult;
        } else {
            float fNumerator = 0.0f, fDenominator = 0.0f;
            for (int d = kSmoothing - 1; d >= 0; --d) {
                const float fSlotValue = g_ESdata_f[(g_fe_cnt - d) % kSmoothing][j];
                const float fDifference = fSlotValue - g_ESdata_f[nCurrent][j];
                const float w = std::exp(-0.5f * d * d - 0.41322312f * fDifference * fDifference);
                fNumerator += w * fSlotValue;
                fDenominator += w;
            }
            // The current value has weight exp(0) = 1, so the divisor is at least 1.
            const float fResult = fNumerator / fDenominator;
            g_outframe_f[nFrame][j] = fResult;
            g_ESdata_f[nCurrent][j] = fResult;
        }
    }
}
