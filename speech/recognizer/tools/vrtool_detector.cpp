// vrtool sd: every audio or feature file through the speech detector as the recogniser drives it
// (feed, take the released frames, endfeed, drain), then the detector's report.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nstring_std.h"
#include "frontend/nfrmbuff.h"
#include "frontend/tsacanal.h"
#include "frontend/tssdetec.h"
#include "tools/vrtool_audio.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_engine.h"

namespace {

// Drives one detector over one file after another and counts the frames it releases. It holds
// references only, so the analysis and the detector must outlive it.
class DetectorRun {
public:
    DetectorRun(TSAcAnal& analysis, TSSpeechDetector& detector)
        : m_analysis(analysis), m_detector(detector) {}

    // The reset and the zeroed count start each file afresh. The last drain is needed because
    // frames that become available at endfeed would otherwise be neither taken nor counted.
    unsigned int file(std::string const& name) {
        m_released = 0;
        m_detector.reset();
        VrtoolFrames(m_analysis, name, [&](NFrame const& frame) { feed(frame); });
        m_detector.endfeed();
        drain();
        return m_released;
    }

private:
    void feed(NFrame const& frame) {
        m_detector.feed(frame);
        drain();
    }
    void drain() {
        // The answers are dropped, but the detector is queried after each feed and before frames
        // are taken; moving these calls changes the sequence it sees.
        m_detector.isSOS();
        m_detector.isEOS();
        while (m_detector.isAvailable()) {
            // Only the number of frames matters here, so the frame itself is discarded; taking it
            // is what lets the loop move on.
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
        // An option in last place has no value, matches none of the option branches and ends at
        // the usage through its leading dash.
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
    NConfigSection const& options = VrtoolNamedSection(engine, "detector", section);
    TSAcAnal analysis;
    VrtoolInitAnalysis(analysis, engine);
    TSSpeechDetector detector;
    // Needs the analysis set up first, as frame rate and frame size come from it; the rate is cut
    // to a whole number.
    detector.init(options.sOpt("sdconf_file"), static_cast<unsigned int>(analysis.get_framerate()),
                  static_cast<unsigned int>(options.iOpt("sdparam")), options.bOpt("active"),
                  options.bOpt("oneshot"), options.bOpt("confstring"), options.bOpt("advancedvad"),
                  analysis.frameSize());
    VrtoolCheckInputs(files);
    std::string output;
    DetectorRun run(analysis, detector);
    for (std::string const& name : files) {
        const unsigned int released = run.file(name);
        // Read before the next file, whose run begins by resetting the detector.
        const NString report = detector.getReport();
        output += name + "\n" + ToStdString(report);
        // The name and its line break are already there, so back() has a character to read, and an
        // empty report adds no blank line.
        if (output.back() != '\n')
            output += "\n";
        output += "released " + std::to_string(released) + "\n";
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
