// Developer tool: speaks a text (standard input, CP949, or UTF-8 with --utf8) piece by piece
// through the engine's entry points, as the playback service does, into one WAV file (16 kHz
// mono 16-bit). For every piece it prints "piece N: B bytes, S samples" on standard error.
// Usage errors exit 2; a data set that does not set up or a text that is not Korean text exit 1.
//   tts_say --db DIR [--speed 0-3] [--utf8] OUT.wav
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "hangul_charset.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry.h"
#include "hsyn_synthesis_entry_setup.h"
#include "hsyn_synthesis_wav_file.h"

namespace {

int Usage(const char* problem) {
    std::fprintf(stderr, "tts_say: %s\nusage: tts_say --db DIR [--speed 0-3] [--utf8] OUT.wav\n", problem);
    return 2;
}

int Fail(const std::string& problem) {
    std::fprintf(stderr, "tts_say: %s\n", problem.c_str());
    return 1;
}

// The text in CP949, or the reason it is none.
const char* ToCp949(const std::string& text, bool utf8, std::string* cp949) {
    if (text.find('\0') != std::string::npos)
        return "the text holds a NUL byte";
    std::string converted;
    if (utf8) {
        if (!OSAC::ConvertText("CP949", "UTF-8", text, &converted))
            return "the text is not UTF-8 text of Korean";
        *cp949 = converted;
    } else {
        if (!OSAC::ConvertText("UTF-8", "CP949", text, &converted))
            return "the text is not CP949 text";
        *cp949 = text;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::string db, out;
    int speed = 0;
    bool utf8 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc) {
            db = argv[++i];
        } else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '3')
                return Usage("the speed is one of 0, 1, 2 and 3");
            speed = value[0] - '0';
        } else if (std::strcmp(argv[i], "--utf8") == 0) {
            utf8 = true;
        } else if (argv[i][0] == '-' || !out.empty()) {
            return Usage((std::string("unknown argument ") + argv[i]).c_str());
        } else {
            out = argv[i];
        }
    }
    if (db.empty() || out.empty())
        return Usage("--db DIR and OUT.wav are needed");
    if (db.back() != '/')
        db += '/';

    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string text;
    if (const char* bad = ToCp949(input, utf8, &text))
        return Fail(bad);

    std::vector<char> path(db.begin(), db.end());
    path.push_back(0);
    const int set = Dustrell_TTS_SETPATH(path.data());
    if (set != 1) {
        const std::string reason = TtsSetUpError();
        Dustrell_TTS_STOP();
        return Fail("the data set " + db + " does not set up (" + std::to_string(set) + "): " + reason);
    }
    Dustrell_TTS_SETSPEED(speed);

    std::vector<int16_t> samples;
    std::vector<char> rest(text.begin(), text.end());
    rest.push_back(0);
    size_t at = 0;
    for (int piece = 1;; ++piece) {
        const int used = Dustrell_TTS_PLAY(rest.data() + at);
        if (used <= 0)
            break;
        std::fprintf(stderr, "piece %d: %d bytes, %d samples\n", piece, used, TOTAL_PLAY_LEN);
        const int16_t* from = tts_play_buffer + TTS_WAV_HEADER_WORDS;
        samples.insert(samples.end(), from, from + TOTAL_PLAY_LEN);
        at += static_cast<size_t>(used);
    }
    Dustrell_TTS_STOP();
    if (!TtsWriteWavFile(out, samples))
        return Fail("cannot write " + out);
    return 0;
}
