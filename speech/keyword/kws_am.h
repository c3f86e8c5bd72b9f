#pragma once
// The keyword spotter's acoustic model: one Gaussian mixture (pdf) per acoustic state, scored
// against the current feature frame. Type 1 holds 16-bit fixed-point parameters scaled by 2^s,
// type 3 float32 parameters; one mixture is a constant g and V pairs (mean m, weight w), its
// distance g + sum of w (x - m)^2, lower is closer. One model per process.
#include <cstdint>

#include "keyword/kws_status.h"

constexpr int32_t KWS_AM_FIXED_POINT = 1;
constexpr int32_t KWS_AM_FLOAT = 3;
constexpr uint32_t KWS_AM_MAX_PDFS = 10000;
constexpr int32_t KWS_AM_MAX_MIXTURES = 100;
// A frame carries 39 values; a model cannot look at more.
constexpr int32_t KWS_AM_MAX_VALUES = 39;
constexpr int32_t KWS_AM_MAX_CEPSTRUM_DIMENSION = 100;
constexpr int32_t KWS_AM_CMS_WITH_VALUES = 3;
// Pdfs that KWS_AM_GetAcousticScores scores side by side, for about the time of one.
constexpr uint32_t KWS_AM_PDFS_TOGETHER = 4;

// The front-end settings a model was made for, as its header carries them.
struct KWS_AmHeader {
    int32_t type;
    int32_t shift;  // type 1 only
    int32_t reserved;
    int32_t samplingRate;
    int32_t windowSize;
    int32_t frameShift;
    int32_t windowType;
    int32_t preEmphasis;
    int32_t cepstrumDimension;
    int32_t cepstrumUsed;
    int32_t energyUsed;
    int32_t deltaCepstrumUsed;
    int32_t deltaEnergyUsed;
    int32_t accelCepstrumUsed;
    int32_t accelEnergyUsed;
    int32_t deltaDistance;
    int32_t accelDistance;
    int32_t reserved2;
    int32_t cmsType;
    int32_t cmsDelay;
    int32_t energyNormType;
    int32_t energyNormFrames;
};

// The header words of a type between the type word and the CMS values, in file order.
struct KWS_AmLayout {
    int32_t KWS_AmHeader::*const* fields;
    int32_t count;
};
KWS_AmLayout KWS_AM_HeaderLayout(int32_t type);

uint32_t KWS_AM_Open(const KWS_ModelParam* param);
uint32_t KWS_AM_Reset();
// Frees what the open allocated and forgets a failed open, so that the next open tries again.
void KWS_AM_Close();
const char* KWS_AM_GetVersion();
int32_t KWS_AM_GetStatus();
uint32_t KWS_AM_GetErrorCode();
// The front end's values times 65535; the first V are converted for the model's type.
uint32_t KWS_AM_SetCurrentFrameFeature(const int32_t* values);
uint32_t KWS_AM_GetAcousticScore(uint32_t pdf);
// The distances of pdfs first .. first + count - 1 to the current frame, each what
// KWS_AM_GetAcousticScore gives, scored side by side; 0 for all (and the status bits) when the
// model has failed, no frame is set or the run is not inside the model.
uint32_t KWS_AM_GetAcousticScores(uint32_t first, uint32_t count, uint32_t* scores);
int32_t KWS_AM_IsFeatureReady(int32_t frame);
int32_t KWS_AM_IsSkipFrame(int32_t frame);
uint32_t KWS_AM_GetPdfN();

int32_t KWS_AM_GetAcousticType();
int32_t KWS_AM_GetSamplingRate();
int32_t KWS_AM_GetFrameWindowSize();
int32_t KWS_AM_GetFrameShiftSize();
int32_t KWS_AM_GetWindowType();
int32_t KWS_AM_GetPreEmphasisConst();
int32_t KWS_AM_GetCepstrumDimension();
int32_t KWS_AM_IsCepstrumUsed();
int32_t KWS_AM_IsEnergyUsed();
int32_t KWS_AM_IsDeltaCepstrumUsed();
int32_t KWS_AM_IsDeltaEnergyUsed();
int32_t KWS_AM_IsAccelCepstrumUsed();
int32_t KWS_AM_IsAccelEnergyUsed();
int32_t KWS_AM_GetDeltaDistance();
int32_t KWS_AM_GetAccelDistance();
int32_t KWS_AM_GetCmsType();
int32_t KWS_AM_GetCmsDelayFrameN();
int32_t KWS_AM_GetEngNormType();
int32_t KWS_AM_GetEngNormFrameN();
