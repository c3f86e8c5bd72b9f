#pragma once
// The engine's tests over the recogniser's data set: a scratch copy of the model folder (its cfg
// folder copied, since the engine writes cfg/cnf.txt there; the rest linked), an engine
// configuration with a main section of the test's choice, and runs of recorded utterances.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "api/inttalrec.h"
#include "base/nstring_std.h"
#include "results/nresultslist.h"
#include "testing/temp_folder.h"

namespace inttalrec_test {

inline std::string ReadFile(std::string const& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(std::string const& name, std::string const& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// What a throwing call threw, or "" when it returned.
inline std::string Thrown(std::function<void()> const& call) {
    try {
        call();
    } catch (NString const& text) {
        return ToStdString(text);
    }
    return std::string();
}

// A main section of the set's section names, no remote, and the changes after it: a key given
// again replaces the earlier value, a key with the value "-" is left out.
using Changes = std::vector<std::pair<std::string, std::string>>;
inline std::string MainSection(Changes const& changes = Changes()) {
    Changes keys = {{"decode", "decode"},     {"search", "search"},  {"rescore", "rescore"},
                    {"detector", "detector"}, {"acanal", "acanal"},  {"remote", ""},
                    {"min_symbols", "3"},     {"max_frames", "1000"}};
    for (auto const& change : changes) {
        bool found = false;
        for (auto& key : keys)
            if (key.first == change.first) {
                key.second = change.second;
                found = true;
            }
        if (!found)
            keys.push_back(change);
    }
    std::string text = "\n[main]\n";
    for (auto const& key : keys)
        if (key.second != "-")
            text += key.first + " = " + key.second + "\n";
    return text + "[decode]\nprior_mean_logging = false\n[search]\nactive = true\n";
}

class CModelFolder {
public:
    CModelFolder() : m_tmp("inttalrec") {
        namespace fs = std::filesystem;
        const fs::path set(VRDATA_SET);
        for (fs::directory_entry const& entry : fs::directory_iterator(set)) {
            const fs::path target = fs::path(m_tmp.Path()) / entry.path().filename();
            if (entry.path().filename() == "cfg")
                fs::copy(entry.path(), target, fs::copy_options::recursive);
            else
                fs::create_symlink(entry.path(), target);
        }
        m_engineText = WithoutSection(ReadFile(Path("cfg/engine.cfg")), "[main]");
    }

    std::string Path(std::string const& name = std::string()) const {
        return name.empty() ? m_tmp.Path() : m_tmp.File(name);
    }
    // The set's sections, then the main section and `extra` sections.
    std::string Text(std::string const& extra = std::string(),
                     std::string const& main = MainSection()) const {
        return m_engineText + main + "\n" + extra + "\n";
    }
    // The same, written as cfg/test.cfg.
    std::string Config(std::string const& extra = std::string(),
                       std::string const& main = MainSection()) const {
        const std::string file = Path("cfg/test.cfg");
        WriteFile(file, Text(extra, main));
        return file;
    }

private:
    // The test writes its own main section; one of the set's would keep keys the test leaves out.
    static std::string WithoutSection(std::string const& text, std::string const& header) {
        std::string kept, line;
        bool inside = false;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            line = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line[0] == '[')
                inside = line.compare(0, header.size(), header) == 0;
            if (!inside)
                kept += line + "\n";
        }
        return kept;
    }

    test_support::CTempFolder m_tmp;
    std::string m_engineText;
};

inline std::vector<short> Samples(std::string const& rawFile) {
    const std::string bytes = ReadFile(rawFile);
    std::vector<short> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

// The spoken command of a recording of the set, from the text beside it.
inline std::string Transcript(std::string const& rawFile) {
    std::string text = ReadFile(rawFile.substr(0, rawFile.size() - 4) + ".txt");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

inline std::string TestRecording(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "/audio/test/%04d.raw", index);
    return std::string(VRDATA_SET) + name;
}

// The words of the final text's first line.
inline std::string FirstWords(NString const& final) {
    NResultsList list;
    list.parse(final);
    if (list.size() == 0)
        return std::string();
    // Without a key the whole line is the words.
    NString const& words = list[0].words().length() != 0 ? list[0].words() : list[0].key();
    return ToStdString(words.strip(" \t"));
}

// A run as the adapter drives it: 20 ms chunks, an advance after each, until the speech or the
// input has ended; then the first pass and the final results.
struct CRun {
    NString firstPass;
    NString final;
    int reason = 0;
    int state = 0;
    size_t fed = 0;      // samples or frames handed in
    int startsTold = 0;  // how often endofspeech() told the start of speech
    int endTold = 0;     // what endofspeech() told when the feeding stopped (0: input spent)
};

// Whether the utterance goes on, as endofspeech() tells: nothing yet or the start of speech.
inline bool Listening(IntTalRec& engine, CRun& run) {
    const int reason = engine.endofspeech();
    run.startsTold += reason == IntTalRec::kSpeechStarted;
    const bool going = reason == IntTalRec::kNoReason || reason == IntTalRec::kSpeechStarted;
    if (!going)
        run.endTold = reason;
    return going;
}

// The end of the input: the first pass, then the final results.
inline void Finish(IntTalRec& engine, CRun& run) {
    run.firstPass = engine.preresults();
    run.final = engine.results();
    run.reason = engine.stateofspeech();
    run.state = engine.state();
}

inline CRun Recognise(IntTalRec& engine, std::vector<short> const& samples, size_t chunk = 320) {
    CRun run;
    engine.start();
    size_t at = 0;
    while (at < samples.size() && Listening(engine, run)) {
        const size_t n = std::min(chunk, samples.size() - at);
        engine.wavedata(&samples[at], static_cast<int>(n));
        at += n;
        engine.advanceRecognition();
    }
    run.fed = at;
    Finish(engine, run);
    return run;
}

// The front end's frames of a recording, as a feature-mode caller hands them in.
inline std::vector<NFrame> Features(std::string const& folder, std::string const& rawFile) {
    TSAcAnal analysis;
    analysis.init(NString((folder + "/cfg/fe.cfg").c_str()), 16000, "S16_LE", false);
    const std::vector<short> samples = Samples(rawFile);
    analysis.feedFromInt(samples.data(), static_cast<unsigned int>(samples.size()));
    analysis.endfeed();
    std::vector<NFrame> frames;
    while (analysis.framesAvailable())
        frames.push_back(analysis.getframe());
    return frames;
}

// A run from frames; with `cacheFirst` each frame goes to the score cache before it is fed.
inline CRun RecogniseFrames(IntTalRec& engine, std::vector<NFrame> const& frames, bool cacheFirst) {
    CRun run;
    engine.start();
    for (NFrame const& frame : frames) {
        if (!Listening(engine, run))
            break;
        char const* bytes = reinterpret_cast<char const*>(&frame[0]);
        const int size = static_cast<int>(frame.size() * sizeof(float));
        if (cacheFirst)
            engine.mfccdata_for_caching(bytes, size);
        engine.mfccdata(bytes, size);
        ++run.fed;
        engine.advanceRecognition();
    }
    Finish(engine, run);
    return run;
}

}  // namespace inttalrec_test
