// vrtool sd: every audio or feature file through the speech detector as the recogniser drives it
// (feed, take the released frames, endfeed, drain), then the detector's report.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nerror.h"
#include "base/nfile.h"
#include "frontend/nfrmbuff.h"
#include "frontend/tsacanal.h"
#include "frontend/tssdetec.h"
#include "tools/vrtool_audio.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_engine.h"

namespace {

// Audio goes in in pieces of 10 ms at 16 kHz, as the voice service hands it on.
constexpr unsigned int kChunk = 160;

// The section the main section names under `key`, else the section of that name.
NConfigSection const& NamedSection(NConfig const& config, char const* key, NString const& given) {
    NString name = given.length() > 0 ? given : NString(key);
    if (given.length() == 0 && config.hasSection("main") && config.section("main").hasOpt(key))
        name = config.section("main").sOpt(key);
    return config.section(name);
}

bool EndsWith(std::string const& text, char const* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

class DetectorRun {
public:
    DetectorRun(TSAcAnal& analysis, TSSpeechDetector& detector)
        : m_analysis(analysis), m_detector(detector) {}

    unsigned int file(std::string const& name) {
        m_released = 0;
        m_analysis.reset();
        m_detector.reset();
        if (EndsWith(name, ".htk")) {
            NFrameBuffer frames;
            frames.loadHTK(name.c_str());
            for (unsigned int i = 0; i < frames.size(); ++i)
                feed(frames[i]);
        } else {
            VrtoolAnalyse(m_analysis, VrtoolSamples(name.c_str()), kChunk, [&] { moveFrames(); });
        }
        m_detector.endfeed();
        drain();
        return m_released;
    }

private:
    void moveFrames() {
        while (m_analysis.framesAvailable())
            feed(m_analysis.getframe());
    }
    void feed(NFrame const& frame) {
        m_detector.feed(frame);
        drain();
    }
    void drain() {
        m_detector.isSOS();
        m_detector.isEOS();
        while (m_detector.isAvailable()) {
            m_detector.getframe();
            ++m_released;
        }
    }

    TSAcAnal& m_analysis;
    TSSpeechDetector& m_detector;
    unsigned int m_released = 0;
};

}  // namespace

int VrtoolDetector(int argc, char** argv) {
    std::string config;
    std::string root;
    NString section;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--config") == 0 && hasValue)
            config = argv[++i];
        else if (std::strcmp(argv[i], "--root") == 0 && hasValue)
            root = argv[++i];
        else if (std::strcmp(argv[i], "--section") == 0 && hasValue)
            section = argv[++i];
        else if (argv[i][0] != '-')
            files.push_back(argv[i]);
        else
            return VrtoolCommandUsage("sd");
    }
    if (config.empty() || files.empty())
        return VrtoolCommandUsage("sd");
    NConfig engine;
    VrtoolLoadEngine(engine, config, root);
    NConfigSection const& acanal = NamedSection(engine, "acanal", NString());
    NConfigSection const& options = NamedSection(engine, "detector", section);
    TSAcAnal analysis;
    analysis.init(acanal.sOpt("acanal_file"), static_cast<unsigned int>(acanal.iOpt("sample_rate")), "S16_LE",
                  false);
    TSSpeechDetector detector;
    detector.init(options.sOpt("sdconf_file"), static_cast<unsigned int>(analysis.get_framerate()),
                  static_cast<unsigned int>(options.iOpt("sdparam")), options.bOpt("active"),
                  options.bOpt("oneshot"), options.bOpt("confstring"), options.bOpt("advancedvad"),
                  analysis.frameSize());
    // Every file is checked before the first is read, so that a bad name prints nothing.
    for (std::string const& name : files) {
        if (!EndsWith(name, ".raw") && !EndsWith(name, ".htk"))
            Error::chuck("%s is neither a .raw audio file nor a .htk feature file", name.c_str());
        NFile probe(name.c_str(), "r");
        probe.close();
    }
    std::string output;
    DetectorRun run(analysis, detector);
    for (std::string const& name : files) {
        const unsigned int released = run.file(name);
        const NString report = detector.getReport();
        output += name + "\n" + std::string(report.pointer(), report.length());
        if (output.back() != '\n')
            output += "\n";
        output += "released " + std::to_string(released) + "\n";
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
