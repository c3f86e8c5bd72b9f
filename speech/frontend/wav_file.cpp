#include "frontend/wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool FE_ReadWav16kMono(const char* path, std::vector<int16_t>* samples, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    unsigned char header[12];
    if (std::fread(header, 1, 12, file.get()) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF/WAVE file";
        return false;
    }
    bool bFormat = false;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, file.get()) == 8) {
        const uint32_t nSize = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (nSize < 16 || std::fread(format, 1, 16, file.get()) != 16) {
                *error = "short format chunk";
                return false;
            }
            if (Le16(format) != 1 || Le16(format + 2) != 1 || Le32(format + 4) != 16000 ||
                Le16(format + 14) != 16) {
                *error = "not 16-bit mono PCM at 16 kHz";
                return false;
            }
            bFormat = true;
            if (std::fseek(file.get(), static_cast<long>(nSize - 16 + (nSize & 1)), SEEK_CUR) != 0)
                break;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!bFormat) {
                *error = "data before the format chunk";
                return false;
            }
            std::vector<unsigned char> bytes(nSize);
            const size_t nRead = std::fread(bytes.data(), 1, nSize, file.get());
            samples->resize(nRead / 2);
            for (size_t i = 0; i < samples->size(); ++i)
                (*samples)[i] = static_cast<int16_t>(Le16(&bytes[2 * i]));
            return true;
        } else if (std::fseek(file.get(), static_cast<long>(nSize + (nSize & 1)), SEEK_CUR) != 0) {
            break;
        }
    }
    *error = "no data chunk";
    return false;
}
