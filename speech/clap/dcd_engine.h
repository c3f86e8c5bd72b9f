#pragma once
// The clap detection engine: frame by frame, a clap recogniser judges 11-frame candidates as
// clap, noise or undecided, and a state machine turns accepted claps into a first clap, a second
// one, its confirmation window and the double clap. One instance per process; not re-entrant.
#include <cstdint>

#include "clap/dcd_features.h"

// ClapDetect results.
constexpr int32_t DCD_ENGINE_NOTHING = 0;
constexpr int32_t DCD_ENGINE_FIRST_CLAP = 1;
constexpr int32_t DCD_ENGINE_FIRST_ONLY = 2;
constexpr int32_t DCD_ENGINE_SECOND_CLAP = 3;
constexpr int32_t DCD_ENGINE_DOUBLE_CLAP = 4;

// Recogniser verdicts.
constexpr int32_t DCD_RECOG_COLLECTING = 1;
constexpr int32_t DCD_RECOG_UNDECIDED = 2;
constexpr int32_t DCD_RECOG_NOISE = 3;
constexpr int32_t DCD_RECOG_CLAP = 4;

// Resets features, recogniser (its pair counters only after every second evaluation) and engine.
void dcd_clap_init();
void dcd_clap_recog_init();
// One 160-sample frame and its spectrum.
int32_t ClapDetect(const int16_t* frame, const float* spectrum);
// One frame of the current candidate, its features already in `record`.
int32_t dcd_get_recogniton_result(ret_result* record);

// Inspection for tests: the engine's stage (0 to 3) and the recogniser's evaluation count.
int32_t dcd_engine_Stage();
int32_t dcd_recog_Evaluations();
