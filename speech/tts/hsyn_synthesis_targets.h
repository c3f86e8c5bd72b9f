#pragma once
// Diphone targets of one piece from its phone string, followed by the unit selection.

void Synthesis_Text(int nphones, unsigned char* phs, unsigned char* stBnd, unsigned char* xpit,
                    unsigned char* xLdur, unsigned char* xRdur, unsigned char* xp_d, unsigned char* xLd_d,
                    unsigned char* xRd_d);
// Number of targets the last call built.
int Synthesis_TargetCount();
