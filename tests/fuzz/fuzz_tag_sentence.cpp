// Sentences as the language processor may be handed them: up to 150 bytes through the tagger,
// the sentence record and the pronunciation rules, raw and through normalisation and conversion,
// with the built dictionary. Any write outside the fixed arrays aborts.
#include <cstddef>
#include <cstdint>

#include "hsyn_tag_fuzz_testdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TagAndCheck(data, size);
    return 0;
}
