#pragma once
// The voice's espeak-ng recordings (000.raw …, 16 kHz speech), for the front end's tests and
// benchmarks.
#include <cstdio>
#include <string>
#include <vector>

// Recording n of the folder; empty when there is none.
inline std::vector<short> ReadRecording(std::string const& sFolder, unsigned int n) {
    char acName[32];
    std::snprintf(acName, sizeof(acName), "/%03u.raw", n);
    std::vector<short> samples;
    FILE* pFile = std::fopen((sFolder + acName).c_str(), "rb");
    if (pFile == nullptr)
        return samples;
    short s;
    while (std::fread(&s, sizeof(s), 1, pFile) == 1)
        samples.push_back(s);
    std::fclose(pFile);
    return samples;
}
