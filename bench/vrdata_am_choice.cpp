// Choosing the phone trainer's settings without the held-out speakers: two of the data set's
// training voices are set aside as a validation split, the models are trained on the other
// training voices with the settings given, and the validation frames are classified.
//
//   vrdata_am_choice [validation=VOICE,VOICE] [clean_only=1] [bits=8|16] [components=N]
//                    [floor=F] [relative_floor=R] [iterations=I]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "base/nstring.h"
#include "models/ndistrloader.h"
#include "train/fixed_point_model_writer.h"
#include "vrdata_am.h"
#include "vrdata_classify.h"

namespace {

const std::string kSet = VRDATA_SET;
// Compared with the part of an utterance's speaker name before the slash.
std::set<std::string> g_validationVoices = {"ko+m4", "ko+f3"};
bool g_cleanOnly = false;  // train on the clean utterances only

// Applies one KEY=VALUE argument; false for an unknown key or a missing equals sign, which ends
// the program before any data is read. Values other than the voices go through atof, so
// whole-number settings lose any fraction: components=8.7 gives 8.
bool Set(const std::string& argument, OSAC::SPhoneStateTraining& options,
         OSAC::SFixedPointEncoding& encoding) {
    const size_t equals = argument.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = argument.substr(0, equals);
    if (key == "validation") {
        g_validationVoices.clear();
        // The added comma lets the last voice end like the others: "ko+m4,ko+f3," gives two names
        // without a special case after the loop.
        std::string voices = argument.substr(equals + 1) + ",";
        for (size_t at = 0, comma; (comma = voices.find(',', at)) != std::string::npos; at = comma + 1)
            g_validationVoices.insert(voices.substr(at, comma - at));
        return true;
    }
    const double value = std::atof(argument.c_str() + equals + 1);
    if (key == "components")
        options.gmm.components = static_cast<int32_t>(value);
    else if (key == "floor")
        options.gmm.varianceFloor = value;
    else if (key == "relative_floor")
        options.relativeVarianceFloor = value;
    else if (key == "clean_only")
        g_cleanOnly = value != 0;
    else if (key == "bits")
        encoding.valueBits = static_cast<int32_t>(value);
    else if (key == "iterations")
        options.gmm.iterations = static_cast<int32_t>(value);
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The data set's own options are the starting point; arguments are applied in order, so a
    // repeated key takes its last value.
    OSAC::SPhoneStateTraining options = OSAC::TrainingOptions();
    OSAC::SFixedPointEncoding encoding{8, 16};
    for (int i = 1; i < argc; ++i)
        if (!Set(argv[i], options, encoding)) {
            std::fprintf(stderr, "vrdata_am_choice: unknown setting %s\n", argv[i]);
            return 1;
        }
    std::vector<std::string> phones;
    std::vector<OSAC::AlignedUtterance> all;
    std::string error;
    if (!OSAC::ReadPhoneList(kSet + "/am/phones.lst", &phones, &error) ||
        !OSAC::ReadAlignedFolder(kSet, "train", phones, &all, &error)) {
        std::fprintf(stderr, "vrdata_am_choice: %s\n", error.c_str());
        return 1;
    }
    std::vector<OSAC::STrainingUtterance> train;
    std::vector<OSAC::AlignedUtterance> validation;
    // Validation utterances are kept with or without noise, as clean_only thins out the training
    // side alone. The contents are moved, so `all` must not be read after this loop.
    for (OSAC::AlignedUtterance& u : all) {
        if (g_validationVoices.count(u.speaker.substr(0, u.speaker.find('/'))) != 0)
            validation.push_back(std::move(u));
        else if (!g_cleanOnly || u.noise == "none")
            train.push_back(std::move(u.frames));
    }
    // The call to front() below needs at least one validation utterance, and training needs speech
    // of its own.
    if (train.empty() || validation.empty()) {
        std::fprintf(stderr,
                     "vrdata_am_choice: the validation voices leave no training or no validation speech\n");
        return 1;
    }
    // The clock covers the training alone, not the reading of the data or the classification.
    const auto start = std::chrono::steady_clock::now();
    const OSAC::SPhoneStateModels trained =
        OSAC::TrainPhoneStates(phones, validation.front().dimension, train, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The process number keeps runs that go on side by side from writing to the same file.
    const std::string path = "/tmp/vrdata_am_choice_" + std::to_string(getpid()) + ".gmirb";
    try {
        // The models are written in the chosen encoding and read back, so the frames are
        // classified with the fixed-point values and the effect of bits= shows in the figures.
        OSAC::WriteFixedPointModel(trained.models, encoding, "choice", path, true);
        std::unique_ptr<NDistribution> models(read_gaussian_models(path.c_str()));
        std::remove(path.c_str());
        const OSAC::FrameClassification figures =
            OSAC::ClassifyFrames(*models, trained.statesPerPhone, validation);
        std::printf("%s", OSAC::ClassificationText(figures).c_str());
        std::printf("validation clean: %.1f %% of %zu frames; %zu Gaussians; training %.1f s\n",
                    figures.clean.share(), figures.clean.frames, trained.models.pool.size(), seconds);
    } catch (NString const& message) {
        // The exception may come before the removal above, so both handlers remove the file too; a
        // second removal merely fails.
        std::remove(path.c_str());
        std::fprintf(stderr, "vrdata_am_choice: %s\n", message.pointer());
        return 1;
    } catch (std::exception const& e) {
        std::remove(path.c_str());
        std::fprintf(stderr, "vrdata_am_choice: %s: %s\n", path.c_str(), e.what());
        return 1;
    }
    return 0;
}
