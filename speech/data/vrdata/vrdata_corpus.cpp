/*
 * Builds a speech set on disk from a vocabulary, a phoneme table and a seed, then a model folder
 * from a corpus. WriteCorpus plans the utterances, records each distinct line once, renders every
 * utterance from its recording and writes audio, transcript, labels and lists. WriteModelFolder
 * reads such a corpus back and writes models, lexicon and configuration. The steps are chained so
 * that the first failure returns false and stops the rest, leaving the files already written in
 * place.
 */
#include "vrdata_corpus.h"
#include "vrdata_g2p.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "hangul_charset.h"
#include "vrdata_am.h"
#include "vrdata_channel.h"
#include "vrdata_decode_sections.h"
#include "vrdata_detector.h"
#include "vrdata_engine_sections.h"
#include "vrdata_labels.h"
#include "vrdata_lex.h"
#include "vrdata_lexdb.h"
#include "vrdata_noise.h"
#include "vrdata_phone_map.h"
#include "vrdata_plan.h"
#include "vrdata_random.h"
#include "vrdata_recorder.h"
#include "vrdata_rescore_set.h"
#include "vrdata_search_sections.h"
#include "vrdata_train.h"
#include "vrdata_tts.h"
#include "vrdata_vocabulary.h"

namespace OSAC {

namespace {

// Silence before and after the speech, 150 to 350 ms.
constexpr int kShortestPad = 2400;
constexpr int kLongestPad = 5600;
// Threads that RecordAll starts. Results are stored by index, so the order in which they finish
// does not matter.
constexpr int kRecorders = 2;

using RecordingKey = std::pair<SpeakerSetting, std::string>;

}  // namespace

// Makes only the last part of the path, so parents must be made first. A folder that is already
// there counts as success, but a plain file of that name does not.
bool MakeFolder(const std::string& path, std::string* error) {
    struct stat info;
    if (mkdir(path.c_str(), 0755) == 0 ||
        (errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        return true;
    *error = "cannot make the folder " + path;
    return false;
}

// The file appears whole or not at all.
bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) {
    // The temporary file lies beside its target, so the rename stays within one folder and
    // replaces an older file in a single step.
    const std::string part = path + ".part";
    {
        // The inner scope closes the stream before the rename, so that buffered bytes reach the
        // file while it still has its temporary name.
        std::ofstream out(part, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::remove(part.c_str());
            *error = "cannot write " + path;
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Low byte first whatever the host's byte order: -2 becomes FE FF. Going through uint16_t keeps
// the shift free of the sign.
std::string SampleBytes(const std::vector<int16_t>& samples) {
    std::string bytes(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint16_t v = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    return bytes;
}

std::string Joined(const std::vector<std::string>& words, const char* joint) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i > 0 ? joint : "") + words[i];
    return text;
}

bool ToEucKr(const std::string& utf8, std::string* euckr, std::string* error) {
    if (ConvertText("EUC-KR", "UTF-8", utf8, euckr))
        return true;
    *error = "\"" + utf8 + "\" has no EUC-KR form";
    return false;
}

namespace {

bool ReadPhoneTable(const std::string& path, PhonemeLetters* table, std::string* error) {
    if (!ReadPhonemeLetters(path, table, error))
        return false;
    // Checked before anything is recorded, so a bad table stops WriteCorpus early. Besides the
    // recognizer's phones only '#' and '-' may appear.
    for (const auto& entry : *table)
        for (char c : entry.second)
            if (!IsRecognizerPhone(c) && c != '#' && c != '-') {
                *error = path + ": the phoneme " + entry.first + " stands for a letter outside the alphabet";
                return false;
            }
    return true;
}

// Every line each speaker setting says, spoken by a few recorders side by side; each line in a
// run of its own, as espeak-ng's speech moves with the lines spoken before it in one run.
bool RecordAll(const std::vector<PlannedUtterance>& plan, const CorpusSources& sources,
               const std::string& work, std::map<RecordingKey, Recording>* recordings, std::string* error) {
    // The set drops repeats: a line that one speaker setting says in several planned utterances is
    // recorded once and shared by them.
    std::set<RecordingKey> keys;
    for (const PlannedUtterance& u : plan)
        keys.insert({u.speaker, u.text});
    std::vector<std::pair<SpeakerSetting, std::vector<std::string>>> groups;
    for (const RecordingKey& key : keys)
        groups.push_back({key.first, {key.second}});
    std::vector<std::vector<Recording>> results(groups.size());
    std::vector<std::string> errors(groups.size());
    // Chars rather than bools, because vector<bool> packs its elements into bits and two threads
    // setting neighbouring ones would race.
    std::vector<char> done(groups.size(), 0);
    std::atomic<size_t> nextGroup{0};
    auto record = [&]() {
        // The atomic counter hands each group to exactly one thread, which writes only to that
        // group's slots, so no lock is needed.
        for (size_t g; (g = nextGroup++) < groups.size();)
            done[g] = RecordLines(sources.recorder, groups[g].first, groups[g].second, work, &results[g],
                                  &errors[g]);
    };
    std::vector<std::thread> recorders;
    for (int i = 0; i < kRecorders; ++i)
        recorders.emplace_back(record);
    // The slots may be read only after every thread has joined.
    for (std::thread& t : recorders)
        t.join();
    // Groups are checked in key order, so among several failures the one reported does not depend
    // on thread timing. A failed group does not stop the others from being recorded.
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!done[g]) {
            *error = errors[g];
            return false;
        }
        for (size_t i = 0; i < groups[g].second.size(); ++i)
            (*recordings)[{groups[g].first, groups[g].second[i]}] = std::move(results[g][i]);
    }
    return true;
}

struct Utterance {
    std::vector<int16_t> samples;
    std::vector<LabelSegment> labels;
};

// The recording between its silences, with its noise, scaled to the planned peak.
Utterance Render(const PlannedUtterance& u, const Recording& recording, const PhonemeLetters& table) {
    // The order of draws is part of the result: lead, trail, then whatever the noise takes.
    // Another draw in between would change the audio that a seed gives. A lead of 2400, a
    // recording of 16000 and a trail of 5600 samples make 24000 samples, or 1.5 s.
    CRandom random(u.seed);
    const long lead = random.uniform(kShortestPad, kLongestPad);
    const long trail = random.uniform(kShortestPad, kLongestPad);
    const long recorded = static_cast<long>(recording.samples.size());
    const long total = lead + recorded + trail;
    std::vector<double> audio(static_cast<size_t>(total), 0.0);
    std::copy(recording.samples.begin(), recording.samples.end(), audio.begin() + lead);
    Utterance out;
    // Labels are placed on the padded recording before noise is mixed in, so the noise cannot
    // shift them.
    out.labels = PlaceLabels(u.letters, recording.phonemes, table, recorded, lead, audio);
    if (u.noise != NoiseKind::None)
        audio = MixAtSnr(audio, MakeNoise(u.noise, audio.size(), &random), u.snr);
    // The level is in decibels relative to full scale: 0 gives a peak of 32767 and -20 gives about
    // 3277. Scaling comes last, so the peak includes the noise.
    out.samples = SamplesAtPeak(audio, 32767.0 * std::pow(10.0, u.level / 20));
    return out;
}

// The same "START END PHONE" form that ReadLabels parses.
std::string LabelText(const std::vector<LabelSegment>& labels) {
    std::string text;
    for (const LabelSegment& s : labels)
        text += std::to_string(s.start) + " " + std::to_string(s.end) + " " + s.phone + "\n";
    return text;
}

// Eight fields parted by tabs. The name must stay first, since WriteBandLimitedCopies cuts it off
// at the first tab; that function also appends the cut-off as a ninth field.
std::string ListLine(const std::string& name, const PlannedUtterance& u) {
    char level[16];
    std::snprintf(level, sizeof level, "%.1f", u.level);
    return name + "\t" + u.speaker.voice + "\t" + std::to_string(u.speaker.pitch) + "\t" +
           std::to_string(u.speaker.rate) + "\t" + level + "\t" + NoiseName(u.noise) + "\t" +
           (u.noise == NoiseKind::None ? std::string("-") : std::to_string(u.snr)) + "\t" + u.text + "\n";
}

// OUT/phrases.txt: each command's words joined, a line each.
bool PhrasesText(std::string* phrases, std::string* error) {
    // HoldsTheCommands builds its expected text here too, so a change of format makes corpora
    // written earlier fail that check.
    phrases->clear();
    for (const auto& phrase : CommandPhrases()) {
        std::string line;
        if (!ToEucKr(Joined(phrase, ""), &line, error))
            return false;
        *phrases += line + "\n";
    }
    return true;
}

bool WriteVocabularyAndPhrases(const std::string& out, const CVocabulary& vocabulary, std::string* error) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const VocabularyWord& entry : vocabulary.words()) {
        std::string word;
        if (!ToEucKr(entry.word, &word, error))
            return false;
        entries.push_back({word, entry.phones});
    }
    // Sorted after conversion, so the order is that of the EUC-KR bytes, not of the UTF-8 ones.
    // Entries of the same word follow each other by phones.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& entry : entries)
        text += entry.first + "\t" + entry.second + "\n";
    std::string phrases;
    return PhrasesText(&phrases, error) && WriteFile(out + "/vocab.txt", text, error) &&
           WriteFile(out + "/phrases.txt", phrases, error);
}

}  // namespace

