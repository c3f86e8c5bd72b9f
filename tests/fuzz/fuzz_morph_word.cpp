// Words and sentences as the language processor may be handed them: a word through the input
// conversion and the morphological analysis with the built dictionary, or a sentence through the
// conversion with its cuts. Any write outside the fixed arrays, or a word without a complete
// analysis, aborts.
#include <cstddef>
#include <cstdint>

#include "hsyn_morph_fuzz_testdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AnalyseAndCheck(data, size);
    return 0;
}
