/*
 * Puts one arbitrary byte string through the text stage in three modes and stops the process at
 * the first broken rule. Each mode starts from fresh buffers and sets the global g_INIT_MODE
 * before Preprocess. The spacing passes then edit that same output in place, so length and
 * encoding are checked once before them and once after.
 */
#include "hsyn_text_fuzz_testdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "hsyn_nlp_spacing.h"
#include "hsyn_preprocess.h"

namespace {

constexpr size_t kMessage = 200;
constexpr size_t kBuffer = 300;

// Every byte with the top bit set leads a two-byte code of the CP949 byte ranges.
bool ValidText(const char* text) {
    for (size_t i = 0; text[i] != 0; i++) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80)
            continue;
        // A lead byte at the very end reads the terminator as its trail; 0 is below 0x41, so the
        // loop returns before passing the end.
        const auto trail = static_cast<unsigned char>(text[++i]);
        if (lead == 0x80 || lead == 0xFF || trail < 0x41 || trail == 0xFF)
            return false;
    }
    return true;
}

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "text front end: %s\n", what);
        std::abort();
    }
}

}  // namespace

void NormaliseAndCheck(const uint8_t* data, size_t size) {
    const size_t length = size < kMessage ? size : kMessage;
    for (unsigned char mode : {0, 1, 6}) {
        char in[kBuffer] = {}, out[kBuffer] = {};
        // A zero byte inside the data ends the message early.
        std::memcpy(in, data, length);
        in[std::strlen(in) < kMessage ? std::strlen(in) : kMessage] = 0;
        g_INIT_MODE = mode;
        const int result = Preprocess(in, out);
        Require(result >= 0 && result <= 200, "result out of range");
        Require(std::strlen(out) <= 199, "result longer than 199 bytes");
        // 34 is the picture notice's fixed value; other non-zero results count the terminator.
        Require(result == 0 || result == 34 || result == static_cast<int>(std::strlen(out)) + 1,
                "wrong length");
        Require(ValidText(out), "result is no CP949 text");
        Process_WC_SPACE(reinterpret_cast<unsigned char*>(out), nullptr);
        Process_SPACE(reinterpret_cast<unsigned char*>(out), nullptr);
        Process_One_SPACE(reinterpret_cast<unsigned char*>(out), nullptr);
        Process_GA_I_GE_SPACE(reinterpret_cast<unsigned char*>(out));
        Require(std::strlen(out) < kBuffer, "spacing wrote past its buffer");
        Require(ValidText(out), "spaced text is no CP949 text");
    }
}
