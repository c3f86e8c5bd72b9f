#include "tools/vrtool_audio.h"

#include "base/nfile.h"

std::vector<short> VrtoolSamples(char const* fileName) {
    NFile input(fileName, "r");
    const NString bytes = input.read();
    input.close();
    std::vector<short> samples(bytes.length() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

void VrtoolAnalyse(TSAcAnal& analysis, std::vector<short> const& samples, size_t chunk,
                   std::function<void()> const& collect) {
    const size_t step = chunk == 0 ? samples.size() : chunk;
    for (size_t start = 0; start < samples.size(); start += step) {
        const size_t n = samples.size() - start < step ? samples.size() - start : step;
        analysis.feedFromInt(samples.data() + start, static_cast<unsigned int>(n));
        collect();
    }
    analysis.endfeed();
    collect();
}
