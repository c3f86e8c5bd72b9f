/*
 * Walks the chunks of a RIFF/WAVE file in order, checks the format chunk on the way and stops at
 * the data chunk, whose bytes go to the one sample reader that raw files use as well. The two WAVE
 * entry points share this walk and differ in a flag that demands a single channel. Failures of the
 * walk return false with a reason in `error`, and the file handle closes itself on every return.
 */
#include "frontend/wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint32_t Le32(const unsigned char* p) {
    // The top byte is made unsigned before its shift, since 128 or more shifted by 24 does not fit
    // a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool Fail(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

// Keeps the first of every `channels` samples of the data chunk, read piece by piece so that a
// size field larger than the file costs nothing.
void ReadFirstChannel(FILE* file, uint32_t bytes, uint32_t channels, std::vector<int16_t>* samples) {
    unsigned char piece[65536];
    const uint32_t frameBytes = 2 * channels;
    // Rounded down to whole frames, so that the next read starts at a first channel again: with 3
    // channels a frame is 6 bytes and a piece 65532.
    const uint32_t pieceBytes = sizeof(piece) / frameBytes * frameBytes;
    while (bytes >= frameBytes) {
        const uint32_t want = bytes < pieceBytes ? bytes / frameBytes * frameBytes : pieceBytes;
        const size_t got = std::fread(piece, 1, want, file);
        for (size_t at = 0; at + frameBytes <= got; at += frameBytes)
            samples->push_back(static_cast<int16_t>(Le16(piece + at)));
        // A short read means the file has ended; the whole frames it brought are already kept. A
        // raw file, read with the largest size there is, normally ends here.
        if (got < want)
            return;
        bytes -= want;
    }
}

bool ReadWav16k(const char* path, bool monoOnly, std::vector<int16_t>* samples, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file)
        return Fail(error, std::strerror(errno));
    unsigned char header[12];
    const size_t nHeader = std::fread(header, 1, 12, file.get());
    if (nHeader == 0)
        return Fail(error, "empty file");
    if (nHeader != 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF/WAVE file");
    uint32_t nChannels = 0;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, file.get()) == 8) {
        const uint32_t nSize = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (nSize < 16 || std::fread(format, 1, 16, file.get()) != 16)
                return Fail(error, "short format chunk");
            nChannels = Le16(format + 2);
            // Tested first, so that the mono entry gives one reason for any mismatch; the finer
            // reasons below are for the other entry.
            if (monoOnly &&
                (Le16(format) != 1 || nChannels != 1 || Le32(format + 4) != 16000 || Le16(format + 14) != 16))
                return Fail(error, "not 16-bit mono PCM at 16 kHz");
            if (Le16(format) != 1 || Le16(format + 14) != 16)
                return Fail(error, "not 16-bit PCM");
            if (Le32(format + 4) != 16000)
                return Fail(error, "sample rate " + std::to_string(Le32(format + 4)) + " Hz, not 16000");
            if (nChannels == 0)
                return Fail(error, "no channels");
            // Skips what is left of the chunk after the 16 bytes read, and the pad byte that
            // follows an odd size: 18 skips 2, and 17 skips 1 + 1.
            if (std::fseek(file.get(), static_cast<long>(nSize - 16 + (nSize & 1)), SEEK_CUR) != 0)
                break;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (nChannels == 0)
                return Fail(error, "data before the format chunk");
            // Cleared only now, so a failed call leaves the caller's samples as they were.
            samples->clear();
            ReadFirstChannel(file.get(), nSize, nChannels, samples);
            return true;
        } else if (std::fseek(file.get(), static_cast<long>(nSize + (nSize & 1)), SEEK_CUR) != 0) {
            break;
        }
    }
    return Fail(error, "no data chunk");
}

}  // namespace

bool FE_ReadWav16kMono(const char* path, std::vector<int16_t>* samples, std::string* error) {
    return ReadWav16k(path, true, samples, error);
}

bool FE_ReadWav16kFirstChannel(const char* path, std::vector<int16_t>* samples, std::string* error) {
    return ReadWav16k(path, false, samples, error);
}

bool FE_ReadRaw16(const char* path, std::vector<int16_t>* samples) {
    samples->clear();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file)
        return false;
    ReadFirstChannel(file.get(), UINT32_MAX, 1, samples);
    return true;
}
