#include "audio/sim_audio_wav.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t Little32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Little16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

int SimAudioReadWav(const std::string& path, int channels, int rate, std::vector<int16_t>* samples,
                    std::string* error) {
    std::ifstream in(path, std::ios::binary);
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
        if (size > file.size() - body)
            return fail("a chunk runs past the end of the file");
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
            samples->resize(size / 2);
            for (size_t i = 0; i < samples->size(); ++i)
                (*samples)[i] = static_cast<int16_t>(Little16(&file[body + 2 * i]));
            return 0;
        }
        at = body + size + (size & 1);
    }
    return fail("no data chunk");
}
