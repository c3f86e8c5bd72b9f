// vrdata_margins SET WORK [SECTIONS]: the verification margins of the engine over the training speakers, from
// which the data set's rejection threshold is chosen. Every utterance of SET/audio/train and of its
// band-limited copies (the commands and the sentences without the keyword), and out-of-grammar speech of the
// same voices made here the way audio/oog is made (the keyword, then two or three words of no command), runs
// through the engine of SET with the verification's pruning switched off; the line printed per
// utterance gives its kind, the phrase the engine puts first and its margin: the rescored score
// less the first pass's, per frame. Never run on the held-out speakers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/inttalrec.h"
#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "search/dictionary.h"
#include "search/nrrescorer.h"
#include "search/nrsearcher.h"
#include "search/symbolnetwork.h"
#include "search/tsworddecoder.h"
#include "vrdata_am.h"
#include "vrdata_channel.h"
#include "vrdata_corpus.h"
#include "vrdata_noise.h"
#include "vrdata_phone_loop.h"
#include "vrdata_plan.h"
#include "vrdata_random.h"
#include "vrdata_recorder.h"
#include "vrdata_vocabulary.h"
#include "vrdata_word_errors.h"

namespace {

using namespace OSAC;

// The margin is read back in thousandths: the processor writes confidences without decimals.
constexpr double kScale = 1000.0;
constexpr int kOutOfGrammarPerSetting = 3;
constexpr size_t kChunkBytes = 640;  // 20 ms, as the voice service hands audio in

struct SOutcome {
    int reason = 0;
    std::string phones, final;
    size_t firstLines = 0;
    std::string firstScore = "-";  // the lexicon search's score of its best phrase
    bool hasMargin = false;
    double margin = 0.0;
};

// The score closing a line of an N-best text, "-" for none.
std::string LineScore(const std::string& line) {
    const size_t open = line.rfind(" [");
    return open == std::string::npos ? "-" : line.substr(open + 2, line.size() - open - 3);
}

std::string Words(const std::string& text) {
    return Joined(SplitWords(text), "");
}

SOutcome Recognise(IntTalRec& engine, const std::string& bytes) {
    SOutcome outcome;
    engine.start();
    // Fed as the voice service feeds it, until the end of speech (the start is told once, as 1).
    for (size_t at = 0; at < bytes.size(); at += kChunkBytes) {
        const size_t n = std::min(kChunkBytes, bytes.size() - at);
        engine.wavedata2(bytes.data() + at, static_cast<int>(n));
        engine.advanceRecognition();
        const int reason = engine.endofspeech();
        if (reason != 0 && reason != IntTalRec::kSpeechStarted)
            break;
    }
    const std::string first = ToStdString(engine.preresults());
    std::string final;
    try {
        final = ToStdString(engine.results());
    } catch (NString const& message) {
        std::fprintf(stderr, "vrdata_margins: %s on the phones \"%s\" and the list \"%s\"\n",
                     ToStdString(message).c_str(), ToStdString(engine.monophone_results()).c_str(),
                     first.c_str());
        engine.done();
        outcome.reason = -1;
        return outcome;
    }
    outcome.reason = engine.stateofspeech();
    outcome.phones = ToStdString(engine.monophone_results());
    outcome.firstLines = static_cast<size_t>(std::count(first.begin(), first.end(), '\n'));
    outcome.firstScore = LineScore(first.substr(0, first.find('\n')));
    const std::string top = final.substr(0, final.find('\n'));
    const size_t open = top.rfind(" [");
    if (open != std::string::npos) {
        outcome.final = Words(top.substr(0, open));
        outcome.hasMargin = true;
        outcome.margin = std::atof(LineScore(top).c_str()) / kScale;
    }
    engine.done();
    return outcome;
}

// The out-of-grammar lines of the training voices: each setting of audio/train says the keyword
// followed by words of no command, clean or in cleaning noise at 10 dB, each also band-limited.
bool MakeOutOfGrammar(const std::string& set, const std::string& work, const std::string& recorder,
                      std::vector<std::pair<std::string, std::string>>* utterances, std::string* error) {
    CVocabulary vocabulary;
    if (!vocabulary.read(std::string(VRDATA_SOURCE_DIR) + "/vocabulary.txt", error))
        return false;
    std::set<std::string> commandWords;
    for (const auto& phrase : CommandPhrases())
        commandWords.insert(phrase.begin(), phrase.end());
    std::vector<std::string> noCommand;
    for (const VocabularyWord& entry : vocabulary.words())
        if (commandWords.count(entry.word) == 0)
            noCommand.push_back(entry.word);
    std::string list;
    if (!ReadText(set + "/audio/train/list.txt", &list, error))
        return false;
    std::set<SpeakerSetting> settings;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = Fields(line, '\t');
        if (f.size() == 8)
            settings.insert({f[1], std::stoi(f[2]), std::stoi(f[3])});
    }
    CRandom random(7), cutoffs(11);
    std::vector<std::pair<std::string, std::string>> copies;
    int count = 0;
    for (const SpeakerSetting& setting : settings) {
        std::vector<std::string> texts;
        for (int i = 0; i < kOutOfGrammarPerSetting; ++i) {
            std::string text = kKeyword;
            const int length = random.uniform(2, 3);
            for (int w = 0; w < length; ++w)
                text += (w == 0 && random.uniform(0, 1) == 1 ? ", " : " ") + random.pick(noCommand);
            texts.push_back(text);
        }
        std::vector<Recording> recordings;
        if (!RecordLines(recorder, setting, texts, work, &recordings, error))
            return false;
        for (size_t i = 0; i < recordings.size(); ++i) {
            std::vector<double> audio(4000, 0.0);
            audio.insert(audio.end(), recordings[i].samples.begin(), recordings[i].samples.end());
            audio.resize(audio.size() + 4000, 0.0);
            if (count % 2 == 1)
                audio = MixAtSnr(audio, MakeNoise(NoiseKind::Cleaning, audio.size(), &random), 10);
            double peak = 0.0;
            for (double v : audio)
                peak = std::max(peak, std::fabs(v));
            std::vector<int16_t> samples;
            for (double v : audio)
                samples.push_back(static_cast<int16_t>(std::lround(v * 16000.0 / std::max(peak, 1.0))));
            std::string words;
            if (!ToEucKr(texts[i], &words, error))
                return false;
            // Each also through a low-rate channel, as the training speech is: named with a "b" after it.
            const int cutoff = 100 * cutoffs.uniform(kLowestCutoff / 100, kHighestCutoff / 100);
            copies.push_back({SampleBytes(LowPass(samples, cutoff)), std::to_string(count) + "b\t" + words});
            utterances->push_back({SampleBytes(samples), std::to_string(count++) + "\t" + words});
        }
    }
    utterances->insert(utterances->end(), copies.begin(), copies.end());
    return true;
}

