/*
 * Turns folders of recorded speech with exact phone alignments into trained phone models on disk.
 * Audio goes through the front end into a flat array of frames while label files become frame
 * segments over the same time axis; both are gathered per utterance and handed to the trainer,
 * whose result is written out as the phone list, HMMs, rules and mixtures. The phone list comes
 * first, because segments refer to phones by their position in it. Functions return false with a
 * message in `error`, and exceptions thrown as NString are turned into that form where the front
 * end and the model writer are used.
 */
#include "vrdata_am.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "base/nstring.h"
#include "base/nstring_std.h"
#include "frontend/tsacanal.h"
#include "train/fixed_point_model_writer.h"
#include "vrdata_boundaries.h"
#include "vrdata_channel.h"
#include "vrdata_corpus.h"
#include "vrdata_decode_sections.h"
#include "vrdata_realign.h"

namespace OSAC {

namespace {

// With the centre of frame 0 at sample 200, frame 1 is centred on 360 and frame 2 on 520.
constexpr long kFrameShift = 160;
constexpr long kFirstCentre = 200;

// The first frame whose centre is at or after the sample.
int32_t FrameAt(long sample) {
    // Rounds up: sample 360 gives (160 + 159) / 160 = 1, sample 361 gives 320 / 160 = 2. Samples
    // up to 200 give frame 0, which also keeps the division away from negative numbers.
    const long from = sample - kFirstCentre;
    return from <= 0 ? 0 : static_cast<int32_t>((from + kFrameShift - 1) / kFrameShift);
}

}  // namespace

// "a\t\tb" gives three fields with an empty one in the middle, while "a\t" gives one and an empty
// line none, as getline yields nothing after a final separator.
std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

bool ReadText(const std::string& path, std::string* text, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // An empty file is a success with empty text; callers that need content check for it
    // themselves.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return true;
}

// Appends to `frames` without clearing it, value after value, so that value d of frame t sits at t
// times the frame size plus d.
bool Analyse(TSAcAnal& analysis, const std::string& raw, std::vector<float>* frames, std::string* error) {
    std::string bytes;
    if (!ReadText(raw, &bytes, error))
        return false;
    // An odd last byte is dropped by the division.
    std::vector<short> samples(bytes.size() / 2);
    // The casts to unsigned char matter: a low byte of 0xFE taken as a signed char would extend
    // its sign over the high byte. Bytes FE FF give 0xFFFE, which is the sample -2.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    // One analysis serves a whole folder, so what the previous file left in it has to go before
    // this one is fed.
    analysis.reset();
    analysis.feedFromInt(samples.data(), static_cast<unsigned int>(samples.size()));
    analysis.endfeed();
    while (analysis.framesAvailable()) {
        const NFrame frame = analysis.getframe();
        for (unsigned int d = 0; d < frame.size(); ++d)
            frames->push_back(frame[d]);
    }
    return true;
}

bool ReadSegments(const std::string& lab, const std::map<std::string, int32_t>& index,
                  std::vector<SPhoneSegment>* segments, std::string* error) {
    std::vector<LabelSegment> labels;
    if (!ReadLabels(lab, &labels, error))
        return false;
    for (const LabelSegment& label : labels) {
        const auto found = index.find(label.phone);
        if (found == index.end()) {
            *error = lab + " names the phone " + label.phone + ", which is not in the phone list";
            return false;
        }
        // Start and end go through the same rounding, so a label that starts where the last one
        // ended shares its frame boundary, with no gap or overlap. A label that covers no frame
        // centre gives an empty segment: samples 1010 to 1100 become frames 6 to 6.
        segments->push_back({FrameAt(label.start), FrameAt(label.end), found->second});
    }
    return true;
}

// `phones` must be empty on entry, since its whole size is compared with the count at the head of
// the file. That comparison catches a list that was cut short.
bool ReadPhoneList(const std::string& path, std::vector<std::string>* phones, std::string* error) {
    std::string text;
    if (!ReadText(path, &text, error))
        return false;
    std::istringstream in(text);
    size_t count = 0;
    std::string name;
    if (!(in >> count)) {
        *error = path + " does not start with its count of phones";
        return false;
    }
    while (in >> name)
        phones->push_back(name);
    if (phones->size() != count) {
        *error = path + " holds " + std::to_string(phones->size()) + " phones, not " + std::to_string(count);
        return false;
    }
    return true;
}

// Appends to `utterances`, which lets a caller gather several folders in one vector. After a
// failure the utterances read before it are still there.
bool ReadAlignedFolder(const std::string& out, const std::string& folder,
                       const std::vector<std::string>& phones, std::vector<AlignedUtterance>* utterances,
                       std::string* error) {
    std::map<std::string, int32_t> index;
    for (size_t p = 0; p < phones.size(); ++p)
        index[phones[p]] = static_cast<int32_t>(p);
    std::string list;
    const std::string dir = out + "/audio/" + folder + "/";
    WordPronunciations prons;
    if (!ReadText(dir + "list.txt", &list, error) || !ReadPronunciations(out + "/vocab.txt", &prons, error))
        return false;
    // The front end reports a bad configuration or input by throwing NString; the handler below
    // makes that an ordinary error return.
    try {
        TSAcAnal analysis;
        analysis.init((out + "/cfg/fe.cfg").c_str(), 16000, "S16_LE", false);
        std::istringstream lines(list);
        for (std::string line; std::getline(lines, line);) {
            const std::vector<std::string> fields = Fields(line, '\t');
            if (fields.size() < 6) {
                *error = dir + "list.txt has a line of " + std::to_string(fields.size()) + " fields";
                return false;
            }
            AlignedUtterance u;
            u.name = fields[0];
            // Three list fields together identify a speaker, so one voice at another pitch or rate
            // counts as another speaker.
            u.speaker = fields[1] + "/" + fields[2] + "/" + fields[3];
            u.noise = fields[5];
            u.dimension = static_cast<int32_t>(analysis.frameSize());
            std::string transcript;
            if (!Analyse(analysis, dir + u.name + ".raw", &u.frames.frames, error) ||
                !ReadSegments(dir + u.name + ".lab", index, &u.frames.segments, error) ||
                !ReadText(dir + u.name + ".txt", &transcript, error))
                return false;
            std::istringstream words(transcript);
            for (std::string word; words >> word;) {
                const auto found = prons.find(word);
                if (found == prons.end()) {
                    *error = dir + u.name + ".txt: the word " + word + " is not in " + out + "/vocab.txt";
                    return false;
                }
                // Takes the length of the first pronunciation: a word listed with 3 and then 4
                // phones counts as 3.
                u.wordPhones.push_back(static_cast<int32_t>(found->second.front().size()));
            }
            utterances->push_back(std::move(u));
        }
    } catch (NString const& message) {
        *error = ToStdString(message);
        return false;
    }
    return true;
}

// The file names must stay in step with those WriteModelFiles writes under am/. Both mixture
// entries name the same binary model, and the text twin is not loaded from here.
std::string AcousticModelSection() {
    return "[am]\n"
           "phoneset_file = $(NROOT)/am/phones.lst\n"
           "prepassgmm_ofile = $(NROOT)/am/models.gmirb\n"
           "expansion = MONOPHONE\n"
           "gmm_file = $(NROOT)/am/models.gmirb\n"
           "hmm_file = $(NROOT)/am/hmms.txt\n"
           "cgp_file = $(NROOT)/am/rules.txt\n";
}

// Both folders land in one vector, so the feature mean and the models rest on the same frames. The
// mean is already set if writing the models then fails.
bool WriteAcousticModels(const std::string& out, std::vector<double>* featureMean, std::string* error) {
    std::vector<std::string> phones;
    std::vector<AlignedUtterance> train;
    if (!ReadPhoneList(out + "/lex/phones.lst", &phones, error) ||
        !ReadAlignedFolder(out, "train", phones, &train, error) ||
        !ReadAlignedFolder(out, kBandFolder, phones, &train, error))
        return false;
    if (train.empty()) {
        *error = out + "/audio/train holds no utterances";
        return false;
    }
    *featureMean = FeatureMean(train);
    return WriteModelFiles(out, TrainWithinWords(phones, train, TrainingOptions()), error);
}

SPhoneStateTraining TrainingOptions() {
    SPhoneStateTraining options;
    // More components follow detail in a state better but need more frames each.
    options.gmm.components = 8;
    options.gmm.varianceFloor = 0.01;
    // An absolute floor alone lets the narrowest dimensions set the fixed-point scale of the
    // inverse variances, and the others' inverse variances then round to a few levels.
    options.relativeVarianceFloor = 0.02;
    // An upper limit; the gain threshold below can end the training sooner.
    options.gmm.iterations = 20;
    options.gmm.stopBelowGain = 1e-3;
    // The pause's first state learns only the three frames after speech stops (the phone lists
    // start with the pause "sil"): in equal thirds it learnt mostly silence, and a word's last
    // state scored those frames, with the falling deltas of its sound, above it.
    options.pausePhone = 0;
    options.pauseEdgeFrames = 3;
    return options;
}

// The first step that fails ends the work, and files written before it stay in the folder.
bool WriteModelFiles(const std::string& out, const SPhoneStateModels& trained, std::string* error) {
    for (const std::string& phone : trained.missing)
        std::printf("vrdata: phone %s has no training frames; it keeps the model of all frames\n",
                    phone.c_str());
    // The count line followed by one name a line is the form ReadPhoneList takes back.
    std::string phoneText = std::to_string(trained.phones.size()) + "\n";
    for (const std::string& phone : trained.phones)
        phoneText += phone + "\n";
    const std::string am = out + "/am";
    if (!MakeFolder(am, error) || !WriteFile(am + "/phones.lst", phoneText, error) ||
        !WriteFile(am + "/hmms.txt", trained.HmmText(), error) ||
        !WriteFile(am + "/rules.txt", trained.RulesText(), error))
        return false;
    try {
        // Text and binary are written from the same models with the same settings, so the two must
        // score alike.
        WriteFixedPointModel(trained.models, {8, 16}, "vrdata", am + "/models.gmira", false);
        WriteFixedPointModel(trained.models, {8, 16}, "vrdata", am + "/models.gmirb", true);
    } catch (NString const& message) {
        *error = ToStdString(message);
        return false;
    } catch (std::exception const& e) {
        *error = am + ": " + e.what();
        return false;
    }
    std::printf("vrdata: %zu phones, %zu mixtures in %s\n", trained.phones.size(),
                trained.models.mixtures.size(), am.c_str());
    return true;
}

}  // namespace OSAC
