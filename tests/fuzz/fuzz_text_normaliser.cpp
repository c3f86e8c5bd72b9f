// Messages as the playback service may be handed them: through the text normaliser in its modes
// and the four word-spacing passes, with the engine's 300-byte buffers. Any write outside them,
// a result over 199 bytes or a result that is no CP949 text aborts.
#include <cstddef>
#include <cstdint>

#include "hsyn_text_fuzz_testdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NormaliseAndCheck(data, size);
    return 0;
}
