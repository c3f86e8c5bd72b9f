#pragma once
// Diphone targets of one piece from its phone string, followed by the unit selection.

void Synthesis_Text(int nphones, unsigned char* phs, unsigned char* stBnd, unsigned char* xpit,
                    unsigned char* xLdur, unsigned char* xRdur, unsigned char* xp_d, unsigned char* xLd_d,
                    unsigned char* xRd_d);
// Builds the targets of a phone string into `out` (room for 200) without selecting units;
// leftPhone[k] (when given) receives the index of target k's left phone. Returns the count.
struct Mul_Cand;
int BuildUnitTargets(int nphones, const unsigned char* phs, const unsigned char* stBnd,
                     const unsigned char* xpit, const unsigned char* xLdur, const unsigned char* xRdur,
                     const unsigned char* xp_d, const unsigned char* xLd_d, const unsigned char* xRd_d,
                     Mul_Cand* out, int* leftPhone);
// Number of targets the last call built.
int Synthesis_TargetCount();
