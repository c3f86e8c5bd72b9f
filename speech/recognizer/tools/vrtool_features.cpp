// vrtool commands over feature frames: feat runs the acoustic analysis over a raw audio file and
// writes an HTK parameter file; htk prints such a file's header and frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/nerror.h"
#include "base/nfile.h"
#include "frontend/nfrmbuff.h"
#include "frontend/tsacanal.h"
#include "tools/vrtool_audio.h"
#include "tools/vrtool_commands.h"

namespace {

// A positive decimal count, or 0 when the text is none.
unsigned long Count(char const* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || value > 0xFFFFFFFFul)
        return 0;
    return value;
}

}  // namespace

int VrtoolFeat(int argc, char** argv) {
    NString config;
    unsigned long rate = 16000;
    unsigned long chunk = 0;
    std::vector<char const*> files;
    for (int i = 0; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--config") == 0 && hasValue)
            config = argv[++i];
        else if (std::strcmp(argv[i], "--rate") == 0 && hasValue && (rate = Count(argv[i + 1])) != 0)
            ++i;
        else if (std::strcmp(argv[i], "--chunk") == 0 && hasValue && (chunk = Count(argv[i + 1])) != 0)
            ++i;
        else if (argv[i][0] != '-')
            files.push_back(argv[i]);
        else
            return VrtoolCommandUsage("feat");
    }
    if (files.size() != 2 || rate == 0)
        return VrtoolCommandUsage("feat");
    TSAcAnal analysis;
    analysis.init(config, static_cast<unsigned int>(rate), "S16_LE", false);
    const std::vector<short> samples = VrtoolSamples(files[0]);
    NFrameBuffer frames;
    VrtoolAnalyse(analysis, samples, chunk, [&] {
        while (analysis.framesAvailable()) {
            // An access one past the end grows the buffer geometrically.
            const unsigned int n = frames.size();
            frames[n] = analysis.getframe();
        }
    });
    frames.setSampPeriod100nsUnits(static_cast<unsigned int>(1.0e7 / analysis.get_framerate() + 0.5));
    // Written beside the target and renamed, so that a failed write leaves no half file.
    const std::string target(files[1]);
    const std::string partial = target + ".part";
    try {
        frames.saveHTK(partial.c_str(), false, analysis.parmCode(), analysis.frameSize());
    } catch (...) {
        std::remove(partial.c_str());
        throw;
    }
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::remove(partial.c_str());
        Error::chuck("could not write %s", target.c_str());
    }
    return 0;
}

int VrtoolHtk(int argc, char** argv) {
    if (argc != 1 || argv[0][0] == '-')
        return VrtoolCommandUsage("htk");
    NFrameBuffer frames;
    frames.loadHTK(argv[0]);
    NFile file(argv[0], "r");
    const NString header = file.read(12);
    file.close();
    auto field = [&](unsigned int offset, unsigned int n) {
        unsigned int value = 0;
        for (unsigned int i = 0; i < n; ++i)
            value = (value << 8) | static_cast<unsigned char>(header[offset + i]);
        return value;
    };
    std::printf("nSamples %u sampPeriod %u sampSize %u parmKind 0x%04x\n", field(0, 4), field(4, 4),
                field(8, 2), field(10, 2));
    for (unsigned int f = 0; f < frames.size(); ++f) {
        NFrame const& frame = frames[f];
        for (unsigned int i = 0; i < frame.size(); ++i)
            std::printf(i == 0 ? "%.9g" : " %.9g", static_cast<double>(frame[i]));
        std::printf("\n");
    }
    return 0;
}
