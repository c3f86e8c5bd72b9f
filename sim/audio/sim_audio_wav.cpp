/*
 * Reads and writes 16-bit PCM WAV files. The reader loads the whole file, then walks its chunks
 * from byte 12 until a data chunk, which is accepted only after a format chunk that matches the
 * caller's channels and rate. The writer puts down a 44-byte header with a data size of zero,
 * appends samples behind it and rewrites the header from the frame count when it closes. Numbers
 * are built byte by byte, low byte first, so the host's byte order does not matter.
 */
#include "audio/sim_audio_wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t Little32(const unsigned char* p) {
    // The top byte is widened first, since shifting a byte of 0x80 or more by 24 would not fit an
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Little16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

int SimAudioReadWav(const std::string& path, int channels, int rate, std::vector<int16_t>* samples,
                    std::string* error) {
    std::ifstream in(path, std::ios::binary);
    // A failed open is reported as -ENOENT whatever its cause, and *error is left as it was.
    if (!in)
        return -ENOENT;
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    auto fail = [&](const char* what) {
        *error = path + ": " + what;
        return -EINVAL;
    };
    if (file.size() < 12 || std::memcmp(&file[0], "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0)
        return fail("not a WAV file");
    bool bFormat = false;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Little32(&file[at + 4]);
        const size_t body = at + 8;
        // Compared with what remains, so a huge size cannot wrap the sum; the loop condition keeps
        // body within the file.
        if (size > file.size() - body)
            return fail("a chunk runs past the end of the file");
        // Fields are read up to byte 15 of the body; a shorter format chunk is skipped like an
        // unknown one.
        if (std::memcmp(&file[at], "fmt ", 4) == 0 && size >= 16) {
            if (Little16(&file[body]) != 1 || Little16(&file[body + 14]) != 16)
                return fail("not 16-bit PCM");
            if (Little16(&file[body + 2]) != channels ||
                Little32(&file[body + 4]) != static_cast<uint32_t>(rate))
                return fail("wrong channel count or rate for this device");
            bFormat = true;
        } else if (std::memcmp(&file[at], "data", 4) == 0) {
            if (!bFormat)
                return fail("data before the format");
            // Replaces what the caller had; an odd last byte is dropped.
            samples->resize(size / 2);
            for (size_t i = 0; i < samples->size(); ++i)
                (*samples)[i] = static_cast<int16_t>(Little16(&file[body + 2 * i]));
            return 0;
        }
        // Chunks start at even offsets: a 3-byte body at 44 puts the next chunk at 48.
        at = body + size + (size & 1);
    }
    return fail("no data chunk");
}

namespace {

void Put(unsigned char* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

int WriteAll(int fd, const void* data, size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes becomes -EIO, so the loop cannot spin.
        if (n <= 0)
            return n < 0 ? -errno : -EIO;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

CSimAudioWavWriter::~CSimAudioWavWriter() {
    Close();
}

int CSimAudioWavWriter::Open(const std::string& path, int channels, int rate) {
    // Must come before the members change, because closing writes the old file's header from them.
    Close();
    m_nFd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_nFd < 0)
        return -errno;
    m_nChannels = channels;
    m_nRate = rate;
    m_nFrames = 0;
    return WriteHeader();
}

int CSimAudioWavWriter::WriteHeader() {
    const uint32_t data = static_cast<uint32_t>(m_nFrames * m_nChannels * 2);
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // Counts everything after the first 8 bytes: 16 bytes of samples give 52.
    Put(h + 4, 36 + data, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put(h + 16, 16, 4);
    Put(h + 20, 1, 2);
    Put(h + 22, static_cast<uint32_t>(m_nChannels), 2);
    Put(h + 24, static_cast<uint32_t>(m_nRate), 4);
    Put(h + 28, static_cast<uint32_t>(m_nRate * m_nChannels * 2), 4);
    Put(h + 32, static_cast<uint32_t>(m_nChannels * 2), 2);
    Put(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    Put(h + 40, data, 4);
    if (lseek(m_nFd, 0, SEEK_SET) < 0)
        return -errno;
    const int err = WriteAll(m_nFd, h, sizeof(h));
    // Back to the end, or the next Append would overwrite samples.
    if (err == 0 && lseek(m_nFd, 0, SEEK_END) < 0)
        return -errno;
    return err;
}

int CSimAudioWavWriter::Append(const int16_t* samples, int64_t frames) {
    if (m_nFd < 0)
        return -EBADF;
    unsigned char buffer[4096];
    const int64_t count = frames * m_nChannels;
    for (int64_t at = 0; at < count;) {
        // The buffer holds 2048 samples; a frame may straddle two writes.
        const int64_t n = count - at < 2048 ? count - at : 2048;
        for (int64_t i = 0; i < n; ++i)
            Put(buffer + 2 * i, static_cast<uint16_t>(samples[at + i]), 2);
        const int err = WriteAll(m_nFd, buffer, static_cast<size_t>(2 * n));
        if (err != 0)
            return err;
        at += n;
    }
    // Counted only once all is written, so a failed Append adds nothing to the sizes.
    m_nFrames += frames;
    return 0;
}

int CSimAudioWavWriter::Close() {
    if (m_nFd < 0)
        return 0;
    // The header needs the descriptor still open; the first error is the one returned.
    const int err = WriteHeader();
    const int closed = close(m_nFd) == 0 ? 0 : -errno;
    m_nFd = -1;
    return err != 0 ? err : closed;
}

int SimAudioWriteWav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples) {
    CSimAudioWavWriter writer;
    int err = writer.Open(path, channels, rate);
    // Samples short of a whole frame are left out; channels must not be zero.
    if (err == 0)
        err = writer.Append(samples.data(), static_cast<int64_t>(samples.size()) / channels);
    const int closed = writer.Close();
    return err != 0 ? err : closed;
}