bool WriteCorpus(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error) {
    CVocabulary vocabulary;
    PhonemeLetters table;
    std::vector<PlannedUtterance> plan;
    // All input is read and planned before the first folder is made, so bad sources leave no
    // output behind.
    if (!vocabulary.read(sources.data + "/vocabulary.txt", error) ||
        !ReadPhoneTable(sources.data + "/espeak_phones.txt", &table, error) ||
        !PlanCorpus(vocabulary, seed, &plan, error))
        return false;
    if (!MakeFolder(out, error) || !MakeFolder(out + "/audio", error))
        return false;
    for (const char* folder : kFolders)
        if (!MakeFolder(out + "/audio/" + folder, error))
            return false;
    std::map<RecordingKey, Recording> recordings;
    if (!RecordAll(plan, sources, out, &recordings, error) ||
        !WriteVocabularyAndPhrases(out, vocabulary, error))
        return false;
    std::map<std::string, std::string> lists;
    std::map<std::string, int> counts;
    for (const PlannedUtterance& u : plan) {
        char name[16];
        // Each folder numbers its own utterances from 0000, in plan order. The same name can
        // therefore occur in several folders.
        std::snprintf(name, sizeof name, "%04d", counts[u.folder]++);
        const std::string base = out + "/audio/" + u.folder + "/" + name;
        // The lookup cannot miss, because RecordAll recorded every pair of speaker and text in
        // this same plan.
        const Utterance utterance = Render(u, recordings.at({u.speaker, u.text}), table);
        std::string words;
        if (!ToEucKr(Joined(u.words, " ") + "\n", &words, error) ||
            !WriteFile(base + ".raw", SampleBytes(utterance.samples), error) ||
            !WriteFile(base + ".txt", words, error) ||
            !WriteFile(base + ".lab", LabelText(utterance.labels), error))
            return false;
        lists[u.folder] += ListLine(name, u);
    }
    // Every folder gets a list, even an empty one when the plan put nothing there.
    for (const char* folder : kFolders)
        if (!WriteFile(out + "/audio/" + folder + "/list.txt", lists[folder], error))
            return false;
    // Must follow the lists and the training audio, as the copies are made by reading
    // train/list.txt and the files it names.
    if (!WriteBandLimitedCopies(out, seed, error))
        return false;
    std::printf("vrdata: %d training, %d test and %d out-of-grammar utterances in %s\n", counts["train"],
                counts["test"], counts["oog"], out.c_str());
    return true;
}

