// Choosing the data set's models for the free word loop without the held-out speakers: two of
// the training voices are set aside, the models are trained on the others and the validation
// sentences (no command phrases) are decoded through the loop. Besides the word error rate it
// tells search errors from model errors: the reference transcript is force-aligned through a
// grammar of its own words, and where its score beats the decoded path's the search missed it.
// With boundaries=1 it decodes the validation voices' clean commands through the command grammar
// instead (`vrtool decode --segments`) and compares the words' boundaries with the labels: the
// share within two frames, and the offsets by the phone at the boundary and what lies across it.
//
//   vrdata_decode_choice [validation=VOICE,VOICE] [components=N] [bits=8|16] [beam=B]
//                        [penalty=P] [noisy=1] [verbose=1] [set=DIR] [upto=N] [boundaries=1] [realign=0]
//                        [pauseedge=N] [section=NAME [with=KEY=VALUE]...]
// pauseedge=N gives the pause's first and last states N frames beside speech (0: equal thirds).
// section=NAME decodes the validation voices through the configured decoder of that decode
// section (`vrtool decode --section`, each with=KEY=VALUE a --set): "decode_commands" their clean
// commands (share right), "decode_words" their sentences (word error rate), "decode" every
// utterance through the phone loop (phone accuracy against the labels, pauses left out).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nfile_test_util.h"
#include "base/nframe.h"
#include "base/nstring.h"
#include "networks/ngrammarsection.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/tsrecognitionnetwork_text.h"
#include "search/nshrtimesyncsearch.h"
#include "train/fixed_point_model_writer.h"
#include "vrdata_am.h"
#include "vrdata_boundaries.h"
#include "vrdata_corpus.h"
#include "vrdata_decoded.h"
#include "vrdata_realign.h"
#include "vrdata_word_errors.h"

