// The numbers of the part-of-speech names of the tagged sentence, as the phrasing and prosody
// trees read them.
#pragma once

constexpr int POS_SYM_COMMA = 67;
constexpr int POS_SYM_PERIOD = 68;
constexpr int POS_SYM_QUEST = 69;

// The number of a tag name by exact comparison; 0 for a name that is not a tag.
short NUM_POS(const char* src);