namespace {

// The lexicon and the templates are the robot's commands over the committed vocabulary.
bool HoldsTheCommands(const std::string& corpus, std::string* error) {
    std::string phrases, expected;
    if (!ReadText(corpus + "/phrases.txt", &phrases, error) || !PhrasesText(&expected, error))
        return false;
    // The texts must match byte for byte, so the same commands in another order are refused as
    // well.
    if (phrases == expected)
        return true;
    *error = corpus + "/phrases.txt: the phrases are not the robot's commands, which the lexicon holds";
    return false;
}

// The set's own corpus, aligned exactly and analysed by the project's front end, trains within its
// words' alignments; any other through vrdata train's trainer, which aligns where labels are
// missing and takes the frames of a feature command.
bool WriteModels(const std::string& corpus, const std::string& out, const SFolderOptions& options,
                 std::vector<double>* mean, std::string* error) {
    // The paths are compared as text: "set" and "set/" count as different and go to
    // TrainCorpusModels. WriteAcousticModels is given neither the feature command nor the frame
    // rate, hence the other two conditions.
    return corpus == out && options.features.empty() && options.framesPerSecond == kFramesPerSecond
               ? WriteAcousticModels(out, mean, error)
               : TrainCorpusModels(corpus, out, options.features, options.framesPerSecond, mean, error);
}

}  // namespace

