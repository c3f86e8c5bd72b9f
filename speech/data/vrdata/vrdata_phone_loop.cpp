/*
 * Runs a list of utterances through one configured decoder and collects a phone string for each.
 * DecodePhoneLoop builds a folder path for DecodePhoneLoopFolder, which turns listed names into
 * file paths and leaves the decoding to DecodePhoneLoopFiles. One decoder and one analysis serve a
 * whole call, and each utterance leaves its channel estimate to the next, so the order of the
 * files can affect the results. On failure the entries already appended to `decoded` stay there.
 */
#include "vrdata_phone_loop.h"

#include <sstream>

#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "frontend/nfrmbuff.h"
#include "frontend/tsacanal.h"
#include "search/nrdecoder.h"
#include "search/tsworddecoder.h"
#include "vrdata_am.h"
#include "vrdata_recorder.h"
#include "vrdata_word_errors.h"

namespace OSAC {

namespace {

// The names of every `stride`-th line of a folder's list, its first field.
bool ListedNames(const std::string& dir, size_t stride, std::vector<std::string>* names, std::string* error) {
    std::string list;
    if (!ReadText(dir + "list.txt", &list, error))
        return false;
    std::istringstream lines(list);
    // Counts non-empty lines only, so a blank line does not shift the selection: with stride 2 the
    // names numbered 0, 2, 4 are kept. The stride must not be 0 here; DecodePhoneLoopFolder turns
    // 0 into 1.
    size_t n = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && n++ % stride == 0)
            names->push_back(line.substr(0, line.find('\t')));
    return true;
}

// The size test keeps the subtraction from wrapping below zero. The match is case-sensitive, and
// everything else is read as raw samples.
bool IsFeatureFile(const std::string& file) {
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".htk") == 0;
}

}  // namespace

bool DecodePhoneLoopFiles(const std::string& out, const std::vector<std::string>& files,
                          std::vector<SRecognisedPhones>* decoded, std::string* error,
                          const FirstPassStopped& stopped) {
    try {
        NConfig config;
        config.load(NString((out + "/cfg/engine.cfg").c_str()), NString(out.c_str()));
        NRDecoder decoder;
        decoder.initialize(config.section(NString("decode")), config, true, false);
        TSWordDecoder& words = decoder.decoder();
        const NConfigSection& acanal = config.section(NString("acanal"));
        TSAcAnal analysis;
        analysis.init(acanal.sOpt(NString("acanal_file")),
                      static_cast<unsigned int>(acanal.iOpt(NString("sample_rate"))), "S16_LE", false);
        // Rounds to the nearest whole unit: 60 frames a second give 166666.67, stored as 166667.
        // This follows init(), since the rate is asked of the analysis.
        words.setFramePeriod100nsUnits(static_cast<unsigned int>(1.0e7f / analysis.get_framerate() + 0.5f));
        for (const std::string& file : files) {
            // Reset at the start of a file rather than after stop(), because the callback may
            // still read the finished utterance's frames.
            words.resetFrameBuffer();
            words.start();
            const auto step = [&](const NFrame& frame) {
                words.pushFrame(frame);
                // Steps until the decoder reports no more to do before the next frame is pushed,
                // for feature files and audio alike.
                while (words.stepFrame()) {
                }
            };
            if (IsFeatureFile(file)) {
                NFrameBuffer frames;
                frames.loadHTK(file.c_str());
                for (unsigned int f = 0; f < frames.size(); ++f)
                    step(frames[f]);
            } else {
                std::vector<int16_t> samples;
                if (!ReadSamples(file, &samples)) {
                    *error = "cannot read the samples of " + file;
                    return false;
                }
                analysis.reset();
                analysis.feedFromInt(samples.data(), static_cast<unsigned int>(samples.size()));
                analysis.endfeed();
                while (analysis.framesAvailable())
                    step(analysis.getframe());
            }
            const float score = words.stop();
            if (stopped)
                stopped(words, score);
            // As the engine ends an utterance: the channel estimate carries over to the next.
            decoder.getChannelNormalisation();
            decoder.setNormalChannelNormalisation();
            // Named by path for now; DecodePhoneLoopFolder replaces this with the listed name.
            decoded->push_back({file, SplitWords(ToStdString(words.results().getWordList()))});
        }
    } catch (NString const& message) {
        *error = "the first pass with " + out + "/cfg/engine.cfg: " + ToStdString(message);
        return false;
    }
    return true;
}

bool DecodePhoneLoop(const std::string& out, const std::string& folder, size_t stride,
                     std::vector<SRecognisedPhones>* decoded, std::string* error,
                     const FirstPassStopped& stopped) {
    return DecodePhoneLoopFolder(out, out + "/audio/" + folder + "/", "", stride, decoded, error, stopped);
}

bool DecodePhoneLoopFolder(const std::string& out, const std::string& dir, const std::string& features,
                           size_t stride, std::vector<SRecognisedPhones>* decoded, std::string* error,
                           const FirstPassStopped& stopped) {
    std::vector<std::string> names;
    if (!ListedNames(dir, stride == 0 ? 1 : stride, &names, error))
        return false;
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back(features.empty() ? dir + name + ".raw" : features + "/" + name + ".htk");
    // The vector may already hold entries. A successful call appends one per file in order, so
    // with 10 entries before and 3 names, the new ones are 10 to 12 and take names 0 to 2.
    const size_t first = decoded->size();
    if (!DecodePhoneLoopFiles(out, files, decoded, error, stopped))
        return false;
    for (size_t i = 0; i < names.size(); ++i)
        (*decoded)[first + i].name = names[i];
    return true;
}

}  // namespace OSAC
