// One input through the normaliser and the four spacing passes as the engine runs them, with the
// engine's 300-byte buffers; aborts when an output is over its limits or is no valid CP949.
#pragma once

#include <cstddef>
#include <cstdint>

void NormaliseAndCheck(const uint8_t* data, size_t size);
