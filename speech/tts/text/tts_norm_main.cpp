// Normalises text the way the engine does before analysis: one message per input line, one
// result per output line (empty when the message has nothing to read).
//   tts_norm [--mode N] [--spacing off|on|auto|only] [--utf8]
// Lines are CP949 unless --utf8 is given. A line is cut to the 200 bytes of a message; cuts and
// lines that do not convert are reported on standard error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "hangul_charset.h"
#include "hsyn_nlp_spacing.h"
#include "hsyn_preprocess.h"

namespace {

constexpr size_t kMessageBytes = 200;
constexpr int kBuffer = 300;

enum class Spacing { kOff, kOn, kAuto, kOnly };

int Usage(const char* why) {
    std::fprintf(stderr, "tts_norm: %s\nusage: tts_norm [--mode N] [--spacing off|on|auto|only] [--utf8]\n",
                 why);
    return 2;
}

// The longest prefix of at most `limit` bytes that ends on a CP949 character.
size_t CharacterCut(const std::string& text, size_t limit) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t step = (static_cast<unsigned char>(text[at]) & 0x80) && at + 1 < text.size() ? 2 : 1;
        if (at + step > limit)
            break;
        at += step;
    }
    return at;
}

void SpacingPasses(unsigned char* text) {
    num_inserted_space = 0;
    Process_WC_SPACE(text, nullptr);
    Process_SPACE(text, nullptr);
    Process_One_SPACE(text, nullptr);
    Process_GA_I_GE_SPACE(text);
}

std::string Normalise(const std::string& message, Spacing spacing) {
    char in[kBuffer] = {}, out[kBuffer] = {};
    message.copy(in, kMessageBytes);
    if (spacing == Spacing::kOnly) {
        SpacingPasses(reinterpret_cast<unsigned char*>(in));
        return in;
    }
    if (Preprocess(in, out) == 0)
        return "";
    if (spacing == Spacing::kOn || (spacing == Spacing::kAuto && Check_PreFlag(out) == 1))
        SpacingPasses(reinterpret_cast<unsigned char*>(out));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int mode = 6;
    Spacing spacing = Spacing::kAuto;
    bool utf8 = false;
    for (int k = 1; k < argc; k++) {
        const std::string arg = argv[k];
        if (arg == "--mode" && k + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++k], &end, 10);
            if (end == argv[k] || *end != 0 || value < 0 || value > 255)
                return Usage("--mode takes 0 to 255");
            mode = static_cast<int>(value);
        } else if (arg == "--spacing" && k + 1 < argc) {
            const std::string value = argv[++k];
            if (value == "off")
                spacing = Spacing::kOff;
            else if (value == "on")
                spacing = Spacing::kOn;
            else if (value == "auto")
                spacing = Spacing::kAuto;
            else if (value == "only")
                spacing = Spacing::kOnly;
            else
                return Usage("--spacing takes off, on, auto or only");
        } else if (arg == "--utf8") {
            utf8 = true;
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    g_INIT_MODE = static_cast<unsigned char>(mode);
    std::string line;
    for (long number = 1; std::getline(std::cin, line); number++) {
        std::string message = line;
        if (utf8 && !OSAC::ConvertText("CP949", "UTF-8", line, &message)) {
            std::fprintf(stderr, "tts_norm: line %ld: not UTF-8 text that CP949 can hold\n", number);
            std::fputc('\n', stdout);
            continue;
        }
        if (message.size() > kMessageBytes) {
            message.resize(CharacterCut(message, kMessageBytes));
            std::fprintf(stderr, "tts_norm: line %ld: cut to %zu bytes\n", number, message.size());
        }
        std::string result = Normalise(message, spacing);
        if (utf8) {
            std::string text;
            if (!OSAC::ConvertText("UTF-8", "CP949", result, &text))
                std::fprintf(stderr, "tts_norm: line %ld: the result is not CP949\n", number);
            result = text;
        }
        std::fwrite(result.data(), 1, result.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