// For comparison, the margin the engine's own verification() reads: the rescoring decode's score
// less the first pass's, per frame, over the whole file (no detector), with the components set up
// as the engine sets them and the lexicon search's cut-off off. NaN where no list is rescored.
class CRescoreMargins {
public:
    explicit CRescoreMargins(const std::string& set) : m_set(set) {
        m_config.load(NString((set + "/cfg/engine.cfg").c_str()), NString(set.c_str()));
        m_config.section("search_results").setOpt("min_confidence", "-1.0e30");
        m_searcher.initialize(m_config.section("search"), m_config, "search", set.c_str());
        NConfigSection& rescore = m_config.section("rescore");
        rescore.setOpt("nbestsize", "3");
        rescore.setOpt("super_words", m_searcher.network()->superWords());
        m_searcher.dictionary()->makeGML();
        m_rescorer.initialize(rescore, m_config, true, m_searcher.dictionary()->pattern());
    }

    std::vector<double> margins(const std::vector<std::string>& files) {
        std::vector<SRecognisedPhones> decoded;
        std::vector<NFrameBuffer> kept;
        std::vector<float> scores;
        std::string error;
        const auto stopped = [&](const TSWordDecoder& decoder, float score) {
            kept.push_back(decoder.dataBuffer());
            scores.push_back(score);
        };
        if (!DecodePhoneLoopFiles(m_set, files, &decoded, &error, stopped))
            std::fprintf(stderr, "vrdata_margins: %s\n", error.c_str());
        std::vector<double> margins;
        for (size_t i = 0; i < decoded.size() && i < kept.size(); ++i) {
            const std::vector<std::string>& phones = decoded[i].phones;
            double margin = std::nan("");
            if (phones.size() >= 7 && phones.size() <= 24 && kept[i].size() > 0) {
                NString list;
                m_searcher.resultsProcessor().process(m_searcher.search(NString(Joined(phones, " ").c_str())),
                                                      list);
                bool rescored = false;
                if (list.length() > 1) {
                    m_rescorer.rescore(list, kept[i], kept[i].size(), rescored);
                    margin = (m_rescorer.lastScore() - scores[i]) / kept[i].size();
                }
            }
            margins.push_back(margin);
        }
        return margins;
    }

private:
    std::string m_set;
    NConfig m_config;
    NRSearcher m_searcher;
    NRRescorer m_rescorer;
};

