// Choosing the data set's models for the free word loop without the held-out speakers: two of
// the training voices are set aside, the models are trained on the others and the validation
// sentences (no command phrases) are decoded through the loop. Besides the word error rate it
// tells search errors from model errors: the reference transcript is force-aligned through a
// grammar of its own words, and where its score beats the decoded path's the search missed it.
//
//   vrdata_decode_choice [validation=VOICE,VOICE] [components=N] [bits=8|16] [beam=B]
//                        [penalty=P] [noisy=1] [verbose=1] [set=DIR] [upto=N]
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
#include "base/nframe.h"
#include "base/nstring.h"
#include "networks/ngrammarsection.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/tsrecognitionnetwork_text.h"
#include "search/nshrtimesyncsearch.h"
#include "train/fixed_point_model_writer.h"
#include "vrdata_am.h"
#include "vrdata_corpus.h"

namespace {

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
};

bool Set(const std::string& argument, Settings& settings) {
    const size_t equals = argument.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = argument.substr(0, equals), value = argument.substr(equals + 1);
    if (key == "validation") {
        settings.validation.clear();
        std::istringstream voices(value);
        for (std::string voice; std::getline(voices, voice, ',');)
            settings.validation.insert(voice);
    } else if (key == "components")
        settings.training.gmm.components = std::atoi(value.c_str());
    else if (key == "bits")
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
    else
        return false;
    return true;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct Alignment {
    unsigned substitutions = 0, insertions = 0, deletions = 0;
    std::vector<std::pair<std::string, std::string>> pairs;  // reference, decoded ("" for none)
};

Alignment Align(const std::vector<std::string>& r, const std::vector<std::string>& d) {
    std::vector<std::vector<unsigned>> cost(r.size() + 1, std::vector<unsigned>(d.size() + 1));
    for (size_t i = 0; i <= r.size(); ++i)
        cost[i][0] = static_cast<unsigned>(i);
    for (size_t j = 0; j <= d.size(); ++j)
        cost[0][j] = static_cast<unsigned>(j);
    for (size_t i = 1; i <= r.size(); ++i)
        for (size_t j = 1; j <= d.size(); ++j)
            cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1,
                                   cost[i - 1][j - 1] + (r[i - 1] == d[j - 1] ? 0u : 1u)});
    Alignment a;
    for (size_t i = r.size(), j = d.size(); i > 0 || j > 0;) {
        if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (r[i - 1] == d[j - 1] ? 0u : 1u)) {
            if (r[i - 1] != d[j - 1])
                ++a.substitutions;
            a.pairs.push_back({r[i - 1], d[j - 1]});
            --i, --j;
        } else if (j > 0 && cost[i][j] == cost[i][j - 1] + 1) {
            ++a.insertions;
            a.pairs.push_back({"", d[--j]});
        } else {
            ++a.deletions;
            a.pairs.push_back({r[--i], ""});
        }
    }
    return a;
}

struct Tally {
    unsigned words = 0, errors = 0, substitutions = 0, insertions = 0, deletions = 0;
    void add(const Alignment& a, size_t referenceWords) {
        words += static_cast<unsigned>(referenceWords);
        substitutions += a.substitutions;
        insertions += a.insertions;
        deletions += a.deletions;
        errors += a.substitutions + a.insertions + a.deletions;
    }
    double wer() const { return words == 0 ? 0.0 : 100.0 * errors / words; }
};

struct Decoded {
    std::string words;
    std::string timed;  // each word with the frame its record was written at
    int score = 0;
};

