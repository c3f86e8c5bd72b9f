/*
 * Builds phone state models from a folder of recordings with transcripts and writes them under an
 * output folder. The vocabulary turns each transcript into a phone sequence, and features come
 * either from the built-in analyser or from an outside command run once per recording. Training
 * starts from segments read from label files or from an even split, then alternates between
 * realigning with the latest models and training again. Functions report failure by returning
 * false with a message in the caller's error string, and exceptions from the front end are turned
 * into that form too.
 */
#include "vrdata_train.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "base/nstring.h"
#include "base/nstring_std.h"
#include "frontend/nfrmbuff.h"
#include "train/chain_alignment.h"
#include "vrdata_am.h"
#include "vrdata_boundaries.h"
#include "vrdata_corpus.h"
#include "vrdata_decode_sections.h"
#include "vrdata_realign.h"

namespace OSAC {

namespace {

// Each pass realigns and then retrains, so 2 passes mean three trainings in all, counting the
// first one on the starting segments.
constexpr int32_t kRealignPasses = 2;

struct CorpusUtterance {
    std::string name;
    std::vector<int32_t> phones;  // the transcript's phones between two silences
    // Holds the features as one flat vector, frame after frame, so its length divided by the
    // dimension gives the frame count; the segments that training reads sit beside it.
    STrainingUtterance frames;
    // True when the segments came from a label file; the flat start and Realign both leave such an
    // utterance as it is.
    bool aligned = false;
};

// Each word's first pronunciation.
bool ReadVocabulary(const std::string& path, std::map<std::string, std::vector<std::string>>* words,
                    std::string* error) {
    WordPronunciations prons;
    if (!ReadPronunciations(path, &prons, error))
        return false;
    for (const auto& [word, list] : prons)
        (*words)[word] = list.front();
    return true;
}

// Runs the command without a shell on the audio file; true when it ended with status 0.
bool RunFeatures(const std::string& command, const std::string& raw, const std::string& htk) {
    // The command is split at white space only, so quotes and wildcards have no special meaning
    // and an argument cannot contain a space. The raw path and then the output path go last, each
    // as one argument even if it has spaces.
    std::vector<std::string> arguments;
    std::istringstream words(command);
    for (std::string word; words >> word;)
        arguments.push_back(word);
    arguments.push_back(raw);
    arguments.push_back(htk);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(&a[0]);
        // execvp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stdio flushing that
        // belong to the parent, and the nonzero status makes the parent return false.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `framesPerSecond` 0 takes frames of any period.
bool ReadFeatures(const std::string& htk, int framesPerSecond, std::vector<float>* frames, int32_t* dimension,
                  std::string* error) {
    try {
        NFrameBuffer buffer;
        buffer.loadHTK(htk.c_str());
        // The period is whole 100 ns units in the file; the rate's own period may have a fraction.
        const double period = buffer.getSampPeriod100nsUnits(),
                     expected = 1.0e7 / std::max(framesPerSecond, 1);
        // A difference below one unit is rounding: 30 frames a second is 333333.33 units, stored
        // as 333333, and passes. At 100 a second the period is 100000, so a file with 125000 is
        // refused.
        if (framesPerSecond > 0 && std::fabs(period - expected) >= 1.0) {
            char text[160];
            std::snprintf(
                text, sizeof text,
                ": the feature command's frames are %.0f x 100 ns apart (%.2f a second), not the %d a "
                "second that --frame-rate gives",
                period, 1.0e7 / std::max(period, 1.0), framesPerSecond);
            *error = htk + text;
            return false;
        }
        // Frames are appended one after another to the flat vector. A file without frames adds
        // nothing and leaves the dimension as it was.
        for (unsigned int f = 0; f < buffer.size(); ++f) {
            *dimension = static_cast<int32_t>(buffer[f].size());
            for (unsigned int d = 0; d < buffer[f].size(); ++d)
                frames->push_back(buffer[f][d]);
        }
    } catch (NString const& message) {
        *error = htk + ": " + ToStdString(message);
        return false;
    }
    return true;
}

// Replaces the segments of utterances without a label file by the alignment that the given models
// find over the whole recording. The dimension must be above zero, since it divides the vector
// length.
void Realign(std::vector<CorpusUtterance>& utterances, const SPhoneStateModels& trained, int32_t dimension) {
    const CPhoneRealigner realigner(trained);
    for (CorpusUtterance& u : utterances) {
        if (u.aligned)
            continue;
        const int32_t frames = static_cast<int32_t>(u.frames.frames.size() / static_cast<size_t>(dimension));
        std::vector<SPhoneSegment> segments = realigner.align(u.frames, dimension, u.phones, 0, frames);
        // An empty result means no alignment was found, so the earlier segments stay in use for
        // the next training.
        if (!segments.empty())
            u.frames.segments = std::move(segments);
    }
}

}  // namespace

std::string FrontEndOptions(int framesPerSecond) {
    // A 25 ms window at every frame (10 ms apart at 100 frames a second), written out whole: the
    // front end's own defaults differ.
    char rate[32];
    // The period in 100 ns units: 100 frames a second gives 100000.0. The rate must not be zero.
    std::snprintf(rate, sizeof rate, "%.1f", 1.0e7 / framesPerSecond);
    return "WINDOWSIZE = 250000.0\n"
           "TARGETRATE = " +
           std::string(rate) +
           "\n"
           "TARGETKIND = MFCC_D_A_0\n"
           "NUMCHANS = 26\n"
           "CEPLIFTER = 22\n"
           "PREEMCOEF = 0.97\n"
           "USEHAMMING = T\n"
           "NUMCEPS = 12\n"
           "LOFREQ = -1\n"
           "HIFREQ = -1\n";
}

bool TrainCorpus(const std::string& corpus, const std::string& out, const std::string& features,
                 std::string* error) {
    std::vector<double> mean;
    // The && chain fixes the order and stops at the first failure: fe.cfg has to be in place
    // before training, which sets up its analyser from it, and engine.cfg is written only once the
    // models are. The 0 accepts outside features of any frame period, and the mean is not used
    // here.
    return MakeFolder(out, error) && MakeFolder(out + "/cfg", error) &&
           WriteFile(out + "/cfg/fe.cfg", FrontEndOptions(), error) &&
           TrainCorpusModels(corpus, out, features, 0, &mean, error) &&
           WriteFile(out + "/cfg/engine.cfg", AcousticModelSection(), error);
}

bool TrainCorpusModels(const std::string& corpus, const std::string& out, const std::string& features,
                       int framesPerSecond, std::vector<double>* featureMean, std::string* error) {
    std::map<std::string, std::vector<std::string>> vocabulary;
    std::string list;
    const std::string dir = corpus + "/audio/train/";
    if (!ReadVocabulary(corpus + "/vocab.txt", &vocabulary, error) ||
        !ReadText(dir + "list.txt", &list, error))
        return false;
    std::vector<std::string> names;
    std::istringstream lines(list);
    // The name is the text before the first tab; a line without a tab is taken whole, because find
    // then returns npos. Empty lines are skipped.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.push_back(line.substr(0, line.find('\t')));
    if (names.empty()) {
        *error = dir + "list.txt names no audio";
        return false;
    }
    // The phone list: that of a lexicon already in OUT/lex/, whose grammars the models must serve;
    // else silence first, then the vocabulary's phones as they come.
    // Either way silence comes first, the pause of the training options.
    std::vector<std::string> phones;
    const std::string lexiconPhones = out + "/lex/phones.lst";
    const bool fixed = access(lexiconPhones.c_str(), F_OK) == 0;
    if (fixed && !ReadPhoneList(lexiconPhones, &phones, error))
        return false;
    if (!fixed)
        phones.push_back("sil");
    // Transcripts below use the number 0 for silence, which is right only while sil is first in
    // the list.
    if (phones.empty() || phones.front() != "sil") {
        *error = lexiconPhones + " does not start with the pause sil";
        return false;
    }
    // Maps each phone to its position in the phone list, the number used in transcripts and
    // segments.
    std::map<std::string, int32_t> index;
    for (const std::string& phone : phones)
        index.emplace(phone, static_cast<int32_t>(index.size()));
    // The map walks words in sorted order, so new phones are numbered by that order and not by the
    // order of lines in vocab.txt.
    for (const auto& word : vocabulary)
        for (const std::string& phone : word.second)
            if (index.count(phone) == 0) {
                if (fixed) {
                    *error = corpus + "/vocab.txt: the phone " + phone + " is not in " + lexiconPhones;
                    return false;
                }
                // The size is taken before push_back, so it equals the position the phone is about
                // to get.
                index.emplace(phone, static_cast<int32_t>(phones.size()));
                phones.push_back(phone);
            }
    if (!features.empty() && !MakeFolder(out + "/features", error))
        return false;
    std::vector<CorpusUtterance> utterances;
    int32_t dimension = 0;
    try {
        TSAcAnal analysis;
        // This runs even when an outside command makes the features, so callers write cfg/fe.cfg
        // first, as TrainCorpus does.
        analysis.init((out + "/cfg/fe.cfg").c_str(), 16000, "S16_LE", false);
        for (const std::string& name : names) {
            CorpusUtterance u;
            u.name = name;
            std::string transcript;
            if (!ReadText(dir + name + ".txt", &transcript, error))
                return false;
            std::istringstream words(transcript);
            // Silence opens and closes the sequence, with none between words: two words with
            // phones 1 2 and 3 give 0 1 2 3 0.
            u.phones.push_back(0);
            for (std::string word; words >> word;) {
                const auto found = vocabulary.find(word);
                if (found == vocabulary.end()) {
                    *error = dir + name + ".txt: the word " + word + " is not in " + corpus + "/vocab.txt";
                    return false;
                }
                // The lookup never adds an entry, since all vocabulary phones were numbered above.
                for (const std::string& phone : found->second)
                    u.phones.push_back(index[phone]);
            }
            u.phones.push_back(0);
            const std::string lab = dir + name + ".lab";
            if (access(lab.c_str(), F_OK) == 0) {
                if (!ReadSegments(lab, index, &u.frames.segments, error))
                    return false;
                u.aligned = true;
            }
            const std::string raw = dir + name + ".raw";
            if (features.empty()) {
                if (!Analyse(analysis, raw, &u.frames.frames, error))
                    return false;
                dimension = static_cast<int32_t>(analysis.frameSize());
            } else {
                const std::string htk = out + "/features/" + name + ".htk";
                if (!RunFeatures(features, raw, htk)) {
                    *error = "the feature command failed on " + raw;
                    return false;
                }
                if (!ReadFeatures(htk, framesPerSecond, &u.frames.frames, &dimension, error))
                    return false;
            }
            utterances.push_back(std::move(u));
        }
    } catch (NString const& message) {
        *error = ToStdString(message);
        return false;
    }
    // Guards the divisions below; the dimension is still 0 if, for example, the command wrote only
    // files without frames.
    if (dimension <= 0) {
        *error = dir + " gives no feature frames";
        return false;
    }
    // The mean over all utterances goes back to the caller; the frames used for training are not
    // changed by it.
    CFrameMean mean;
    for (const CorpusUtterance& u : utterances)
        mean.add(u.frames.frames, static_cast<size_t>(dimension));
    *featureMean = mean.mean();
    const SPhoneStateTraining options = TrainingOptions();
    for (CorpusUtterance& u : utterances) {
        const int32_t frames = static_cast<int32_t>(u.frames.frames.size() / static_cast<size_t>(dimension));
        // The even split is made over states, not phones: 5 phones of 3 states each would share
        // the frames among 15 states.
        const int32_t states = static_cast<int32_t>(u.phones.size()) * options.statesPerPhone;
        const std::vector<int32_t> flat = FlatStartAlignment(frames, states);
        // If no even split comes back, the segments stay empty, and a later Realign may still fill
        // them.
        if (!u.aligned && !flat.empty())
            u.frames.segments = SegmentsOfStates(flat, u.phones, options.statesPerPhone, 0);
    }
    // Copies the utterances anew at each call, so every training sees the segments that the last
    // Realign left. Label-file utterances are included each time.
    auto train = [&] {
        std::vector<STrainingUtterance> frames;
        for (const CorpusUtterance& u : utterances)
            frames.push_back(u.frames);
        return TrainPhoneStates(phones, dimension, frames, options);
    };
    SPhoneStateModels trained = train();
    for (int32_t pass = 0; pass < kRealignPasses; ++pass) {
        // Realign has to come before train: it uses the models of the previous round, and the new
        // models are then built from its segments.
        Realign(utterances, trained, dimension);
        trained = train();
    }
    return WriteModelFiles(out, trained, error);
}

}  // namespace OSAC
