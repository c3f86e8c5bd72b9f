#pragma once
// The constant tables of the MFCC chain by sampling rate, and their selection into the working
// tables of the front end.
#include <cstdint>

// Copies the rate's Hamming window (its first `windowLen` entries), the mel filterbank of the
// cut-off or no-cut-off set, the cosine transform and the lifter into the working tables.
// False for a rate other than 16000, 11025 and 8000 (nothing copied).
bool FE_SelectTables(int32_t rate, int32_t windowLen, bool useCutOffFrequency);
