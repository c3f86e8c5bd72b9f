#include "vrdata_plan.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "vrdata_random.h"

namespace OSAC {

namespace {

// Room noise is a quiet room's; cleaning noise is mixed from loud to faint.
const std::vector<int> kRoomSnrs = {20, 25, 30};
const std::vector<int> kCleaningSnrs = {5, 10, 15, 20};
constexpr int kHeldOutCleaningSnr = 10;

constexpr int kTrainingSettings = 3;
constexpr int kHeldOutSettings = 2;
constexpr int kTrainingSentences = 5;  // per speaker
constexpr int kHeldOutSentences = 7;
constexpr int kOutOfGrammarPhrases = 16;  // per speaker and kind
// The training voices say every word of the vocabulary this many times in sentences of their
// own: the commands alone leave most words, and so most phone contexts, unheard.
constexpr int kCoverageRounds = 4;

class CPlanner {
public:
    CPlanner(const CVocabulary& vocabulary, uint64_t seed, std::vector<PlannedUtterance>* plan)
        : m_vocabulary(vocabulary), m_random(seed), m_plan(plan) {
        std::set<std::string> commandWords;
        for (const auto& phrase : CommandPhrases())
            commandWords.insert(phrase.begin(), phrase.end());
        for (const VocabularyWord& entry : vocabulary.words()) {
            if (entry.word != kKeyword)
                m_otherWords.push_back(entry.word);
            if (commandWords.count(entry.word) == 0)
                m_noCommandWords.push_back(entry.word);
        }
    }

    void training() {
        for (const std::string& voice : TrainingVoices()) {
            std::vector<SpeakerSetting> settings;
            for (int i = 0; i < kTrainingSettings; ++i)
                settings.push_back({voice, m_random.uniform(30, 70), m_random.uniform(130, 160)});
            commands("train", settings, 0);
            sentences("train", settings, kTrainingSentences);
            m_trainingSettings.push_back(settings);
        }
    }

    // Planned after the held-out speech, so that the held-out utterances stay those of the seed.
    // Each round deals the words from a shuffled deck into sentences of three to six words in
    // turn (so every seed plans as many), each spoken by the next training voice.
    void coverage() {
        size_t voice = 0;
        for (int round = 0; round < kCoverageRounds; ++round) {
            std::vector<std::string> deck = m_otherWords;
            for (size_t i = deck.size(); i > 1; --i)
                std::swap(deck[i - 1],
                          deck[static_cast<size_t>(m_random.uniform(0, static_cast<int>(i) - 1))]);
            for (size_t at = 0, sentence = 0; at < deck.size(); ++sentence) {
                const size_t length = std::min(deck.size() - at, 3 + sentence % 4);
                const std::vector<std::string> words(deck.begin() + static_cast<long>(at),
                                                     deck.begin() + static_cast<long>(at + length));
                at += length;
                drawNoise("train", m_random.pick(m_trainingSettings[voice++ % m_trainingSettings.size()]),
                          words, 0);
            }
        }
    }

    void heldOut() {
        std::vector<std::vector<SpeakerSetting>> speakers;
        for (const std::string& voice : HeldOutVoices()) {
            std::vector<SpeakerSetting> settings;
            for (int i = 0; i < kHeldOutSettings; ++i) {
                const int pitch =
                    m_random.uniform(0, 1) == 0 ? m_random.uniform(18, 28) : m_random.uniform(72, 82);
                settings.push_back({voice, pitch, m_random.uniform(170, 190)});
            }
            commands("test", settings, kHeldOutCleaningSnr);
            sentences("test", settings, kHeldOutSentences);
            speakers.push_back(settings);
        }
        for (const auto& settings : speakers)
            outOfGrammar(settings);
    }

private:
    // Every phrase paused after the keyword and joined, each clean, in room and in cleaning noise
    // (at `cleaningSnr`, or drawn when 0).
    void commands(const char* folder, const std::vector<SpeakerSetting>& settings, int cleaningSnr) {
        for (const auto& phrase : CommandPhrases())
            for (bool paused : {true, false}) {
                const SpeakerSetting& setting = m_random.pick(settings);
                for (NoiseKind noise : {NoiseKind::None, NoiseKind::Room, NoiseKind::Cleaning}) {
                    int snr = cleaningSnr;
                    if (noise == NoiseKind::Room)
                        snr = m_random.pick(kRoomSnrs);
                    else if (snr == 0)
                        snr = m_random.pick(kCleaningSnrs);
                    add(folder, setting, noise, snr, phrase, paused ? 1 : 0, "");
                }
            }
    }

    // Sentences of three to six words of the vocabulary, for the free word loop.
    void sentences(const char* folder, const std::vector<SpeakerSetting>& settings, int count) {
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> words;
            const int length = m_random.uniform(3, 6);
            for (int w = 0; w < length; ++w)
                words.push_back(m_random.pick(m_otherWords));
            const SpeakerSetting& setting = m_random.pick(settings);
            drawNoise(folder, setting, words, 0);
        }
    }