Decoded Decode(NSHRTimeSyncSearch& search, TSRecognitionNetwork const& network, NPronDict const* dict,
               const OSAC::AlignedUtterance& u) {
    search.start();
    const size_t dimension = static_cast<size_t>(u.dimension);
    NFrame frame;
    frame.resize(static_cast<unsigned int>(dimension));
    const NCompletionVector none;
    for (size_t at = 0; at + dimension <= u.frames.frames.size(); at += dimension) {
        for (size_t d = 0; d < dimension; ++d)
            frame[static_cast<unsigned int>(d)] = u.frames.frames[at + d];
        search.processFrame(frame, none, 0);
    }
    search.stop();
    Decoded out;
    out.score = search.score();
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
    const size_t section = text.find("[grammar_words]");
    const size_t key = section == std::string::npos ? section : text.find("wordpenalty = ", section);
    if (penalty.empty() || key == std::string::npos)
        return text;
    const size_t value = key + std::string("wordpenalty = ").size();
    return text.replace(value, text.find('\n', value) - value, penalty);
}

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
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            phrases.insert(Joined(line));
    }
    std::vector<OSAC::STrainingUtterance> train;
    std::vector<OSAC::AlignedUtterance> validation;
    std::vector<std::string> references;
    std::set<std::string> heard;  // words of the training split's transcripts
    for (OSAC::AlignedUtterance& u : all) {
        std::string text;
        if (!OSAC::ReadText(g_set + "/audio/train/" + u.name + ".txt", &text, &error)) {
            std::fprintf(stderr, "vrdata_decode_choice: %s\n", error.c_str());
            return 1;
        }
        text = Trimmed(text);
        if (settings.validation.count(u.speaker.substr(0, u.speaker.find('/'))) == 0) {
            for (const std::string& w : Split(text))
                heard.insert(w);
            train.push_back(std::move(u.frames));
        } else if (phrases.count(Joined(text)) == 0 && (settings.noisy || u.noise == "none") &&
                   (settings.upto < 0 || std::atol(u.name.c_str()) < settings.upto)) {
            references.push_back(text);
            validation.push_back(std::move(u));
        }
    }
    if (train.empty() || validation.empty()) {
        std::fprintf(stderr,
                     "vrdata_decode_choice: the validation voices leave no training or no sentences\n");
        return 1;
    }
    const OSAC::SPhoneStateModels trained =
        OSAC::TrainPhoneStates(phones, validation.front().dimension, train, settings.training);
    // A root of the data set's configuration and lexicon with these models.
    const std::string root = "/tmp/vrdata_decode_choice_" + std::to_string(getpid());
    std::string engineText;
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
        OSAC::WriteFixedPointModel(trained.models, settings.encoding, "choice", root + "/am/models.gmirb",
                                   true);
        NConfig engine;
        engine.load((root + "/cfg/engine.cfg").c_str(), root.c_str());
        const NGrammarSection section(engine, NString("grammar_words"));
        NPronDict const* dict = section.dictionary().dictP();
        std::unique_ptr<TSRecognitionNetwork> loop = section.builder();
        BuildFromGrammarText(*loop, section.grammar());
        NDistribution const* models = loop->acousticModelsP()->gmmP();
        const float scale = models->fixedPointScalesP()->logprobScale();
        const double beam = settings.beam > 0.0 ? settings.beam : engine.section("search").fOpt("beam");
        const int margin = static_cast<int>(std::lrint(beam * scale));
        NSHRTimeSyncSearch search;
        search.configure(models, loop->stateNetworkP(), margin, 0, 65535, false);
        search.configureHistories(true, true);
        Tally all, heardWords, unheardWords;
        std::map<std::string, Tally> bySpeaker;
        std::map<std::pair<std::string, std::string>, unsigned> confusions;
        unsigned searchErrors = 0, wrong = 0;
        for (size_t i = 0; i < validation.size(); ++i) {
            const OSAC::AlignedUtterance& u = validation[i];
            const Decoded decoded = Decode(search, *loop, dict, u);
            const std::vector<std::string> reference = Split(references[i]);
            const Alignment a = Align(reference, Split(decoded.words));
            all.add(a, reference.size());
            bySpeaker[u.speaker.substr(0, u.speaker.find('/'))].add(a, reference.size());
            for (const auto& [r, d] : a.pairs) {
                if (r.empty())
                    continue;
                Tally& kind = heard.count(r) != 0 ? heardWords : unheardWords;
                ++kind.words;
                kind.errors += r != d ? 1u : 0u;
                if (r != d || d.empty())
                    ++confusions[{r, d}];
            }
            for (const auto& [r, d] : a.pairs)
                if (r.empty())
                    ++confusions[{"", d}];
            int forced = 0;
            if (decoded.words != references[i]) {
                ++wrong;
                std::string grammar = "REGEX: [ sil ]";
                for (const std::string& w : reference)
                    grammar += " " + w + " [ sil ]";
                std::unique_ptr<TSRecognitionNetwork> own = section.builder();
                BuildFromGrammarText(*own, NString(grammar.c_str()));
                NSHRTimeSyncSearch forcedSearch;
                forcedSearch.configure(models, own->stateNetworkP(), 1 << 29, 0, 65535, false);
                forcedSearch.configureHistories(true, true);
                const Decoded aligned = Decode(forcedSearch, *own, dict, u);
                forced = aligned.score;
                if (settings.verbose)
                    std::printf("%s\n  aligned %s\n  decoded %s\n", u.name.c_str(), aligned.timed.c_str(),
                                decoded.timed.c_str());
                searchErrors += forced > decoded.score ? 1u : 0u;
            }
            if (settings.verbose)
                std::printf("%s %s\n  ref %s\n  got %s\n  score %d, reference %d\n", u.name.c_str(),
                            u.speaker.c_str(), references[i].c_str(), decoded.words.c_str(), decoded.score,
                            decoded.words == references[i] ? decoded.score : forced);
        }
        for (const auto& [speaker, tally] : bySpeaker)
            std::printf("speaker %s: word error rate %.1f %% of %u words\n", speaker.c_str(), tally.wer(),
                        tally.words);
        std::printf("words heard in training: %.1f %% wrong of %u; never heard: %.1f %% wrong of %u\n",
                    heardWords.wer(), heardWords.words, unheardWords.wer(), unheardWords.words);
        if (settings.verbose)
            for (const auto& [pair, count] : confusions)
                std::printf("confusion %s -> %s: %u\n", pair.first.empty() ? "(none)" : pair.first.c_str(),
                            pair.second.empty() ? "(none)" : pair.second.c_str(), count);
        std::printf("wrong sentences %u of %zu; the reference scores above the decoded path in %u\n", wrong,
                    validation.size(), searchErrors);
        std::printf(
            "validation %s: word error rate %.1f %% of %u words (%u substitutions, %u insertions, %u "
            "deletions); %zu Gaussians\n",
            settings.noisy ? "all sentences" : "clean sentences", all.wer(), all.words, all.substitutions,
            all.insertions, all.deletions, trained.models.pool.size());
    } catch (NString const& message) {
        std::fprintf(stderr, "vrdata_decode_choice: %s\n", message.pointer());
        status = 1;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "vrdata_decode_choice: %s\n", e.what());
        status = 1;
    }
    std::filesystem::remove_all(root);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i)
        if (!Set(argv[i], settings)) {
            std::fprintf(stderr, "vrdata_decode_choice: unknown setting %s\n", argv[i]);
            return 1;
        }
    return Run(settings);
}