bool WriteModelFolder(const std::string& corpus, const std::string& out, const SFolderOptions& options,
                      const CorpusSources& sources, std::string* error) {
    // Checked before anything is written.
    if (options.framesPerSecond <= 0) {
        *error = "the frame rate must be a positive number of frames a second";
        return false;
    }
    std::string grammars;
    std::vector<double> mean;
    const std::string features = options.features.empty() ? "" : out + "/features";
    // The order matters. The phrases are compared before any folder is made, and each folder is
    // made before the files in it. WriteModels fills `mean` and GrammarSections fills `grammars`
    // before engine.cfg is put together from them; as && evaluates left to right, that text is not
    // built until both have succeeded.
    return HoldsTheCommands(corpus, error) && MakeFolder(out, error) && MakeFolder(out + "/cfg", error) &&
           WriteFile(out + "/cfg/fe.cfg", FrontEndOptions(options.framesPerSecond), error) &&
           WriteFile(out + "/cfg/sd.cfg", DetectorOptions(), error) && WriteLexicon(out, sources, error) &&
           MakeFolder(out + "/g2p", error) && MakeFolder(out + "/g2p/EN", error) &&
           WriteEnglishG2p(out + "/g2p/EN", error) && WriteModels(corpus, out, options, &mean, error) &&
           GrammarSections(out, &grammars, error) &&
           WriteFile(out + "/cfg/engine.cfg",
                     MainSection() + DetectorSections() + "\n" + AcousticModelSection() + "\n" + grammars +
                         "\n" + SearchSections() + DecodeSections(mean) + RescoreSections(),
                     error) &&
           WritePrecompiledGrammars(out, error) && WriteLexiconDatabase(out, error) &&
           WritePhoneMap(out, corpus, features, out + "/lex/phones.map", error) &&
           WriteRescoreFiles(out, error) && WriteChannelFile(out, error);
}

// The corpus comes first because WriteModelFolder reads its phrases.txt back. Passing `out` twice
// makes the two paths equal, which WriteModels requires before it trains with WriteAcousticModels.
bool WriteSet(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error) {
    return WriteCorpus(out, seed, sources, error) && WriteTtsSet(out, seed, sources, error) &&
           WriteModelFolder(out, out, SFolderOptions(), sources, error);
}

}  // namespace OSAC