    // The keyword followed by words of no command, and words without the keyword.
    void outOfGrammar(const std::vector<SpeakerSetting>& settings) {
        for (int i = 0; i < 2 * kOutOfGrammarPhrases; ++i) {
            const bool keyword = i < kOutOfGrammarPhrases;
            std::vector<std::string> words;
            if (keyword)
                words.push_back(kKeyword);
            const int length = m_random.uniform(2, keyword ? 3 : 4);
            for (int w = 0; w < length; ++w)
                words.push_back(m_random.pick(keyword ? m_noCommandWords : m_otherWords));
            drawNoise("oog", m_random.pick(settings), words, keyword ? m_random.uniform(0, 1) : 0);
        }
    }

    // Clean half of the time, else in room or cleaning noise.
    void drawNoise(const char* folder, const SpeakerSetting& setting, const std::vector<std::string>& words,
                   int pauseAfter) {
        const int draw = m_random.uniform(0, 3);
        const NoiseKind noise =
            draw < 2 ? NoiseKind::None : (draw == 2 ? NoiseKind::Room : NoiseKind::Cleaning);
        const int snr = noise == NoiseKind::Room ? m_random.pick(kRoomSnrs) : m_random.pick(kCleaningSnrs);
        add(folder, setting, noise, snr, words, pauseAfter, " ");
    }

    // `pauseAfter` words are followed by a pause (a comma for espeak-ng); the others are joined
    // by `joint`.
    void add(const char* folder, const SpeakerSetting& setting, NoiseKind noise, int snr,
             const std::vector<std::string>& words, int pauseAfter, const char* joint) {
        PlannedUtterance u;
        u.folder = folder;
        u.speaker = setting;
        u.level = m_random.uniform(-200, -30) / 10.0;
        u.noise = noise;
        u.snr = noise == NoiseKind::None ? 0 : snr;
        u.words = words;
        u.letters = "#";
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                u.text += static_cast<int>(i) == pauseAfter ? ", " : joint;
            u.text += words[i];
            const VocabularyWord* entry = m_vocabulary.find(words[i]);
            u.letters += entry == nullptr ? "?" : PhoneLetters(entry->phones);
            if (static_cast<int>(i) + 1 == pauseAfter)
                u.letters += "#";
        }
        u.letters += "#";
        u.seed = m_random.next();
        m_plan->push_back(u);
    }

    const CVocabulary& m_vocabulary;
    CRandom m_random;
    std::vector<PlannedUtterance>* m_plan;
    std::vector<std::string> m_otherWords;                        // every word but the keyword
    std::vector<std::string> m_noCommandWords;                    // words of no command phrase
    std::vector<std::vector<SpeakerSetting>> m_trainingSettings;  // per training voice
};

}  // namespace

const char kKeyword[] = "더스트렐";

const char* NoiseName(NoiseKind kind) {
    switch (kind) {
        case NoiseKind::Room:
            return "room";
        case NoiseKind::Cleaning:
            return "cleaning";
        default:
            return "none";
    }
}

bool SpeakerSetting::operator<(const SpeakerSetting& other) const {
    return std::tie(voice, pitch, rate) < std::tie(other.voice, other.pitch, other.rate);
}

const std::vector<std::vector<std::string>>& CommandPhrases() {
    static const std::vector<std::vector<std::string>> phrases = {
        {kKeyword, "이리와"},       {kKeyword, "청소해"},       {kKeyword, "그만해"},
        {kKeyword, "충전해"},       {kKeyword, "집중", "청소"}, {kKeyword, "여기", "청소해"},
        {kKeyword, "청소", "시작"}, {kKeyword, "정지"},         {kKeyword, "충전"},
    };
    return phrases;
}

const std::vector<std::string>& TrainingVoices() {
    static const std::vector<std::string> voices = {"ko",    "ko+m1", "ko+m2", "ko+m3",
                                                    "ko+m4", "ko+f1", "ko+f2", "ko+f3"};
    return voices;
}

const std::vector<std::string>& HeldOutVoices() {
    static const std::vector<std::string> voices = {"ko+m5", "ko+m7", "ko+f4"};
    return voices;
}

bool PlanCorpus(const CVocabulary& vocabulary, uint64_t seed, std::vector<PlannedUtterance>* plan,
                std::string* error) {
    for (const auto& phrase : CommandPhrases())
        for (const std::string& word : phrase)
            if (vocabulary.find(word) == nullptr) {
                *error = "the vocabulary lacks the command word " + word;
                return false;
            }
    plan->clear();
    CPlanner planner(vocabulary, seed, plan);
    planner.training();
    planner.heldOut();
    planner.coverage();
    return true;
}

}  // namespace OSAC
