/*
 * Builds sound sets on disk for the tests. WriteSoundSet makes the set's folder and fills it
 * through WriteTone, which writes the samples that ToneBytes computes. Paths are robot paths until
 * HostPath maps them into the test root, just before the file system is touched.
 */
#include "App/sound_set_test_support.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "App/sound_list_manager.h"
#include "osal/host.h"

namespace app_test {

// Returns an empty string when the path cannot be resolved.
std::string HostPath(const std::string& robotPath) {
    char acPath[512];
    return HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

std::string ToneBytes(int ms) {
    std::string strBytes;
    // 16 samples per millisecond at two bytes each make 32 bytes: 100 ms gives 3200 bytes.
    const int nSamples = ms * 16;
    for (int i = 0; i < nSamples; ++i) {
        const int16_t nSample = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / 16000.0));
        // Low byte first, whatever the byte order of the machine.
        strBytes += static_cast<char>(nSample & 0xFF);
        strBytes += static_cast<char>((nSample >> 8) & 0xFF);
    }
    return strBytes;
}

void WriteTone(const std::string& robotPath, int ms) {
    const std::string strPath = HostPath(robotPath);
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream(strPath, std::ios::binary | std::ios::trunc) << ToneBytes(ms);
}

Parameters WriteSoundSet(int set, const std::vector<std::string>& names, int ms) {
    std::vector<std::string> vecNames = names;
    if (vecNames.empty()) {
        for (int i = 0; i < SND_MAX; ++i)
            vecNames.push_back(CSoundListManager::GetSoundName(i));
    }
    const std::string strFolder = "/usr/SNDDATA" + std::to_string(set);
    std::filesystem::create_directories(HostPath(strFolder));
    Parameters parameters;
    for (const std::string& name : vecNames) {
        WriteTone(strFolder + "/" + name + ".snd", ms);
        // Names the link, not this set's folder, so the same parameters serve whichever set is
        // linked.
        parameters.emplace_back(name, "/usr/SNDDATA/" + name + ".snd");
    }
    return parameters;
}

}  // namespace app_test
