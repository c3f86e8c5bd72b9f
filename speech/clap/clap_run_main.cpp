// clap_run: runs the double-clap detector over a WAV file as the clap listening job drives it.
// The file is 16-bit PCM at 16 kHz with one or two channels; every second sample of the first
// channel makes the 8 kHz signal, put as 512-value blocks of interleaved pairs. Each double clap
// prints "MARGIN TIME" (the detector's margin and the input time in seconds at which it accepted
// the second clap) and starts the detector again. Nothing else goes to standard output.
//
//   clap_run IN.wav
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clap/clap_listener.h"

namespace {

constexpr uint32_t MAX_FILE_BYTES = 1u << 30;

uint32_t Le(const unsigned char* p, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The first channel of a 16 kHz 16-bit PCM file of one or two channels, decimated to 8 kHz.
bool ReadFirstChannel8k(const char* path, std::vector<int16_t>* out, std::string* error) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0 && bytes.size() <= MAX_FILE_BYTES)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.size() > MAX_FILE_BYTES) {
        *error = "file too large";
        return false;
    }
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF/WAVE file";
        return false;
    }
    uint32_t channels = 0;
    const unsigned char* data = nullptr;
    uint32_t dataBytes = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Le(&bytes[at + 4], 4);
        const size_t body = at + 8;
        const size_t avail = bytes.size() - body;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) {
                *error = "short format chunk";
                return false;
            }
            const uint32_t format = Le(&bytes[body], 2);
            channels = Le(&bytes[body + 2], 2);
            const uint32_t rate = Le(&bytes[body + 4], 4);
            const uint32_t bits = Le(&bytes[body + 14], 2);
            if (format != 1 || bits != 16) {
                *error = "not 16-bit PCM";
                return false;
            }
            if (rate != 16000) {
                *error = "sample rate " + std::to_string(rate) + " Hz, need 16000";
                return false;
            }
            if (channels != 1 && channels != 2) {
                *error = std::to_string(channels) + " channels, need 1 or 2";
                return false;
            }
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            data = &bytes[body];
            dataBytes = static_cast<uint32_t>(size < avail ? size : avail);
            break;
        }
        if (size > avail)
            break;
        at = body + size + (size & 1);
    }
    if (channels == 0 || data == nullptr) {
        *error = channels == 0 ? "no format chunk" : "no data chunk";
        return false;
    }
    const uint32_t frameBytes = 2 * channels;
    for (uint32_t i = 0; (i + 1) * frameBytes <= dataBytes; i += 2)
        out->push_back(static_cast<int16_t>(Le(data + i * frameBytes, 2)));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clap_run IN.wav\n");
        return 2;
    }
    std::vector<int16_t> samples;
    std::string error;
    if (!ReadFirstChannel8k(argv[1], &samples, &error)) {
        std::fprintf(stderr, "clap_run: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    CClapListener listener;
    if (!listener.Open()) {
        std::fprintf(stderr, "clap_run: the detector does not start\n");
        return 1;
    }
    std::vector<SClapReport> reports;
    for (size_t start = 0; start + CClapListener::BLOCK_SAMPLES <= samples.size();
         start += CClapListener::BLOCK_SAMPLES) {
        reports.clear();
        if (!listener.Listen(&samples[start], &reports)) {
            std::fprintf(stderr, "clap_run: the detector refused audio\n");
            return 1;
        }
        for (const SClapReport& r : reports)
            std::printf("%d %.3f\n", r.margin, r.seconds);
    }
    listener.Close();
    return 0;
}
