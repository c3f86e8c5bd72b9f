// Pieces as the engine's play entry hands them to the language processing: up to 150 bytes
// through the e-book entry sentence by sentence, with the built dictionary and class file. Any
// write outside the fixed arrays aborts.
#include <cstddef>
#include <cstdint>

#include "hsyn_prosody_fuzz_testdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LabelAndCheck(data, size);
    return 0;
}