// The set's configuration with every pruning of the verification off and the margin in
// thousandths.
std::string MeasuringConfiguration(const std::string& set, std::string* error) {
    std::string text;
    if (!ReadText(set + "/cfg/engine.cfg", &text, error))
        return "";
    return text +
           "\n[rescore_results]\nconfidences = true\nverification = true\nmin_confidence = -1.0e30\n"
           "top_only_conf = 1.0e30\nrelative_conf = -1.0e30\nprob_scale = " +
           std::to_string(kScale) + "\n";
}

void Print(const char* kind, const std::string& name, const std::string& spoken, const SOutcome& o,
           double rescoreMargin) {
    std::printf("%s\t%s\t%s\t%d\t%zu\t%zu\t%s\t%s\t", kind, name.c_str(), spoken.c_str(), o.reason,
                SplitWords(o.phones).size(), o.firstLines, o.firstScore.c_str(), o.final.c_str());
    if (o.hasMargin)
        std::printf("%.3f\t", o.margin);
    else
        std::printf("-\t");
    std::printf("%.3f\n", rescoreMargin);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: vrdata_margins SET WORK [SECTIONS]\n");
        return 2;
    }
    const std::string set = argv[1], work = argv[2];
    std::string error, phrases, list;
    // SECTIONS: configuration text that replaces keys of the set's, to compare settings by.
    const std::string configuration = MeasuringConfiguration(set, &error) + (argc == 4 ? argv[3] : "");
    std::vector<std::pair<std::string, std::string>> oog;
    if (configuration.empty() || !ReadText(set + "/phrases.txt", &phrases, &error) ||
        !ReadText(set + "/audio/train/list.txt", &list, &error) || !MakeFolder(work, &error) ||
        !MakeOutOfGrammar(set, work, VRDATA_RECORDER, &oog, &error)) {
        std::fprintf(stderr, "vrdata_margins: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::string> phraseList = SplitWords(phrases);
    const std::set<std::string> commands(phraseList.begin(), phraseList.end());
    // Every utterance as a file, its kind, name and words.
    struct SUtterance {
        const char* kind;
        std::string name, spoken, file;
    };
    std::vector<SUtterance> utterances;
    // The band-limited copies are training speech too; their names carry their folder.
    for (const std::string folder : {"train", kBandFolder}) {
        const std::string dir = set + "/audio/" + folder + "/";
        if (folder != "train" && !ReadText(dir + "list.txt", &list, &error)) {
            std::fprintf(stderr, "vrdata_margins: %s\n", error.c_str());
            return 1;
        }
        std::istringstream lines(list);
        for (std::string line; std::getline(lines, line);) {
            const std::string name = line.substr(0, line.find('\t'));
            std::string spoken;
            if (!ReadText(dir + name + ".txt", &spoken, &error)) {
                std::fprintf(stderr, "vrdata_margins: %s\n", error.c_str());
                return 1;
            }
            const std::string phrase = Words(spoken);
            utterances.push_back({commands.count(phrase) != 0 ? "command" : "sentence",
                                  folder == "train" ? name : folder + "/" + name, phrase,
                                  dir + name + ".raw"});
        }
    }
    for (const auto& u : oog) {
        const std::string name = u.second.substr(0, u.second.find('\t'));
        utterances.push_back({"keyword", name, Words(u.second.substr(u.second.find('\t') + 1)),
                              work + "/keyword" + name + ".raw"});
        if (!WriteFile(utterances.back().file, u.first, &error)) {
            std::fprintf(stderr, "vrdata_margins: %s\n", error.c_str());
            return 1;
        }
    }
    try {
        // The components first and alone: the engine keeps process-wide state.
        std::vector<std::string> files;
        for (const SUtterance& u : utterances)
            files.push_back(u.file);
        std::vector<double> rescoreMargins = CRescoreMargins(set).margins(files);
        rescoreMargins.resize(utterances.size(), std::nan(""));
        IntTalRec engine;
        engine.initialize(("CONFIGSTR: " + configuration).c_str(), set.c_str());
        for (size_t i = 0; i < utterances.size(); ++i) {
            std::string bytes;
            if (!ReadText(utterances[i].file, &bytes, &error)) {
                std::fprintf(stderr, "vrdata_margins: %s\n", error.c_str());
                return 1;
            }
            Print(utterances[i].kind, utterances[i].name, utterances[i].spoken, Recognise(engine, bytes),
                  rescoreMargins[i]);
        }
    } catch (NString const& message) {
        std::fprintf(stderr, "vrdata_margins: %s\n", ToStdString(message).c_str());
        return 1;
    }
    return 0;
}
