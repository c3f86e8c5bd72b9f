// One sentence through the tagger as the engine may be handed it: at most 150 bytes, tagged
// both raw (the bytes as the converted sentence) and through normalisation and conversion, with
// the built dictionary; aborts when a result leaves its fixed arrays (1,000 lattice nodes, 39
// links a node, 500 path entries, 150 words, 100 words in the record, 11 morphemes a word).
#pragma once

#include <cstddef>
#include <cstdint>

void TagAndCheck(const uint8_t* data, size_t size);
