/*
 * Turns input files into feature frames for the tool's commands. A raw file is read whole, cut
 * into pieces and pushed through the analysis, with a callback draining the finished frames after
 * each piece; a feature file skips the analysis and hands over its stored frames. The analysis has
 * to be initialised from the configuration before frames are asked for.
 */
#include "tools/vrtool_audio.h"

#include <cstring>

#include "base/nerror.h"
#include "base/nfile.h"
#include "frontend/nfrmbuff.h"

namespace {

// Audio goes in in pieces of 10 ms at 16 kHz, as the voice service hands it on.
constexpr unsigned int kChunk = 160;

}  // namespace

std::vector<short> VrtoolSamples(char const* fileName) {
    NFile input(fileName, "r");
    const NString bytes = input.read();
    input.close();
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<short> samples(bytes.length() / 2);
    // The unsigned casts keep a low byte of 0x80 or more from spreading its sign into the high
    // byte. Bytes 0x34 0xFF give 0xFF34, which is -204.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

void VrtoolAnalyse(TSAcAnal& analysis, std::vector<short> const& samples, size_t chunk,
                   std::function<void()> const& collect) {
    // With no samples and chunk 0 the step is 0, but the loop is then never entered.
    const size_t step = chunk == 0 ? samples.size() : chunk;
    for (size_t start = 0; start < samples.size(); start += step) {
        // The last piece may be shorter: 400 samples at step 160 go in as 160, 160 and 80.
        const size_t n = samples.size() - start < step ? samples.size() - start : step;
        analysis.feedFromInt(samples.data() + start, static_cast<unsigned int>(n));
        collect();
    }
    analysis.endfeed();
    collect();
}

bool VrtoolEndsWith(std::string const& text, char const* suffix) {
    const size_t n = std::strlen(suffix);
    // The size test comes first, as the subtraction would wrap for a text shorter than the suffix.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

NConfigSection const& VrtoolNamedSection(NConfig const& config, char const* key, NString const& given) {
    // A given name wins outright; the main section is consulted only without one.
    NString name = given.length() > 0 ? given : NString(key);
    if (given.length() == 0 && config.hasSection("main") && config.section("main").hasOpt(key))
        name = config.section("main").sOpt(key);
    return config.section(name);
}

void VrtoolInitAnalysis(TSAcAnal& analysis, NConfig const& engine) {
    NConfigSection const& acanal = VrtoolNamedSection(engine, "acanal", NString());
    analysis.init(acanal.sOpt("acanal_file"), static_cast<unsigned int>(acanal.iOpt("sample_rate")), "S16_LE",
                  false);
}

void VrtoolCheckInputs(std::vector<std::string> const& files) {
    for (std::string const& name : files) {
        if (!VrtoolEndsWith(name, ".raw") && !VrtoolEndsWith(name, ".htk"))
            Error::chuck("%s is neither a .raw audio file nor a .htk feature file", name.c_str());
        NFile probe(name.c_str(), "r");
        probe.close();
    }
}

void VrtoolFrames(TSAcAnal& analysis, std::string const& name,
                  std::function<void(NFrame const&)> const& feed) {
    // Drops the state left by the previous file, so one analysis can serve a list of files.
    analysis.reset();
    if (VrtoolEndsWith(name, ".htk")) {
        NFile probe(name.c_str(), "r");
        // One byte is enough to tell an empty file, which returns here without reaching loadHTK.
        const bool empty = probe.read(1).length() == 0;
        probe.close();
        if (empty)
            return;
        NFrameBuffer frames;
        frames.loadHTK(name.c_str());
        for (unsigned int i = 0; i < frames.size(); ++i)
            feed(frames[i]);
        return;
    }
    VrtoolAnalyse(analysis, VrtoolSamples(name.c_str()), kChunk, [&] {
        // A piece may complete several frames or none, hence a loop.
        while (analysis.framesAvailable())
            feed(analysis.getframe());
    });
}
