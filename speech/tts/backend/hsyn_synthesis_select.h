#pragma once
// Unit selection: per target the candidates ranked by target cost, then a weighted Viterbi
// search over the targets for the sequence of least target and join cost.
#include <cstdint>

#include "hsyn_synthesis_db.h"

struct Amr_Data {
    int32_t spos;  // first frame in "dbs.am"; -1 missing diphone, -2 pause
    int16_t cdur[2];
    uint8_t cpit[2];  // scaled: half the pitch period in samples
};

constexpr int TTS_SELECT_LIST = 400;
constexpr int TTS_SELECT_MAX_LISTED = 600;

extern Amr_Data pSData[TTS_MAX_TARGETS];
extern uint8_t q_seq[TTS_MAX_TARGETS];
extern int16_t pDistT[TTS_SELECT_LIST];

void UnitSelection_WeightedViterbi(int nUnitCount);
void PruningCandidate_TargetCost(short ph_cnt);
int arg_min(int st, int end, short* para);
int hpsort(int n);
int hpsort2(int n);

// Boundary-mismatch cost; values above 4 count as 4.
int BndCost(int target, int unit);
// Target cost of unit `u` (context class `cls`) for target record `t` with text class (type, prob).
int TargetCost(const Mul_Cand& t, int unitNumber, int cls, int type, int prob);
// Context class 0 to 5 of a unit for a target.
int ContextClass(const Mul_Cand& t, const Unit_Data& u);
