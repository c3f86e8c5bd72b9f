// One input through the morphology as the engine runs it: a word (first byte even, at most 60
// bytes) analysed with the built dictionary, or a sentence (at most 150 bytes) through the input
// conversion with its sentence cuts; aborts when a result leaves its fixed arrays or limits.
#pragma once

#include <cstddef>
#include <cstdint>

void AnalyseAndCheck(const uint8_t* data, size_t size);