namespace {

// Outside Settings because LabelPhones reads it without being handed any settings.
std::string g_set = VRDATA_SET;  // set=DIR reads another data set

struct Settings {
    std::set<std::string> validation = {"ko+m4", "ko+f3"};
    OSAC::SPhoneStateTraining training = OSAC::TrainingOptions();
    OSAC::SFixedPointEncoding encoding{8, 16};
    double beam = 0.0;    // 0: the data set's
    std::string penalty;  // the free loop's word penalty; empty: the data set's
    bool noisy = false;
    long upto = -1;  // validation sentences only among the first N utterances (-1: all)
    bool verbose = false;
    bool boundaries = false;
    bool realign = true;  // realign each word's phones after the training on the labels
    std::string section;  // a decode section to decode the validation voices through
    // KEY=VALUE texts, passed on to vrtool in the order given.
    std::vector<std::string> with;
};

// Splits at the first equals sign only, so with=beam=12 has the key "with" and the value
// "beam=12". The switches count as on for any value but "0". False, for an unknown key or no
// equals sign, makes main stop before any training.
bool Set(const std::string& argument, Settings& settings) {
    const size_t equals = argument.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = argument.substr(0, equals), value = argument.substr(equals + 1);
    if (key == "validation") {
        // The default voices are dropped before the new ones go in. An empty value leaves the set
        // empty, and Run then stops because no validation speech is left.
        settings.validation.clear();
        std::istringstream voices(value);
        for (std::string voice; std::getline(voices, voice, ',');)
            settings.validation.insert(voice);
    } else if (key == "components")
        settings.training.gmm.components = std::atoi(value.c_str());
    else if (key == "pauseedge") {
        settings.training.pauseEdgeFrames = std::atoi(value.c_str());
    } else if (key == "bits")
        settings.encoding.valueBits = std::atoi(value.c_str());
    else if (key == "beam")
        settings.beam = std::atof(value.c_str());
    else if (key == "set")
        g_set = std::filesystem::absolute(value).string();  // the models' root links to it
    else if (key == "penalty")
        settings.penalty = value;
    else if (key == "upto")
        settings.upto = std::atol(value.c_str());
    else if (key == "noisy")
        settings.noisy = value != "0";
    else if (key == "verbose")
        settings.verbose = value != "0";
    else if (key == "realign")
        settings.realign = value != "0";
    else if (key == "boundaries")
        settings.boundaries = value != "0";
    else if (key == "section")
        settings.section = value;
    else if (key == "with")
        settings.with.push_back(value);
    else
        return false;
    return true;
}

// Error counts against the number of reference words. Run also fills two of these by hand, setting
// words and errors only, so their other counts stay 0.
struct Tally {
    unsigned words = 0, errors = 0, substitutions = 0, insertions = 0, deletions = 0;
    void add(const OSAC::SWordAlignment& a, size_t referenceWords) {
        words += static_cast<unsigned>(referenceWords);
        substitutions += a.substitutions;
        insertions += a.insertions;
        deletions += a.deletions;
        errors += a.errors();
    }
    // Insertions count as errors but add no reference words, so the rate can pass 100: 4 words
    // with 3 substitutions and 2 insertions give 125.
    double wer() const { return words == 0 ? 0.0 : 100.0 * errors / words; }
};

struct Decoded {
    std::string words;
    std::string timed;  // each word with the frame its record was written at
    int score = 0;
};

// Feeds one utterance's frames to the search and reads the result. Each utterance is enclosed by
// start and stop, so Run can use one search for the whole validation split; score and best path
// are read after stop.
Decoded Decode(NSHRTimeSyncSearch& search, TSRecognitionNetwork const& network, NPronDict const* dict,
               const OSAC::AlignedUtterance& u) {
    search.start();
    const size_t dimension = static_cast<size_t>(u.dimension);
    NFrame frame;
    frame.resize(static_cast<unsigned int>(dimension));
    const NCompletionVector none;
    // The frames lie end to end in one array. A remainder shorter than a frame is not fed: with
    // dimension 3 and 7 values, frames start at 0 and 3 and the last value is left over.
    for (size_t at = 0; at + dimension <= u.frames.frames.size(); at += dimension) {
        for (size_t d = 0; d < dimension; ++d)
            frame[static_cast<unsigned int>(d)] = u.frames.frames[at + d];
        search.processFrame(frame, none, 0);
    }
    search.stop();
    Decoded out;
    out.score = search.score();
    // Path records that give no word are passed over. Pauses stay in the timed text, where they
    // help to compare two alignments, but are kept out of the words that are scored against the
    // transcript.
    for (auto* e = search.bestPath().firstElement(); e != nullptr; e = e->m_pNext) {
        const std::string word = ResultWord(*network.stateNetworkP(), dict, e->m_tValue.state);
        if (!word.empty())
            out.timed += (out.timed.empty() ? "" : " ") + word + "@" + std::to_string(e->m_tValue.frame);
        if (!word.empty() && word != "sil")
            out.words += (out.words.empty() ? "" : " ") + word;
    }
    return out;
}

std::string Trimmed(std::string text) {
    // Only line ends are taken off, a carriage return included; blanks at the end stay. Run
    // compares transcripts with decoded words as whole strings, so a line end left on would make a
    // right sentence count as wrong.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Command phrases are told apart with their blanks removed, as the decode test does.
std::string Joined(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The engine configuration with the free loop's word penalty replaced, when one is given.
std::string WithPenalty(std::string text, const std::string& penalty) {
    // The key is searched from the section's heading onwards, so an equal key in an earlier
    // section is left alone. A missing heading is carried into `key` as npos, so one test covers
    // both cases.
    const size_t section = text.find("[grammar_words]");
    const size_t key = section == std::string::npos ? section : text.find("wordpenalty = ", section);
    if (penalty.empty() || key == std::string::npos)
        return text;
    const size_t value = key + std::string("wordpenalty = ").size();
    // The old value runs to the end of its line: with penalty 8, "wordpenalty = 12" becomes
    // "wordpenalty = 8". On a last line without a line end the length is huge, and replace cuts it
    // to the end of the text.
    return text.replace(value, text.find('\n', value) - value, penalty);
}

// Offsets (decoded less labelled frame) of the boundaries of one kind.
struct Offsets {
    // `near` counts the boundaries that SBoundaryTally::Near accepts; it and `sum` are divided by
    // `count` for the printed share and mean.
    unsigned count = 0, near = 0;
    double sum = 0.0;
};

// The validation commands' word boundaries through `vrtool decode --segments` with the models of
// `root`: the share within two frames, per kind of boundary (start or end, the phone at it and what
// lies across: a pause, another word's phone or the utterance's edge) and, verbose, every miss.
int ReportBoundaries(const Settings& settings, const std::string& root, const std::vector<std::string>& names,
                     const std::vector<std::string>& speakers) {
    // All files go into one run of vrtool, in the order of `names`.
    std::vector<std::string> arguments{VRTOOL_PATH, "decode", "--config",          root + "/cfg/engine.cfg",
                                       "--root",    root,     "--grammar-section", "grammar_commands",
                                       "--segments"};
    for (const std::string& name : names)
        arguments.push_back(g_set + "/audio/train/" + name + ".raw");
    std::string error;
    int status = 0;
    const std::string output = ProgramOutput(arguments, status);
    // Results are matched to utterances by position, so a differing number of results is treated
    // as a failure; otherwise words would be held against another utterance's labels.
    std::vector<OSAC::SDecodedFile> decoded;
    OSAC::WordPronunciations prons;
    if (status != 0 || !OSAC::ReadDecodeOutput(output, &decoded, &error) || decoded.size() != names.size() ||
        !OSAC::ReadPronunciations(g_set + "/lex/words.dict", &prons, &error)) {
        std::fprintf(stderr, "vrdata_decode_choice: vrtool decode failed %s\n", error.c_str());
        return 1;
    }
    OSAC::SBoundaryTally tally;
    std::map<std::string, OSAC::SBoundaryTally> bySpeaker;
    std::map<std::string, Offsets> byKind;
    std::map<int, unsigned> startHistogram, endHistogram;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<OSAC::LabelSegment> labels;
        std::vector<OSAC::SWordBoundary> paired;
        if (!OSAC::ReadLabels(g_set + "/audio/train/" + names[i] + ".lab", &labels, &error)) {
            std::fprintf(stderr, "vrdata_decode_choice: %s\n", error.c_str());
            return 1;
        }
        // Boundaries can be compared only when the decoded words' pronunciations spell the
        // labelled phones. Other utterances are noted as unspelled in both tallies and add nothing
        // to the kinds or the histograms.
        if (!OSAC::PairWordBoundaries(labels, decoded[i].segments, prons, &paired)) {
            tally.addUnspelled(decoded[i].segments.size());
            bySpeaker[speakers[i]].addUnspelled(decoded[i].segments.size());
            if (settings.verbose)
                std::printf("%s %s: the words \"%s\" do not spell the labels\n", names[i].c_str(),
                            speakers[i].c_str(), decoded[i].words.c_str());
            continue;
        }
        tally.add(paired);
        bySpeaker[speakers[i]].add(paired);
        for (const OSAC::SWordBoundary& b : paired) {
            // Positive means the decoder put the boundary later than the label: labels 41.5 and
            // decoded 43 give +1.5.
            const double offset = static_cast<double>(b.decoded) - b.reference;
            const std::string across = b.outside.empty() ? "edge" : b.outside == "sil" ? "pause" : "phone";
            // The key reads like "start k / pause", so the sorted map prints all ends before all
            // starts, each by phone.
            Offsets& kind = byKind[std::string(b.start ? "start " : "end ") + b.inside + " / " + across];
            ++kind.count;
            kind.near += OSAC::SBoundaryTally::Near(b) ? 1 : 0;
            kind.sum += offset;
            // The histograms have bins of one frame, and halves round away from zero: +1.5 goes to
            // +2 and -1.5 to -2.
            ++(b.start ? startHistogram : endHistogram)[static_cast<int>(std::lround(offset))];
            if (settings.verbose && !OSAC::SBoundaryTally::Near(b))
                std::printf("%s %s %s %s: labels %.1f, decoded %u (%+.1f), %s %s, across %s\n",
                            names[i].c_str(), speakers[i].c_str(), b.word.c_str(), b.start ? "start" : "end",
                            b.reference, b.decoded, offset, b.start ? "first phone" : "last phone",
                            b.inside.c_str(), b.outside.empty() ? "(edge)" : b.outside.c_str());
        }
    }
    // An entry comes into being together with its first count, so the divisions by o.count never
    // meet zero.
    for (const auto& [kind, o] : byKind)
        std::printf("boundary %s: %u, %.0f %% near, mean offset %+.1f frames\n", kind.c_str(), o.count,
                    100.0 * o.near / o.count, o.sum / o.count);
    // The address tells which of the two is being printed; the map's order lists the offsets from
    // earliest to latest.
    for (const auto* histogram : {&startHistogram, &endHistogram}) {
        std::printf("%s offsets:", histogram == &startHistogram ? "start" : "end");
        for (const auto& [offset, count] : *histogram)
            std::printf(" %+d:%u", offset, count);
        std::printf("\n");
    }
    // These are grouped by the whole speaker name, while ReportSection and Run group by the part
    // before the slash.
    for (const auto& [speaker, t] : bySpeaker)
        std::printf("speaker %s: %.1f %% of %u boundaries near (starts %.1f, ends %.1f %%)\n",
                    speaker.c_str(), t.share(), t.boundaries, t.startShare(), t.endShare());
    std::printf(
        "validation commands: word boundaries within 2 frames %u of %u, %.1f %%; starts %.1f %%, ends "
        "%.1f %%; %u of %zu utterances not spelled by their words\n",
        tally.near, tally.boundaries, tally.share(), tally.startShare(), tally.endShare(), tally.unspelled,
        names.size());
    // Far-off boundaries do not change the exit status; only a failed decode or an unreadable file
    // gives 1.
    return 0;
}

// The models of the labels alone.
// The labels' phones of a training utterance, pauses left out.
std::string LabelPhones(const std::string& name) {
    // Gives the phones separated by blanks, the form SplitWords takes apart again, so phones can
    // be scored with the same alignment as words. Labels that cannot be read give an empty string.
    std::vector<OSAC::LabelSegment> labels;
    std::string error, phones;
    if (!OSAC::ReadLabels(g_set + "/audio/train/" + name + ".lab", &labels, &error))
        return phones;
    for (const OSAC::LabelSegment& label : labels)
        if (label.phone != "sil")
            phones += (phones.empty() ? "" : " ") + label.phone;
    return phones;
}

// The validation utterances through a decode section: the names of the utterances and what each
// should give (a command's or sentence's words, or the labels' phones for the first pass).
int ReportSection(const Settings& settings, const std::string& root, const std::vector<std::string>& names,
                  const std::vector<std::string>& expected, const std::vector<std::string>& speakers) {
    std::vector<std::string> arguments{VRTOOL_PATH, "decode", "--config",  root + "/cfg/engine.cfg",
                                       "--root",    root,     "--section", settings.section};
    // Each pair becomes two arguments, "--set" and the KEY=VALUE text.
    for (const std::string& with : settings.with)
        arguments.insert(arguments.end(), {"--set", with});
    for (const std::string& name : names)
        arguments.push_back(g_set + "/audio/train/" + name + ".raw");
    int status = 0;
    std::string error;
    // The decoder's processor time, from the finished child's usage.
    rusage before{}, after{};
    // RUSAGE_CHILDREN adds up every child waited for so far, so the reading before the run has to
    // be subtracted from the one after it.
    getrusage(RUSAGE_CHILDREN, &before);
    const std::string output = ProgramOutput(arguments, status);
    getrusage(RUSAGE_CHILDREN, &after);
    // User and system time together, with the microseconds brought to seconds.
    auto seconds = [](const rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    // The audio's length comes from the file sizes at 32000 bytes a second: a file of 48000 bytes
    // counts as 1.5 s. The real-time factor is processor time over this sum, so 2 s for 50 s of
    // audio prints 0.0400.
    double audio = 0.0;
    for (const std::string& name : names)
        audio += static_cast<double>(std::filesystem::file_size(g_set + "/audio/train/" + name + ".raw")) /
                 32000.0;
    std::printf("decode: %.2f s processor time for %.1f s of audio, real-time factor %.4f\n",
                seconds(after) - seconds(before), audio, (seconds(after) - seconds(before)) / audio);
    // The expected texts and speakers are parallel to `names`, and the decoded files are matched
    // to them by index, hence the check on the number.
    std::vector<OSAC::SDecodedFile> decoded;
    if (status != 0 || !OSAC::ReadDecodeOutput(output, &decoded, &error) || decoded.size() != names.size()) {
        std::fprintf(stderr, "vrdata_decode_choice: vrtool decode --section failed %s\n", error.c_str());
        return 1;
    }
    Tally all;
    unsigned right = 0;
    std::map<std::string, Tally> bySpeaker;
    for (size_t i = 0; i < names.size(); ++i) {
        // For the section "decode" these are phones instead of words; the alignment and the tally
        // treat both alike.
        const std::vector<std::string> reference = OSAC::SplitWords(expected[i]);
        const OSAC::SWordAlignment a = OSAC::AlignWords(reference, OSAC::SplitWords(decoded[i].words));
        all.add(a, reference.size());
        bySpeaker[speakers[i].substr(0, speakers[i].find('/'))].add(a, reference.size());
        // Whether an utterance is right is judged without blanks, apart from the error rate: "ab
        // c" for "a bc" is right here although the alignment above counts word errors.
        right += Joined(decoded[i].words) == Joined(expected[i]) ? 1u : 0u;
        if (settings.verbose && Joined(decoded[i].words) != Joined(expected[i]))
            std::printf("%s %s\n  ref %s\n  got %s\n", names[i].c_str(), speakers[i].c_str(),
                        expected[i].c_str(), decoded[i].words.c_str());
    }
    for (const auto& [speaker, tally] : bySpeaker)
        std::printf("speaker %s: error rate %.1f %% of %u\n", speaker.c_str(), tally.wer(), tally.words);
    std::printf("validation through %s: %u of %zu utterances right (%.1f %%), error rate %.1f %% of %u %s\n",
                settings.section.c_str(), right, names.size(),
                100.0 * right / static_cast<double>(names.size()), all.wer(), all.words,
                settings.section == "decode" ? "phones" : "words");
    return 0;
}

// The training used with realign=0: one pass over the labelled frames as they are. The frames are
// copied because the caller keeps its utterances, and `train` must not be empty, since its first
// utterance gives the dimension.
OSAC::SPhoneStateModels PlainTraining(const std::vector<std::string>& phones,
                                      const std::vector<OSAC::AlignedUtterance>& train,
                                      const Settings& settings) {
    std::vector<OSAC::STrainingUtterance> frames;
    for (const OSAC::AlignedUtterance& u : train)
        frames.push_back(u.frames);
    return OSAC::TrainPhoneStates(phones, train.front().dimension, frames, settings.training);
}

// Reads the data set, splits it by voice, trains, and builds a temporary root with the new models.
// Then one of three ways of decoding is taken: boundaries first, else a section, else the free
// loop in this process. Returns the exit status, 0 or 1.
int Run(const Settings& settings) {
    std::vector<std::string> phones;
    std::vector<OSAC::AlignedUtterance> all;
    std::string error;
    if (!OSAC::ReadPhoneList(g_set + "/am/phones.lst", &phones, &error) ||
        !OSAC::ReadAlignedFolder(g_set, "train", phones, &all, &error)) {
        std::fprintf(stderr, "vrdata_decode_choice: %s\n", error.c_str());
        return 1;
    }
    std::set<std::string> phrases;
    {
        std::string text;
        if (!OSAC::ReadText(g_set + "/phrases.txt", &text, &error)) {
            std::fprintf(stderr, "vrdata_decode_choice: %s\n", error.c_str());
            return 1;
        }
        // Kept without blanks, so a transcript that spaces a phrase differently is still
        // recognised as a command.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            phrases.insert(Joined(line));
    }
    std::vector<OSAC::AlignedUtterance> train;
    std::vector<OSAC::AlignedUtterance> validation;
    std::vector<std::string> references, commands, commandSpeakers;
    std::set<std::string> heard;  // words of the training split's transcripts
    // Splits by voice first, then by content. Training takes every utterance of the other voices,
    // command or sentence, noisy or clean. Of the validation voices, noisy commands are dropped,
    // and noisy sentences are kept only with noisy=1. The utterances are moved out, so `all` is
    // spent after the loop.
    for (OSAC::AlignedUtterance& u : all) {
        std::string text;
        if (!OSAC::ReadText(g_set + "/audio/train/" + u.name + ".txt", &text, &error)) {
            std::fprintf(stderr, "vrdata_decode_choice: %s\n", error.c_str());
            return 1;
        }
        text = Trimmed(text);
        if (settings.validation.count(u.speaker.substr(0, u.speaker.find('/'))) == 0) {
            // Collected from the training side only, so that the free loop's errors can later be
            // told apart by whether a word was ever trained on.
            for (const std::string& w : OSAC::SplitWords(text))
                heard.insert(w);
            train.push_back(std::move(u));
        } else if (phrases.count(Joined(text)) != 0 && u.noise == "none") {
            // Names and speakers suffice for the commands, because vrtool reads their audio from
            // the files itself.
            commands.push_back(u.name);
            commandSpeakers.push_back(u.speaker);
        } else if (phrases.count(Joined(text)) == 0 && (settings.noisy || u.noise == "none") &&
                   (settings.upto < 0 || std::atol(u.name.c_str()) < settings.upto)) {
            // Pushed together with the utterance: references[i] must stay the transcript of
            // validation[i]. The upto limit compares the number a name starts with, so with
            // upto=100 a name beginning 0042 is kept and one beginning 0100 is not.
            references.push_back(text);
            validation.push_back(std::move(u));
        }
    }
    // The test is on sentences, so the modes that decode only commands need some as well.
    if (train.empty() || validation.empty()) {
        std::fprintf(stderr,
                     "vrdata_decode_choice: the validation voices leave no training or no sentences\n");
        return 1;
    }
    // Realigning is the default; realign=0 gives the figures of the labels alone for comparison.
    const OSAC::SPhoneStateModels trained = settings.realign
                                                ? OSAC::TrainWithinWords(phones, train, settings.training)
                                                : PlainTraining(phones, train, settings);
    // A root of the data set's configuration and lexicon with these models.
    const std::string root = "/tmp/vrdata_decode_choice_" + std::to_string(getpid());
    std::string engineText;
    // The steps run from left to right and stop at the first failure: the configuration is read
    // before its changed copy is written, and the folders exist before anything is put into them.
    // Only engine.cfg is a copy; the front end's configuration and the lexicon are links, and
    // remove_all deletes links without touching what they point to.
    if (!OSAC::ReadText(g_set + "/cfg/engine.cfg", &engineText, &error) || !OSAC::MakeFolder(root, &error) ||
        !OSAC::MakeFolder(root + "/cfg", &error) ||
        symlink((g_set + "/cfg/fe.cfg").c_str(), (root + "/cfg/fe.cfg").c_str()) != 0 ||
        symlink((g_set + "/lex").c_str(), (root + "/lex").c_str()) != 0 ||
        !OSAC::WriteFile(root + "/cfg/engine.cfg", WithPenalty(engineText, settings.penalty), &error) ||
        !OSAC::WriteModelFiles(root, trained, &error)) {
        std::fprintf(stderr, "vrdata_decode_choice: %s\n", error.c_str());
        std::filesystem::remove_all(root);
        return 1;
    }
    int status = 0;
    try {
        // Every way of decoding below works from this root, so all of them see the models in the
        // encoding chosen with bits=.
        OSAC::WriteFixedPointModel(trained.models, settings.encoding, "choice", root + "/am/models.gmirb",
                                   true);
        // Tested before the section, so boundaries=1 wins when both are given. This way and the
        // next remove the root themselves because they return from inside the block.
        if (settings.boundaries) {
            status = ReportBoundaries(settings, root, commands, commandSpeakers);
            std::filesystem::remove_all(root);
            return status;
        }
        if (!settings.section.empty()) {
            std::vector<std::string> names, expected, speakers;
            if (settings.section == "decode_commands") {
                names = commands;
                speakers = commandSpeakers;
                // Only the commands' names were kept, so their transcripts are read again, in the
                // same order as `names`. One failed read sets the status to 1, later good reads
                // leave it there, and the section is then not decoded.
                for (const std::string& name : commands) {
                    std::string text;
                    status =
                        OSAC::ReadText(g_set + "/audio/train/" + name + ".txt", &text, &error) ? status : 1;
                    expected.push_back(Trimmed(text));
                }
            } else {
                // Any other section gets the sentences; "decode" is measured against the labelled
                // phones, the rest against the transcripts.
                for (size_t i = 0; i < validation.size(); ++i) {
                    names.push_back(validation[i].name);
                    speakers.push_back(validation[i].speaker);
                    expected.push_back(settings.section == "decode" ? LabelPhones(validation[i].name)
                                                                    : references[i]);
                }
            }
            status = status == 0 ? ReportSection(settings, root, names, expected, speakers) : status;
            std::filesystem::remove_all(root);
            return status;
        }
        NConfig engine;
        engine.load((root + "/cfg/engine.cfg").c_str(), root.c_str());
        // One section supplies the loop and, further down, each sentence's own network, so both
        // are built from the same settings.
        const NGrammarSection section(engine, NString("grammar_words"));
        NPronDict const* dict = section.dictionary().dictP();
        std::unique_ptr<TSRecognitionNetwork> loop = section.builder();
        BuildFromGrammarText(*loop, section.grammar());
        // Both searches are given this one set of models, so their scores come from the same
        // Gaussians.
        NDistribution const* models = loop->acousticModelsP()->gmmP();
        // Scores are scaled integers, and the beam has to be brought to their scale: at a scale of
        // 64, a beam of 10 would become a margin of 640.
        const float scale = models->fixedPointScalesP()->logprobScale();
        const double beam = settings.beam > 0.0 ? settings.beam : engine.section("search").fOpt("beam");
        const int margin = static_cast<int>(std::lrint(beam * scale));
        NSHRTimeSyncSearch search;
        search.configure(models, loop->stateNetworkP(), margin, 0, 65535, false);
        search.configureHistories(true, true);
        Tally all, heardWords, unheardWords;
        std::map<std::string, Tally> bySpeaker;
        // Keyed by reference and decoded word; an empty first word stands for an insertion, an
        // empty second for a deletion.
        std::map<std::pair<std::string, std::string>, unsigned> confusions;
        unsigned searchErrors = 0, wrong = 0;
        for (size_t i = 0; i < validation.size(); ++i) {
            const OSAC::AlignedUtterance& u = validation[i];
            const Decoded decoded = Decode(search, *loop, dict, u);
            const std::vector<std::string> reference = OSAC::SplitWords(references[i]);
            // The overall and speaker rates take this alignment whole, insertions included.
            const OSAC::SWordAlignment a = OSAC::AlignWords(reference, OSAC::SplitWords(decoded.words));
            all.add(a, reference.size());
            bySpeaker[u.speaker.substr(0, u.speaker.find('/'))].add(a, reference.size());
            // An inserted word has no reference word and so belongs to neither group. The heard
            // and unheard rates thus hold substitutions and deletions only and cannot pass 100 %,
            // unlike the overall rate.
            for (const auto& [r, d] : a.pairs) {
                if (r.empty())
                    continue;
                Tally& kind = heard.count(r) != 0 ? heardWords : unheardWords;
                ++kind.words;
                kind.errors += r != d ? 1u : 0u;
                if (r != d || d.empty())
                    ++confusions[{r, d}];
            }
            // Insertions are entered here, after the pass above has left them out.
            for (const auto& [r, d] : a.pairs)
                if (r.empty())
                    ++confusions[{"", d}];
            // Stays 0 for a sentence decoded right, which needs no second search; the verbose line
            // then prints the decoded score in its place.
            int forced = 0;
            if (decoded.words != references[i]) {
                ++wrong;
                // For the words "a b" the text becomes "REGEX: [ sil ] a [ sil ] b [ sil ]", which
                // fixes the words and their order and gives pauses a place around each.
                std::string grammar = "REGEX: [ sil ]";
                for (const std::string& w : reference)
                    grammar += " " + w + " [ sil ]";
                std::unique_ptr<TSRecognitionNetwork> own = section.builder();
                BuildFromGrammarText(*own, NString(grammar.c_str()));
                NSHRTimeSyncSearch forcedSearch;
                // The margin of 2^29 takes the place of the beam, so that pruning should not lose
                // the reference path, and still leaves room below the limit of an int. The other
                // arguments are those of the loop's search.
                forcedSearch.configure(models, own->stateNetworkP(), 1 << 29, 0, 65535, false);
                forcedSearch.configureHistories(true, true);
                const Decoded aligned = Decode(forcedSearch, *own, dict, u);
                forced = aligned.score;
                if (settings.verbose)
                    std::printf("%s\n  aligned %s\n  decoded %s\n", u.name.c_str(), aligned.timed.c_str(),
                                decoded.timed.c_str());
                // With the reference at -900 and the decoded path at -950, the loop held a better
                // path that the search lost, so it counts as a search error. With the reference at
                // -990 the models themselves preferred the wrong words. A tie is not counted.
                searchErrors += forced > decoded.score ? 1u : 0u;
            }
            if (settings.verbose)
                std::printf("%s %s\n  ref %s\n  got %s\n  score %d, reference %d\n", u.name.c_str(),
                            u.speaker.c_str(), references[i].c_str(), decoded.words.c_str(), decoded.score,
                            decoded.words == references[i] ? decoded.score : forced);
        }
        // One line for each voice, since the names were cut at the slash when counting.
        for (const auto& [speaker, tally] : bySpeaker)
            std::printf("speaker %s: word error rate %.1f %% of %u words\n", speaker.c_str(), tally.wer(),
                        tally.words);
        std::printf("words heard in training: %.1f %% wrong of %u; never heard: %.1f %% wrong of %u\n",
                    heardWords.wer(), heardWords.words, unheardWords.wer(), unheardWords.words);
        // Printed in the order of the reference words, not by how often they occur; insertions
        // come first, as their key is empty.
        if (settings.verbose)
            for (const auto& [pair, count] : confusions)
                std::printf("confusion %s -> %s: %u\n", pair.first.empty() ? "(none)" : pair.first.c_str(),
                            pair.second.empty() ? "(none)" : pair.second.c_str(), count);
        // The second figure is a part of the first: wrong sentences not in it are put down to the
        // models.
        std::printf("wrong sentences %u of %zu; the reference scores above the decoded path in %u\n", wrong,
                    validation.size(), searchErrors);
        std::printf(
            "validation %s: word error rate %.1f %% of %u words (%u substitutions, %u insertions, %u "
            "deletions); %zu Gaussians\n",
            settings.noisy ? "all sentences" : "clean sentences", all.wer(), all.words, all.substitutions,
            all.insertions, all.deletions, trained.models.pool.size());
    } catch (NString const& message) {
        // The recogniser's classes throw NString, which is caught apart from the standard
        // exceptions; either way the run goes on to the removal below.
        std::fprintf(stderr, "vrdata_decode_choice: %s\n", message.pointer());
        status = 1;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "vrdata_decode_choice: %s\n", e.what());
        status = 1;
    }
    // Reached by the free loop and by both handlers, so the temporary root goes away after an
    // exception too.
    std::filesystem::remove_all(root);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i)
        if (!Set(argv[i], settings)) {
            // The first setting that is not understood ends the program, so a mistyped key does
            // not cost a whole training run with default values.
            std::fprintf(stderr, "vrdata_decode_choice: unknown setting %s\n", argv[i]);
            return 1;
        }
    return Run(settings);
}
