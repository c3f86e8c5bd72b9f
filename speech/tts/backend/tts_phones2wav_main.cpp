// Speaks a phone string with flat prosody through the back end of the engine: targets, unit
// selection, waveform generation, tempo, wave header, gain and limiter; writes a WAV file.
//   tts_phones2wav --db DIR --phones "##...##" [--pitch P --dur D] [--speed S] OUT.wav
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_phones.h"
#include "hsyn_synthesis_select.h"

namespace {

// Returns the exit status 2, so main can report and leave in one statement.
int Usage(const char* why) {
    std::fprintf(stderr, "tts_phones2wav: %s\n", why);
    std::fprintf(
        stderr,
        "usage: tts_phones2wav --db DIR --phones \"##...##\" [--pitch P --dur D] [--speed S] OUT.wav\n");
    return 2;
}

// The whole text must be one decimal number: an empty string leaves end at text, and "12x" leaves
// it at 'x'. A number too large for long is clamped by strtol and then fails the range check. On
// failure the caller's value is unchanged.
bool Number(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string db, phones, out;
    int pitch = 40, dur = 28, speed = 0;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // An option given last without its value fails every branch that needs one and is reported
        // as unknown.
        const bool hasValue = k + 1 < argc;
        if (arg == "--db" && hasValue)
            db = argv[++k];
        else if (arg == "--phones" && hasValue)
            phones = argv[++k];
        else if (arg == "--pitch" && hasValue) {
            if (!Number(argv[++k], 1, 127, &pitch))
                return Usage("--pitch takes 1 to 127");
        } else if (arg == "--dur" && hasValue) {
            if (!Number(argv[++k], 1, 127, &dur))
                return Usage("--dur takes 1 to 127");
        } else if (arg == "--speed" && hasValue) {
            if (!Number(argv[++k], -5, 0, &speed))
                return Usage("--speed takes -5 to 0");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage(("unknown option " + arg).c_str());
        } else if (out.empty()) {
            out = arg;
        } else {
            return Usage("more than one output file");
        }
    }
    if (db.empty() || phones.empty() || out.empty())
        return Usage("--db, --phones and OUT.wav are needed");
    // Four letters are the least, since in "###" the opening and closing marks would overlap.
    if (phones.size() < 4 || phones.size() > 198 || phones.compare(0, 2, "##") != 0 ||
        phones.compare(phones.size() - 2, 2, "##") != 0)
        return Usage("the phone string starts and ends with \"##\" and holds at most 198 letters");
    for (char c : phones)
        if (!IsPhone(static_cast<uint8_t>(c)))
            return Usage((std::string("'") + c + "' is no phone letter").c_str());

    // File names are appended directly to this path.
    if (db.back() != '/')
        db += '/';
    if (TtsOpenDataSet(db.c_str()) != 0) {
        std::fprintf(stderr, "tts_phones2wav: data set refused: %s\n", TtsDataSetError());
        return 1;
    }
    // Mode 6 shortens the leading silence to 533 samples, from 3200.
    g_INIT_MODE = 6;
    SET_TTS_SPEED(static_cast<short>(speed));
    const int units = TtsSpeakPhones(phones.c_str(), pitch, dur);
    int missing = 0;
    // Only -1 counts as missing; a target at -2 is played as silence too but not counted.
    for (int k = 0; k < units; ++k)
        missing += pSData[k].spos == -1;
    // An estimate no longer than the header's 22 words is taken as no speech: the buffer then gets
    // a header for zero bytes of samples.
    if (TOTAL_PLAY_LEN_EST > TTS_WAV_HEADER_WORDS)
        TtsFinishPiece();
    else
        MakeWavHeader(tts_play_buffer, 0, TTS_SAMPLE_RATE);

    FILE* f = std::fopen(out.c_str(), "wb");
    const size_t bytes = 44 + 2 * static_cast<size_t>(TOTAL_PLAY_LEN);
    const bool written = f != nullptr && std::fwrite(tts_play_buffer, 1, bytes, f) == bytes;
    // The order matters: fclose runs before written is looked at, so the file is closed after a
    // short write too, and a failed flush is an error.
    if (f == nullptr || std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "tts_phones2wav: cannot write %s\n", out.c_str());
        TtsCloseDataSet();
        return 1;
    }
    std::printf("targets %d missing %d samples %d\n", units, missing, TOTAL_PLAY_LEN);
    TtsCloseDataSet();
    return 0;
}
