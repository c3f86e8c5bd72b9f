// One sentence through the phrasing as the engine may be handed it: at most 150 CP949 bytes,
// converted and tagged sentence by sentence with the built dictionary, re-spaced and analysed
// again when it holds over-long words, phrased, classified and regrouped into the prosodic
// record; aborts when a result leaves its fixed arrays (100 words, 11 morphemes a word, break
// indices 0 to 4, 100 phrases, 12 words a phrase, 15 syllables a word, 300 syllables).
#pragma once

#include <cstddef>
#include <cstdint>

void PhraseAndCheck(const uint8_t* data, size_t size);

// One piece through the e-book entry as the play entry hands it: at most 150 CP949 bytes,
// normalised, converted, tagged, classified, phrased, regrouped and labelled sentence by
// sentence; aborts when a result leaves its fixed arrays (200 phones, 150 words, 100 phrases,
// 12 words a phrase, 300 syllables).
void LabelAndCheck(const uint8_t* data, size_t size);
