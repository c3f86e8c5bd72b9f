// The recogniser's data set as the build writes it (seed 1), and vrdata run as a user would.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/nfile_test_util.h"
#include "g2p/g2p_en.h"
#include "hangul_charset.h"
#include "vrdata_corpus.h"
#include "vrdata_decode_test_util.h"
#include "vrdata_g2p.h"
#include "vrdata_labels.h"
#include "vrdata_list_test_util.h"
#include "vrdata_noise.h"
#include "vrdata_plan.h"
#include "vrdata_realign.h"
#include "vrdata_recorder.h"
#include "vrdata_tts.h"
#include "vrdata_unseen_test_util.h"
#include "vrdata_vocabulary.h"

namespace {

using namespace OSAC;

// The build passes the finished set's path in as a macro. The tests only read below it; whatever
// they write or generate anew goes under ScratchPath, so the order in which they run does not
// matter to the set.
const std::string kSet = VRDATA_SET;

// One line of a .lab file. Positions count samples, and end is the first sample after the segment,
// so a segment's length is end - start and neighbours share a boundary value. The phone is "sil"
// for a pause and a single letter otherwise.
struct Segment {
    long start, end;
    std::string phone;
};

// Reading stops at the first triple that does not parse. A file that cannot be opened therefore
// gives an empty list, not an error, and a cut or damaged one gives a shorter list; the end-to-end
// labelling test notices both, by its check for emptiness and by comparing the last end with the
// sample count.
std::vector<Segment> ReadLabels(const std::string& path) {
    std::vector<Segment> segments;
    std::ifstream in(path);
    Segment s;
    while (in >> s.start >> s.end >> s.phone)
        segments.push_back(s);
    return segments;
}

// A failed read is recorded against the test with the path, but the caller goes on with what x
// then holds. EXPECT is needed here because the ASSERT macros return without a value and so do not
// compile in a function that returns one.
std::vector<int16_t> Samples(const std::string& path) {
    std::vector<int16_t> x;
    EXPECT_TRUE(ReadSamples(path, &x)) << path;
    return x;
}

// ConvertText takes the target encoding first and the source second. The set's text files are
// EUC-KR, while the string literals here and the texts in list.txt are UTF-8, so file contents
// pass through this before they are compared with either.
std::string Utf8(const std::string& euckr) {
    std::string text;
    EXPECT_TRUE(ConvertText("UTF-8", "EUC-KR", euckr, &text));
    return text;
}

// vocab.txt: word (UTF-8 here) -> phone letters.
std::map<std::string, std::string> ReadVocabulary(const std::string& path) {
    std::map<std::string, std::string> words;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The tab parts the word from its phones, so each line must hold one. The word becomes a
        // UTF-8 key to match transcripts converted by Utf8, and a word that came twice would keep
        // its last pronunciation.
        const size_t tab = line.find('\t');
        words[Utf8(line.substr(0, tab))] = PhoneLetters(line.substr(tab + 1));
    }
    return words;
}

// The first sample of the utterance's first phone.
long FirstPhone(const std::vector<Segment>& labels) {
    // A list with nothing but pauses, or an empty one, gives 0, which cannot be told from speech
    // that starts on the first sample. The noise test uses the result only as a first guess of a
    // shift.
    for (const Segment& s : labels)
        if (s.phone != "sil")
            return s.start;
    return 0;
}

// Sum of x[n] y[n + shift].
double Overlap(const std::vector<int16_t>& x, const std::vector<int16_t>& y, long shift) {
    // A positive shift means that x lies that many samples later in y. The loop starts where both
    // indices are valid: with a shift of -160 it begins at n = 160, which pairs x[160] with y[0].
    // The products are summed as doubles because a few full-scale ones would already overflow an
    // int.
    double sum = 0;
    for (long n = std::max(0L, -shift);
         n < static_cast<long>(x.size()) && n + shift < static_cast<long>(y.size()); ++n)
        sum += static_cast<double>(x[n]) * y[n + shift];
    return sum;
}

// Pearson's correlation, with means taken first and deviations in a second pass. It does not
// depend on the gain between a and b. b must be at least as long as a. A constant input makes the
// result 0/0, which is NaN and fails a "greater or equal" expectation instead of passing it.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i)
        ma += a[i] / n, mb += b[i] / n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i)
        ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
    return ab / std::sqrt(aa * bb);
}

// Runs a program without a shell; its standard error comes with its output.
std::string RunWithErrors(std::vector<std::string> arguments, int& status) {
    // The program's path becomes $0 and its arguments become $@; both are quoted, so blanks and
    // special characters in them reach the program unchanged. exec puts the program in the shell's
    // place, so the status reported is the program's own.
    arguments.insert(arguments.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
    return ProgramOutput(arguments, status);
}

// True for files and folders alike. Any failure of stat counts as absence, including a path whose
// parent does not exist, which is what the tests of refused input rely on.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The phones are obtained by two separate routes that must agree: the letters in the .lab file,
// and the transcript's words looked up in vocab.txt. A wrong label, transcript or vocabulary entry
// breaks the match.
TEST(VrdataSet, EveryUtteranceIsLabelledEndToEndWithItsWordsPhones) {
    const std::map<std::string, std::string> vocabulary = ReadVocabulary(kSet + "/vocab.txt");
    ASSERT_GE(vocabulary.size(), 200u);
    for (const char* folder : kFolders) {
        const std::string dir = kSet + "/audio/" + folder + "/";
        const std::vector<ListEntry> list = ReadList(dir);
        EXPECT_GE(list.size(), 90u) << folder;
        for (const ListEntry& e : list) {
            const std::vector<int16_t> x = Samples(dir + e.name + ".raw");
            const std::vector<Segment> labels = ReadLabels(dir + e.name + ".lab");
            // This has to be fatal: front() and back() just below are undefined on an empty list,
            // which is what an unreadable label file gives.
            ASSERT_FALSE(labels.empty()) << folder << " " << e.name;
            EXPECT_EQ(labels.front().start, 0) << e.name;
            EXPECT_EQ(labels.back().end, static_cast<long>(x.size())) << folder << " " << e.name;
            EXPECT_EQ(labels.front().phone, "sil");
            EXPECT_EQ(labels.back().phone, "sil");
            // Pauses are left out of the collected letters, so a pause between two words does not
            // disturb the comparison with the pronunciations, which are joined without any
            // separator.
            std::string phones;
            for (size_t i = 0; i < labels.size(); ++i) {
                EXPECT_LT(labels[i].start, labels[i].end) << folder << " " << e.name;
                if (i > 0) {
                    EXPECT_EQ(labels[i].start, labels[i - 1].end) << folder << " " << e.name;
                }
                // The length is tested before the first character is classified, so an empty name
                // or one of several letters fails the expectation without being looked up. Its
                // letters still go into the string, so the later comparison shows them.
                if (labels[i].phone != "sil") {
                    EXPECT_TRUE(labels[i].phone.size() == 1 && IsRecognizerPhone(labels[i].phone[0]));
                    phones += labels[i].phone;
                }
            }
            // The text's words, each in the vocabulary, and their pronunciations in order.
            std::istringstream words(Utf8(ReadBytes(dir + e.name + ".txt")));
            std::string expected, joined;
            for (std::string word; words >> word;) {
                // Fatal because at() in the next line would throw for a word that the vocabulary
                // lacks.
                ASSERT_EQ(vocabulary.count(word), 1u) << word;
                expected += vocabulary.at(word);
                joined += word;
            }
            EXPECT_EQ(phones, expected) << folder << " " << e.name;
            // The listed text may carry commas and blanks that the transcript does not hold in the
            // same places, so both sides are compared with the words run together.
            std::string spoken = e.text;
            spoken.erase(
                std::remove_if(spoken.begin(), spoken.end(), [](char c) { return c == ' ' || c == ','; }),
                spoken.end());
            EXPECT_EQ(spoken, joined) << folder << " " << e.name;
        }
    }
}

// Labels from espeak-ng's events as `vrdata set` places them: an aspirated consonant ("t h",
// "tS h") starts at its own event, its closure, and keeps its aspiration; a plain h keeps its own.
TEST(VrdataLabels, AspiratedConsonantsStartAtTheirClosureAndKeepTheirAspiration) {
    PhonemeLetters table;
    std::string error;
    ASSERT_TRUE(ReadPhonemeLetters(std::string(VRDATA_SOURCE_DIR) + "/espeak_phones.txt", &table, &error))
        << error;
    // The letters have "#" for the pauses at both ends. The starts are counted from the beginning
    // of the speech, as the events are, and there may be fewer of them than events: in the first
    // row six events give five segments, because the "h" at 4600 belongs to the consonant begun at
    // 3000.
    struct Case {
        std::string letters;
        std::vector<SpokenPhoneme> spoken;
        std::vector<long> starts;  // of the letters' segments, pauses merged
    };
    // Samples of silence ahead of the speech in the recording. The events know nothing of it, so
    // the labels must be later by this much: the event at 3000 has to start its segment at sample
    // 3800.
    const long lead = 800;
    const std::vector<Case> cases = {
        // 이청: the closure and frication of tS belong to c, not to the i before it.
        {"#icv#",
         {{0, "_:"}, {1000, "i"}, {3000, "tS"}, {4600, "h"}, {5500, "@"}, {8000, "_:"}},
         {0, 1000, 3000, 5500, 8000}},
        // 스트: t starts at its burst, the aspiration after it stays with it.
        {"#sxtx#",
         {{0, "_:"}, {1000, "s"}, {2000, "u-"}, {3000, "t"}, {3800, "h"}, {5000, "u-"}, {8000, "_:"}},
         {0, 1000, 2000, 3000, 5000, 8000}},
        // 하: the consonant h is its own event.
        {"#ha#", {{0, "_:"}, {1000, "h"}, {2500, "a"}, {8000, "_:"}}, {0, 1000, 2500, 8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        // The signal is loud exactly between the events at 1000 and 8000 and zero elsewhere. The
        // sample levels thus agree with the events about where the word begins and ends, and what
        // is left to test is the placing of the boundaries inside it.
        std::vector<double> clean(static_cast<size_t>(lead + 9000), 0.0);
        for (long n = lead + 1000; n < lead + 8000; ++n)
            clean[static_cast<size_t>(n)] = 1000.0;
        const std::vector<LabelSegment> labels = PlaceLabels(c.letters, c.spoken, table, 9000, lead, clean);
        // Fatal because the loop indexes c.starts by the labels' count. A separate segment for an
        // aspiration would already show up here as one label too many.
        ASSERT_EQ(labels.size(), c.starts.size());
        // The opening pause is the exception to the added lead: it covers the silence before the
        // speech as well, so it starts at sample 0 of the recording and not at sample 800.
        for (size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(labels[i].start, i == 0 ? 0 : c.starts[i] + lead) << labels[i].phone;
    }
}

// A word's end that fades in steps: after the vowel, `dip` frames quieter than 35 dB below the
// loudest, then two louder ones. Dips of up to three frames stay with the word, whose end is then
// the last louder frame's; a longer quiet stretch is the pause's.
TEST(VrdataLabels, AFadingEndsShortDipsStayWithTheWord) {
    PhonemeLetters table;
    std::string error;
    ASSERT_TRUE(ReadPhonemeLetters(std::string(VRDATA_SOURCE_DIR) + "/espeak_phones.txt", &table, &error))
        << error;
    // The events put the word's end at 8000 in each row, sample 8800 with the lead. Only the
    // samples after that point differ between the rows, so any move of the boundary comes from the
    // levels.
    const long lead = 800, vowelEnd = lead + 8000;
    const std::vector<SpokenPhoneme> spoken = {{0, "_:"}, {1000, "h"}, {2500, "a"}, {8000, "_:"}};
    // Each row gives the length of the dip and where the closing pause must start. A dip of 3 lies
    // within the limit, so the end moves over it and over the two louder frames, 3 + 2 = 5 frames
    // after the vowel. A dip of 4 is over the limit, and the louder frames after it no longer
    // count.
    const struct {
        int dip;
        long pauseStart;
    } cases[] = {
        {0, vowelEnd + 2 * kShortestSegment},
        {1, vowelEnd + 3 * kShortestSegment},
        {3, vowelEnd + 5 * kShortestSegment},
        {4, vowelEnd},
        {6, vowelEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dip);
        std::vector<double> clean(static_cast<size_t>(lead + 11200), 0.0);
        // First sample of the two louder frames that follow the dip. With a dip of 0 it equals
        // vowelEnd, so the quiet level is never written and the louder frames join the vowel
        // directly.
        const long tail = vowelEnd + c.dip * kShortestSegment;
        for (long n = lead + 1000; n < tail + 2 * kShortestSegment; ++n)
            clean[static_cast<size_t>(n)] = n < vowelEnd ? 1000.0 : n < tail ? 5.0 : 30.0;  // -46, -30 dB
        const std::vector<LabelSegment> labels = PlaceLabels("#ha#", spoken, table, 11200, lead, clean);
        // The four segments are pause, h, a, pause, so index 2 is the vowel and index 3 the
        // closing pause. Both sides of their boundary are checked, since a gap or an overlap there
        // would be as wrong as a shifted end.
        ASSERT_EQ(labels.size(), 4u);
        EXPECT_EQ(labels[2].end, c.pauseStart);
        EXPECT_EQ(labels[3].start, c.pauseStart);
    }
}

// Pause, a word of phones a (level 10) and b (level 20), pause; 2 values a frame, 9 frames a phone.
AlignedUtterance LevelledWord(uint32_t seed) {
    // The frames are stored one after another, each with its two values side by side: 4 levels of
    // 9 frames and 2 values make 72 numbers. wordPhones = {2} says that the utterance holds one
    // word of two phones; the pauses are not counted in it.
    AlignedUtterance u;
    u.dimension = 2;
    u.wordPhones = {2};
    uint32_t state = seed;
    for (const float level : {0.0f, 10.0f, 20.0f, 0.0f})
        for (int32_t t = 0; t < 9; ++t)
            for (int32_t d = 0; d < 2; ++d) {
                // A small deterministic generator on unsigned arithmetic, whose wrap-around is
                // defined, so a seed gives the same frames on any machine. The noise runs from
                // -0.5 to 0.499 around the level: enough to give the trained models a spread, far
                // too little to confuse levels that lie 10 apart.
                state = state * 1664525u + 1013904223u;
                u.frames.frames.push_back(level + static_cast<float>((state >> 8) % 1000) / 1000.0f - 0.5f);
            }
    // Each entry is first frame, frame after the last, and phone number. The numbers index the
    // names given to TrainPhoneStates, so 0 is "sil", 1 is "a" and 2 is "b"; their order there
    // must not change without these.
    u.frames.segments = {{0, 9, 0}, {9, 18, 1}, {18, 27, 2}, {27, 36, 0}};
    return u;
}

// Models trained on right labels realign a word whose labels cut a phone short: the phone takes
// its frames back from its neighbour, the word's edges and the pauses stay; a word too short for
// its states keeps its labels.
TEST(VrdataRealign, AWordsPhonesAreRealignedWithinTheWordsLabelledFrames) {
    // Six utterances with true boundaries, which differ only in their noise. Seeds 1 to 6 are used
    // here and 99 for the utterance to realign, so the models are not tried on frames they were
    // trained on.
    std::vector<STrainingUtterance> right;
    for (uint32_t i = 0; i < 6; ++i)
        right.push_back(LevelledWord(i + 1).frames);
    SPhoneStateTraining options;
    // One Gaussian for each state is enough, as a phone here is a single level with a little noise
    // around it.
    options.gmm.components = 1;
    const SPhoneStateModels models = TrainPhoneStates({"sil", "a", "b"}, 2, right, options);
    struct Case {
        std::vector<SPhoneSegment> labels, expected;
    };
    // The first row leaves b a single frame and the second leaves a a single one; both must come
    // back to the true boundary at 18, while the word's edges at 9 and 27 stay. In the third the
    // word is labelled from 22 to 27, five frames for two phones, and must return as it went in,
    // although its labels do not fit the levels.
    const std::vector<Case> cases = {
        {{{0, 9, 0}, {9, 26, 1}, {26, 27, 2}, {27, 36, 0}},
         {{0, 9, 0}, {9, 18, 1}, {18, 27, 2}, {27, 36, 0}}},
        {{{0, 9, 0}, {9, 10, 1}, {10, 27, 2}, {27, 36, 0}},
         {{0, 9, 0}, {9, 18, 1}, {18, 27, 2}, {27, 36, 0}}},
        {{{0, 22, 0}, {22, 24, 1}, {24, 27, 2}, {27, 36, 0}},
         {{0, 22, 0}, {22, 24, 1}, {24, 27, 2}, {27, 36, 0}}},
    };
    for (const Case& c : cases) {
        AlignedUtterance u = LevelledWord(99);
        // The frames keep their true levels and only the labels are replaced, so a correct
        // boundary can come from the frames alone.
        u.frames.segments = c.labels;
        const std::vector<STrainingUtterance> realigned = RealignWithinWords(models, {u});
        ASSERT_EQ(realigned.size(), 1u);
        ASSERT_EQ(realigned[0].segments.size(), c.expected.size());
        for (size_t s = 0; s < c.expected.size(); ++s) {
            EXPECT_EQ(realigned[0].segments[s].firstFrame, c.expected[s].firstFrame) << s;
            EXPECT_EQ(realigned[0].segments[s].endFrame, c.expected[s].endFrame) << s;
            EXPECT_EQ(realigned[0].segments[s].phone, c.expected[s].phone) << s;
        }
    }
}

TEST(VrdataSet, PausesAreAtLeast20dBQuieterThanTheSpeech) {
    for (const char* folder : kFolders) {
        const std::string dir = kSet + "/audio/" + folder + "/";
        for (const ListEntry& e : ReadList(dir)) {
            // Only clean utterances can be judged this way; in the others the added noise fills
            // the pauses.
            if (e.noise != "none")
                continue;
            const std::vector<int16_t> x = Samples(dir + e.name + ".raw");
            double pause = 0, speech = 0;
            long pauseSamples = 0, speechSamples = 0;
            for (const Segment& s : ReadLabels(dir + e.name + ".lab")) {
                // Power times length turns the mean back into a sum. Energies and sample counts
                // are gathered separately over the whole utterance, so a long segment weighs more
                // than a short one, which an average of the segments' powers would not give.
                const double energy = Power(x, s.start, s.end) * static_cast<double>(s.end - s.start);
                (s.phone == "sil" ? pause : speech) += energy;
                (s.phone == "sil" ? pauseSamples : speechSamples) += s.end - s.start;
            }
            // Both counts are divisors below, so an utterance without a pause or without speech
            // has to stop the test here.
            ASSERT_GT(pauseSamples, 0);
            ASSERT_GT(speechSamples, 0);
            // The floor of 1e-3 keeps a perfectly silent pause from dividing by zero: a mean
            // square of 1e6 in the speech then reads as 90 dB. The limit of 20 dB means a hundred
            // times the power.
            EXPECT_GE(10 * std::log10(speech / speechSamples / std::max(pause / pauseSamples, 1e-3)), 20.0)
                << folder << " " << e.name << " " << e.text;
        }
    }
}

TEST(VrdataSet, TrainingAndHeldOutSpeakersNeverMeet) {
    const std::set<std::string> training(TrainingVoices().begin(), TrainingVoices().end());
    // The voices are written out here and not taken from the library, so a voice that moves from
    // one list to the other fails the test. A deliberate change of speakers has to be made in both
    // places.
    const std::set<std::string> heldOut = {"ko+m5", "ko+m7", "ko+f4"};
    EXPECT_EQ(training,
              (std::set<std::string>{"ko", "ko+m1", "ko+m2", "ko+m3", "ko+m4", "ko+f1", "ko+f2", "ko+f3"}));
    std::set<std::string> seen;
    for (const ListEntry& e : ReadList(kSet + "/audio/train")) {
        seen.insert(e.voice);
        EXPECT_TRUE(e.pitch >= 30 && e.pitch <= 70 && e.rate >= 130 && e.rate <= 160) << e.name;
    }
    // Equality works both ways: no voice from outside the training list appears, and none of the
    // list's voices is left without an utterance.
    EXPECT_EQ(seen, training);
    for (const char* folder : {"test", "oog"}) {
        std::set<std::string> voices;
        bool fast = false;
        for (const ListEntry& e : ReadList(kSet + "/audio/" + folder)) {
            voices.insert(e.voice);
            // Training rates end at 160, so a rate of 165 or more is speech faster than any in
            // training. Each held-out folder must hold at least one such utterance.
            fast = fast || e.rate >= 165;
        }
        EXPECT_EQ(voices, heldOut) << folder;
        EXPECT_TRUE(fast) << folder;
    }
}

// The set of the robot's own voice: every text at each of the engine's speeds, a transcript
// beside every recording and nothing else, speech of a plausible length that gets shorter as the
// engine speaks faster, and none of it among the training utterances (which the training test
// shows never read it).
TEST(VrdataSet, TheTextToSpeechSetIsTheEnginesSpeechOfTheCommandsAndSentences) {
    const std::string folder = kSet + "/audio/tts/";
    CVocabulary vocabulary;
    std::string error;
    ASSERT_TRUE(vocabulary.read(std::string(VRDATA_SOURCE_DIR) + "/vocabulary.txt", &error)) << error;
    // The texts are computed again with seed 1, the seed the set was built with, so they can be
    // compared with the list entry by entry. Another seed in the build would need the same change
    // here.
    const std::vector<std::vector<std::string>> texts = TtsTexts(vocabulary, 1);
    ASSERT_EQ(texts.size(), CommandPhrases().size() + kTtsSentences);
    const std::vector<ListEntry> list = ReadList(folder);
    // The list begins with each text at each speed and goes on with the commands alone, once more
    // at each speed, in noise. Both sizes count recordings, not texts.
    const size_t clean = texts.size() * kTtsSpeeds, commands = CommandPhrases().size() * kTtsSpeeds;
    ASSERT_EQ(list.size(), clean + commands);
    const std::map<std::string, std::string> words = ReadVocabulary(kSet + "/vocab.txt");
    std::set<std::string> expected = {"list.txt"};
    for (size_t i = 0; i < clean; ++i) {
        const ListEntry& e = list[i];
        SCOPED_TRACE(e.name);
        // Recordings of one text lie next to each other, in the order of the speeds: the quotient
        // i / kTtsSpeeds picks the text and the remainder the speed. With four speeds, for
        // example, entry 6 would be text 1 at speed 2.
        const std::vector<std::string>& text = texts[i / kTtsSpeeds];
        char name[24];
        std::snprintf(name, sizeof name, "%04zu", i);
        EXPECT_EQ(e.name, name);
        EXPECT_EQ(e.voice, "tts");
        // The fields made for espeak-ng voices are used differently here: the pitch is fixed at -1
        // and the rate holds the index of the engine's speed, not a speaking rate like the 130 to
        // 160 of the training voices.
        EXPECT_EQ(e.pitch, -1);
        EXPECT_EQ(e.rate, static_cast<int>(i % kTtsSpeeds));
        EXPECT_EQ(e.noise, "none");
        EXPECT_EQ(e.snr, "-");
        EXPECT_EQ(e.text, Joined(text, " "));
        if (i < CommandPhrases().size() * kTtsSpeeds) {
            EXPECT_EQ(text, CommandPhrases()[i / kTtsSpeeds]);
        }
        // The transcript: the words as the vocabulary spells them, on one line.
        const std::string transcript = Utf8(ReadBytes(folder + e.name + ".txt"));
        EXPECT_EQ(transcript, Joined(text, " ") + "\n");
        for (const std::string& word : text)
            EXPECT_EQ(words.count(word), 1u) << word;
        // The texts after the commands are the sentences. They have three to six words and never
        // the keyword, so none of them can be taken for a command.
        if (i >= CommandPhrases().size() * kTtsSpeeds) {
            EXPECT_TRUE(text.size() >= 3 && text.size() <= 6) << e.text;
            EXPECT_EQ(std::count(text.begin(), text.end(), std::string(kKeyword)), 0) << e.text;
        }
        const std::vector<int16_t> x = Samples(folder + e.name + ".raw");
        int peak = 0;
        for (int16_t v : x)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        // The peak is raised to at least 1 so that the logarithm exists. A recording of zeros then
        // reads about -90.3 dB and fails the limit of -20 dB below, where it would otherwise have
        // given minus infinity.
        EXPECT_NEAR(e.level, 20 * std::log10(std::max(peak, 1) / 32767.0), 0.051);
        EXPECT_GT(e.level, -20.0);
        // At 16 kHz: a pause on either side and some 0.1 to 1.2 s of speech a word.
        const double seconds = static_cast<double>(x.size()) / 16000;
        // Wide bounds that grow with the number of words: for three words the recording must last
        // between 0.7 and 4.2 seconds. They catch an empty or cut recording, or one taken at a
        // wrong sample rate, not small changes of tempo.
        EXPECT_GT(seconds, 0.4 + 0.1 * static_cast<double>(text.size())) << e.text;
        EXPECT_LT(seconds, 0.6 + 1.2 * static_cast<double>(text.size())) << e.text;
        if (e.rate == kTtsSpeeds - 1) {
            // Index i - kTtsSpeeds + 1 is the same text at speed 0, since i is the last of the
            // text's group. Only these two ends are compared; the speeds between them are not.
            const std::vector<int16_t> own = Samples(folder + list[i - kTtsSpeeds + 1].name + ".raw");
            EXPECT_LT(x.size(), own.size()) << "the fastest speed is not faster";
        }
        expected.insert(e.name + ".raw");
        expected.insert(e.name + ".txt");
    }
    // Then each command's recording again, as long, at its peak, in cleaning noise at 10 dB.
    for (size_t i = clean; i < list.size(); ++i) {
        const ListEntry& e = list[i];
        // The commands lead the list, and their noisy copies follow in the same order, so the
        // clean source lies exactly `clean` entries earlier. The check of the list's length above
        // keeps both indices in range.
        const ListEntry& source = list[i - clean];
        SCOPED_TRACE(e.name);
        char name[24];
        std::snprintf(name, sizeof name, "%04zu", i);
        EXPECT_EQ(e.name, name);
        EXPECT_EQ(e.voice, "tts");
        EXPECT_EQ(e.rate, source.rate);
        EXPECT_EQ(e.noise, "cleaning");
        EXPECT_EQ(e.snr, "10");
        EXPECT_EQ(e.text, source.text);
        EXPECT_NEAR(e.level, source.level, 0.11);
        EXPECT_EQ(ReadBytes(folder + e.name + ".txt"), ReadBytes(folder + source.name + ".txt"));
        const std::vector<int16_t> noisy = Samples(folder + e.name + ".raw");
        const std::vector<int16_t> own = Samples(folder + source.name + ".raw");
        // The pause check walks through both recordings with one index, so unequal lengths must
        // stop the test first.
        ASSERT_EQ(noisy.size(), own.size());
        // The noise fills the engine's silent pause before the speech.
        double pause = 0;
        // The first 2000 samples are an eighth of a second at 16 kHz. The clean recording's mean
        // magnitude is taken off, so the limit of 10 applies to what the noise added and not to
        // whatever the engine itself puts there.
        for (size_t n = 0; n < 2000; ++n)
            pause += std::abs(static_cast<double>(noisy[n])) - std::abs(static_cast<double>(own[n]));
        EXPECT_GT(pause / 2000, 10.0);
        expected.insert(e.name + ".raw");
        expected.insert(e.name + ".txt");
    }
    // Names that begin with a dot are skipped, which takes care of "." and ".." too. If the folder
    // cannot be opened the set stays empty and the comparison fails, so the error needs no branch
    // of its own.
    std::set<std::string> present;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                present.insert(entry->d_name);
        closedir(dir);
    }
    EXPECT_EQ(present, expected);
    for (const ListEntry& e : ReadList(kSet + "/audio/train"))
        EXPECT_NE(e.voice, "tts") << e.name;
}

TEST(VrdataSet, LevelsAndNoiseAreThoseListed) {
    // For each folder, the pairs of noise and ratio as the list spells them, such as "room 20", or
    // "none -" for clean speech.
    std::map<std::string, std::set<std::string>> conditions;
    for (const char* folder : kFolders) {
        const std::string dir = kSet + "/audio/" + folder + "/";
        for (const ListEntry& e : ReadList(dir)) {
            conditions[folder].insert(e.noise + " " + e.snr);
            EXPECT_TRUE(e.level >= -20 && e.level <= -3) << e.name;
            const std::vector<int16_t> x = Samples(dir + e.name + ".raw");
            int peak = 0;
            for (int16_t v : x)
                peak = std::max(peak, std::abs(static_cast<int>(v)));
            EXPECT_NEAR(20 * std::log10(peak / 32767.0), e.level, 0.05) << folder << " " << e.name;
        }
    }
    // These lists are minimum requirements: each named condition must occur in the folder, but
    // further ones would pass unnoticed.
    for (const char* want : {"none -", "room 20", "room 25", "room 30", "cleaning 10"})
        EXPECT_EQ(conditions["test"].count(want), 1u) << want;
    for (const char* want : {"none -", "room 20", "cleaning 5", "cleaning 10", "cleaning 15", "cleaning 20"})
        EXPECT_EQ(conditions["train"].count(want), 1u) << want;
}

// A noisy command and its clean twin (one recording, other padding): the residual after the
// best-fitting copy of the clean one is the noise, at the listed ratio.
TEST(VrdataSet, NoiseIsMixedAtTheListedSignalToNoiseRatio) {
    // The clean recording serves as the measure for its noisy copy. It is moved into place, scaled
    // to fit and subtracted, and what is left is taken as the noise whose ratio the list claims.
    const std::string dir = kSet + "/audio/test/";
    std::map<std::string, ListEntry> clean;
    int checked = 0;
    for (const ListEntry& e : ReadList(dir)) {
        // Voice, pitch, rate and text together stand for one recording. Two entries that agree in
        // these differ only in padding, level and noise.
        const std::string key =
            e.voice + " " + std::to_string(e.pitch) + " " + std::to_string(e.rate) + " " + e.text;
        if (e.noise == "none") {
            // A twin is found only if it comes earlier in the list than its noisy copies; a noisy
            // entry without one is passed over. The count at the end of the test keeps it from
            // succeeding with hardly anything compared.
            clean[key] = e;
            continue;
        }
        if (clean.count(key) == 0)
            continue;
        const ListEntry& twin = clean[key];
        const std::vector<int16_t> x = Samples(dir + twin.name + ".raw"), y = Samples(dir + e.name + ".raw");
        // The labels place both copies to within a frame of the pause trimming.
        const long labelled =
            FirstPhone(ReadLabels(dir + e.name + ".lab")) - FirstPhone(ReadLabels(dir + twin.name + ".lab"));
        // The search starts from the difference of the two labelled onsets and tries two frames of
        // 160 samples to either side. It moves in whole frames, so it corrects a labelling error
        // of one or two frames but no offset within a frame.
        long shift = labelled;
        for (long candidate = labelled - 320; candidate <= labelled + 320; candidate += 160)
            if (Overlap(x, y, candidate) > Overlap(x, y, shift))
                shift = candidate;
        // The twin laid out on the noisy copy's time axis. Where the shifted twin has no sample
        // the value stays zero, so the padding of the noisy copy counts wholly as noise.
        std::vector<double> s(y.size(), 0.0);
        for (size_t n = 0; n < x.size(); ++n)
            if (static_cast<long>(n) + shift >= 0 &&
                static_cast<long>(n) + shift < static_cast<long>(y.size()))
                s[n + shift] = x[n];
        // sy / ss is the least-squares gain of the clean copy in the noisy one. If y is half of s
        // plus noise unrelated to it, the quotient comes out near 0.5. It is needed because each
        // recording is scaled to a peak level of its own.
        double sy = 0, ss = 0;
        for (size_t n = 0; n < y.size(); ++n)
            sy += s[n] * y[n], ss += s[n] * s[n];
        std::vector<double> noise(y.size());
        for (size_t n = 0; n < y.size(); ++n) {
            // The sample is scaled before it is subtracted, and s keeps the scaled values, because
            // the speech power in the ratio below must be that of the copy actually contained in
            // y.
            s[n] *= sy / ss;
            noise[n] = y[n] - s[n];
        }
        EXPECT_NEAR(10 * std::log10(ActiveSpeechPower(s) / MeanPower(noise)), std::stod(e.snr), 0.5)
            << e.name;
        ++checked;
    }
    EXPECT_GE(checked, 50);
}

// Clean utterances are espeak-ng's speech for their text and list.txt settings between
// silences: its length, energy envelope and samples.
TEST(VrdataSet, CleanUtterancesAreWhatEspeakSays) {
    for (const char* folder : kFolders) {
        const std::string dir = kSet + "/audio/" + folder + "/";
        int checked = 0;
        for (const ListEntry& e : ReadList(dir)) {
            // The counter stands behind the ||, so it advances only for clean entries. The first
            // three clean utterances of each folder are compared; running the synthesiser for more
            // would only take longer.
            if (e.noise != "none" || checked++ >= 3)
                continue;
            const std::string work = ScratchPath(std::string("espeak-") + folder + e.name);
            // A folder that already exists makes mkdir fail and ends the test, so a recording left
            // by an earlier run cannot be mistaken for a fresh one.
            ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
            WriteBytes(work + "/script.txt", e.text + "\n");
            ASSERT_EQ(RunProgram({VOICE_RECORD_PATH, "--voice", e.voice, "--pitch", std::to_string(e.pitch),
                                  "--rate", std::to_string(e.rate), work + "/script.txt", work}),
                      0);
            const std::vector<int16_t> said = Samples(work + "/000.raw"), x = Samples(dir + e.name + ".raw");
            // The padding is what the utterance has beyond the synthesised speech. 4800 to 11200
            // samples are 2400 to 5600 on each side, or 0.15 to 0.35 seconds, which are also the
            // limits of the search below.
            const long length = static_cast<long>(said.size()), pad = static_cast<long>(x.size()) - length;
            EXPECT_TRUE(pad >= 4800 && pad <= 11200) << folder << " " << e.name << " " << pad;
            // The speech's place: where it matches best after the silence before it.
            long offset = 2400;
            for (long shift = 2400; shift <= 5600 && shift + length <= static_cast<long>(x.size());
                 shift += 4)
                if (Overlap(said, x, shift) > Overlap(said, x, offset))
                    offset = shift;
            // The bound is read anew on each turn, so it moves along when a better offset is
            // found. From a coarse 2404 with the true place at 2406, the loop passes 2405 and
            // 2406, each the new best, and then looks on as far as 2409.
            for (long shift = offset - 3; shift <= offset + 3; ++shift)
                if (Overlap(said, x, shift) > Overlap(said, x, offset))
                    offset = shift;
            // Each line is spoken in a run of its own: the samples are espeak-ng's, scaled.
            int peak = 0;
            for (int16_t v : said)
                peak = std::max(peak, std::abs(static_cast<int>(v)));
            // The level is the peak in dB below full scale, so -20 dB puts the loudest sample near
            // 3277. Dividing by the peak of the raw speech gives the factor between the two
            // recordings.
            const double gain = 32767.0 * std::pow(10.0, e.level / 20) / peak;
            long worst = 0;
            for (long n = 0; n < length; ++n)
                worst = std::max(worst, std::lround(std::fabs(x[offset + n] - said[n] * gain)));
            // A difference of one step is what rounding the scaled samples may leave. Anything
            // larger means other speech, another gain or a wrong offset.
            EXPECT_LE(worst, 1) << folder << " " << e.name;
            EXPECT_GE(Correlation(Envelope(said, 0, length / 160), Envelope(x, offset, length / 160)), 0.99)
                << folder << " " << e.name;
            // The silence must be exact zeros, not merely quiet. A frame of 160 samples next to
            // the speech is left out on either side.
            EXPECT_EQ(Power(x, 0, offset - 160), 0.0) << folder << " " << e.name;
            EXPECT_EQ(Power(x, offset + length + 160, static_cast<long>(x.size())), 0.0)
                << folder << " " << e.name;
            // rmdir removes only an empty folder, so the script and the recorder's two output
            // files have to go first.
            std::remove((work + "/000.raw").c_str());
            std::remove((work + "/000.phn").c_str());
            std::remove((work + "/script.txt").c_str());
            rmdir(work.c_str());
        }
    }
}

TEST(VrdataSet, FrontEndConfigurationGivesTheRecognisersFrames) {
    // The whole text is compared, so a new option, another order or another way of writing a
    // number fails here even if the frames would stay the same.
    EXPECT_EQ(ReadBytes(kSet + "/cfg/fe.cfg"),
              "WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\nNUMCHANS = 26\n"
              "CEPLIFTER = 22\nPREEMCOEF = 0.97\nUSEHAMMING = T\nNUMCEPS = 12\nLOFREQ = -1\nHIFREQ = -1\n");
    const std::string audio = kSet + "/audio/test/0000.raw", features = ScratchPath("0000.htk");
    ASSERT_EQ(RunProgram({VRTOOL_PATH, "feat", "--config", kSet + "/cfg/fe.cfg", audio, features}), 0);
    const std::string htk = ReadBytes(features);
    ASSERT_GE(htk.size(), 12u);
    // HTK files store their header with the high byte first whatever the machine, so the value is
    // built byte by byte: 00 9C gives 0 * 256 + 156 = 156. The cast to an unsigned byte keeps
    // values from 80 upwards from being extended with their sign.
    const auto word = [&](int at, int bytes) {
        long v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | static_cast<uint8_t>(htk[at + i]);
        return v;
    };
    // A 400-sample window every 160 samples; 39 values a frame.
    const long samples = static_cast<long>(Samples(audio).size());
    // A further frame needs one sample beyond its window: 560 samples still give one frame, 561
    // give two, and one second of 16000 samples gives 1 + 15599 / 160 = 98.
    EXPECT_EQ(word(0, 4), 1 + (samples - 401) / 160);
    // The frame period in HTK's unit of 100 nanoseconds: 100000 of them are 10 ms, the TARGETRATE
    // of the configuration.
    EXPECT_EQ(word(4, 4), 100000);
    // Bytes in a frame: 39 values of 4 bytes each.
    EXPECT_EQ(word(8, 2), 156);
    // The parameter kind is 6 for MFCC with a bit for each qualifier: 0x100 for _D, 0x200 for _A
    // and 0x2000 for _0, which together make 0x2306. It has to agree with TARGETKIND.
    EXPECT_EQ(word(10, 2), 0x2306);
    std::remove(features.c_str());
}

TEST(VrdataCommand, OneSeedGivesTheSameCorpusAndAnotherOtherUtterancesOfTheSameSpeakers) {
    // Two corpora are built beside the set: one with the set's own seed, which must match it byte
    // for byte, and one with another seed, which must differ in its choices but not in its
    // make-up.
    const std::string again = ScratchPath("seed1"), other = ScratchPath("seed2");
    int status = -1;
    RunWithErrors({VRDATA_PATH, "corpus", again, "--seed", "1"}, status);
    ASSERT_EQ(status, 0);
    RunWithErrors({VRDATA_PATH, "corpus", other, "--seed", "2"}, status);
    ASSERT_EQ(status, 0);
    // The corpus command stops before the engine's configuration is written, so the comparison
    // covers the audio folders, the vocabulary and the phrases, but not cfg.
    EXPECT_FALSE(Exists(again + "/cfg"));
    EXPECT_EQ(ReadBytes(again + "/vocab.txt"), ReadBytes(kSet + "/vocab.txt"));
    EXPECT_EQ(ReadBytes(again + "/phrases.txt"), ReadBytes(kSet + "/phrases.txt"));
    for (const char* folder : kFolders) {
        const std::string sub = std::string("/audio/") + folder + "/";
        const std::vector<ListEntry> list = ReadList(kSet + sub), otherList = ReadList(other + sub);
        EXPECT_EQ(ReadBytes(again + sub + "list.txt"), ReadBytes(kSet + sub + "list.txt"));
        for (const ListEntry& e : list)
            for (const char* kind : {".raw", ".txt", ".lab"})
                EXPECT_TRUE(ReadBytes(again + sub + e.name + kind) == ReadBytes(kSet + sub + e.name + kind))
                    << folder << " " << e.name << kind;
        // Multisets compare how often each voice speaks and ignore the order, which the seed may
        // change.
        std::multiset<std::string> voices, otherVoices;
        int sameText = 0, sameSetting = 0;
        for (size_t i = 0; i < list.size() && i < otherList.size(); ++i) {
            voices.insert(list[i].voice);
            otherVoices.insert(otherList[i].voice);
            sameText += list[i].text == otherList[i].text;
            sameSetting += list[i].pitch == otherList[i].pitch && list[i].rate == otherList[i].rate;
        }
        EXPECT_EQ(list.size(), otherList.size());
        EXPECT_EQ(voices, otherVoices) << folder;
        // Pitch and rate may coincide by chance for some entries, so fewer than a quarter is
        // required and not none. For a list of 90 the integer division makes that at most 21.
        EXPECT_LT(sameSetting, static_cast<int>(list.size()) / 4) << folder;
        // The test folder is exempt: its texts may be the same under both seeds, while the other
        // folders must differ in at least one place.
        if (std::string(folder) != "test") {
            EXPECT_LT(sameText, static_cast<int>(list.size())) << folder;
        }
    }
    // The band-limited training copies too: the same choice, cut-offs and samples.
    const std::string band = "/audio/train_band/";
    EXPECT_EQ(ReadBytes(again + band + "list.txt"), ReadBytes(kSet + band + "list.txt"));
    // Checked as well so that the comparison above means something: it would also succeed if the
    // band list took no notice of the seed.
    EXPECT_NE(ReadBytes(other + band + "list.txt"), ReadBytes(kSet + band + "list.txt"));
    std::istringstream copies(ReadBytes(kSet + band + "list.txt"));
    for (std::string line; std::getline(copies, line);) {
        const std::string name = line.substr(0, line.find('\t'));
        EXPECT_TRUE(ReadBytes(again + band + name + ".raw") == ReadBytes(kSet + band + name + ".raw"))
            << name;
    }
    RunProgram({"rm", "-rf", again, other});
}

TEST(VrdataCommand, BadInputIsRefusedWithAMessageAndNothingWritten) {
    const std::string data = ScratchPath("data");
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    // The valid table and word list from the source folder. Most rows with a broken file pair it
    // with a good one of the other kind, so that the complaint can only concern the broken file.
    const std::string table = ReadBytes(std::string(VRDATA_SOURCE_DIR) + "/espeak_phones.txt");
    const std::string words = ReadBytes(std::string(VRDATA_SOURCE_DIR) + "/vocabulary.txt");
    WriteBytes(ScratchPath("plain"), "a file\n");
    // One run of the command and what it must answer. Empty file texts leave the data folder as it
    // is, so a row that names that folder has to supply both files, or it would read those of the
    // row before.
    struct Case {
        std::string what;
        std::string vocabulary, phones;  // written into the data folder when not empty
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const std::string out = ScratchPath("out");
    // Status 2 stands for a command line that is not understood, 1 for a good command line whose
    // data or output folder is refused. Each message is a fragment that must occur somewhere in
    // the output.
    const Case cases[] = {
        {"no command", "", "", {}, 2, "usage"},
        {"unknown command", "", "", {"speak", out}, 2, "unknown command"},
        {"seed not a number", "", "", {"corpus", out, "--seed", "one"}, 2, "usage"},
        {"negative seed", "", "", {"corpus", out, "--seed", "-1"}, 2, "usage"},
        {"option without value", "", "", {"corpus", out, "--seed"}, 2, "usage"},
        {"unknown option", "", "", {"set", out, "--size", "9"}, 2, "usage"},
        {"no data files", "", "", {"corpus", out, "--data", ScratchPath("none")}, 1, "cannot read"},
        {"phone outside the alphabet",
         "청소\tc v Q s o\n가\tg z\n",
         table,
         {"corpus", out, "--data", data},
         1,
         "line 2"},
        {"word without phones", "청소\n", table, {"corpus", out, "--data", data}, 1, "line 1"},
        {"word given twice", "가\tg a\n가\tg a\n", table, {"corpus", out, "--data", data}, 1, "twice"},
        {"command word missing", "가\tg a\n", table, {"corpus", out, "--data", data}, 1, "command word"},
        {"table letter outside",
         words,
         "a a\nq z\n",
         {"corpus", out, "--data", data},
         1,
         "outside the alphabet"},
        {"table line cut", words, "a\n", {"corpus", out, "--data", data}, 1, "bad line"},
        {"output under a file",
         "",
         "",
         {"corpus", ScratchPath("plain") + "/out"},
         1,
         "cannot make the folder"},
    };
    for (const Case& c : cases) {
        if (!c.vocabulary.empty())
            WriteBytes(data + "/vocabulary.txt", c.vocabulary);
        if (!c.phones.empty())
            WriteBytes(data + "/espeak_phones.txt", c.phones);
        std::vector<std::string> arguments = {VRDATA_PATH};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        int status = -1;
        const std::string errors = RunWithErrors(arguments, status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        // Exactly one line, so neither a second message nor progress output from work already
        // begun may appear with the refusal.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.what << ": " << errors;
        // The output folder must not exist even when the mistake sits in a data file, so the input
        // has to be checked before anything is created. As the rows share this path, a folder left
        // by one would also fail those after it.
        EXPECT_FALSE(Exists(out)) << c.what;
    }
    RunProgram({"rm", "-rf", data, ScratchPath("plain")});
}

}  // namespace

namespace {

// Where the speech detector put one utterance, from `vrtool sd`, against where its speech is.
struct Detected {
    int start, stop;              // frames kept, as the report gives them
    int firstSpeech, lastSpeech;  // the speech found: its first frame and the frame after it
    // The true start and end of the speech, converted from samples to frames so that they compare
    // directly with the detector's figures.
    int onset, offset;
};

// The detector's start and stop extra times from the data set's options, in frames.
std::pair<int, int> ExtraFrames() {
    // Margins of 0.2 seconds before the speech and 0.5 after it, at 100 frames a second. They hold
    // where the options file names neither key.
    std::pair<int, int> extra{20, 50};
    std::istringstream options(ReadBytes(kSet + "/cfg/sd.cfg"));
    std::string key, equals;
    double seconds;
    while (options >> key >> equals >> seconds) {
        if (key == "LABEL_SOSEXTRATIME")
            extra.first = static_cast<int>(seconds * 100 + 0.01);
        if (key == "LABEL_EOSEXTRATIME")
            extra.second = static_cast<int>(seconds * 100 + 0.01);
    }
    return extra;
}

// The detector may keep its extra margin outside the speech but hardly cut into it, with five
// frames of slack throughout. For speech from frame 100 to 200 and margins of 20 and 50, the start
// may lie from 75 to 105 and the stop from 195 to 255.
bool WithinTolerance(const Detected& d) {
    const std::pair<int, int> extra = ExtraFrames();
    return d.start >= d.onset - extra.first - 5 && d.start <= d.onset + 5 && d.stop >= d.offset - 5 &&
           d.stop <= d.offset + extra.second + 5;
}

// The 4 added to the name's length skips ":: [", and atoi then reads the number up to the first
// character that is no digit. A missing field gives -1, so a report without it shows up as a large
// error and not as a crash.
int ReportField(const std::string& report, const std::string& name) {
    const size_t at = report.find(name + ":: [");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + name.size() + 4);
}

// Runs the data set's detector over the files; onsets and offsets in samples.
std::vector<Detected> Detect(const std::vector<std::string>& files,
                             const std::vector<std::pair<long, long>>& speech) {
    // One run of the tool serves the whole list, so speech[i] must belong to files[i]: the reports
    // are matched to the files by their order.
    std::vector<std::string> arguments = {VRTOOL_PATH, "sd", "--config", kSet + "/cfg/engine.cfg"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    int status = -1;
    const std::string output = ProgramOutput(arguments, status);
    EXPECT_EQ(status, 0);
    std::vector<Detected> detected;
    size_t at = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // A report lies between its file's name and the next one's. Each search goes on from where
        // the last report ended, so a path that occurred earlier in the output is not found again;
        // the last report runs to the end.
        const size_t begin = output.find(files[i] + "\n", at);
        const size_t end = i + 1 < files.size() ? output.find(files[i + 1] + "\n", begin) : output.size();
        // Without its heading a report cannot be cut out, nor can those after it be placed. The
        // failure is recorded and the detections so far are returned, which keeps the caller from
        // comparing shifted pairs.
        if (begin == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "no report for " << files[i];
            return detected;
        }
        const std::string report = output.substr(begin, end - begin);
        // The braces fill the struct in the order of its members, so the calls must stay in that
        // order. The true positions are rounded to the nearest frame: sample 2440 becomes 15.25
        // and so frame 15.
        detected.push_back({ReportField(report, "startAfterFrames"), ReportField(report, "stopAfterFrames"),
                            ReportField(report, "firstSpeechTransitionFrames"),
                            ReportField(report, "lastSpeechTransitionFrames"),
                            static_cast<int>(std::lround(speech[i].first / 160.0)),
                            static_cast<int>(std::lround(speech[i].second / 160.0))});
        at = end;
    }
    return detected;
}

// The share within tolerance, printed under `what` with the mean and largest errors of the
// speech found against the speech there is.
double Share(const std::string& what, const std::vector<Detected>& detected) {
    int within = 0, worstStart = 0, worstStop = 0;
    double startSum = 0, stopSum = 0;
    for (const Detected& d : detected) {
        // The count and the printed errors rest on different fields: the tolerance on the frames
        // kept, with their margins, and the means on the speech found, without them. One can
        // change while the other stays.
        within += WithinTolerance(d) ? 1 : 0;
        startSum += std::abs(d.firstSpeech - d.onset);
        stopSum += std::abs(d.lastSpeech - d.offset);
        worstStart = std::max(worstStart, std::abs(d.firstSpeech - d.onset));
        worstStop = std::max(worstStop, std::abs(d.lastSpeech - d.offset));
    }
    // At least 1, so that an empty list gives a share of 0 and fails the caller's threshold, where
    // 0 / 0 would have printed NaN.
    const double n = static_cast<double>(std::max<size_t>(detected.size(), 1));
    std::printf(
        "speech detector, %s: %d of %zu within tolerance (%.1f %%); onset error mean %.1f largest %d, "
        "offset error mean %.1f largest %d frames\n",
        what.c_str(), within, detected.size(), 100.0 * within / n, startSum / n, worstStart, stopSum / n,
        worstStop);
    return within / n;
}

}  // namespace

TEST(VrdataSet, DetectorSettingsAreWrittenForTheEngine) {
    EXPECT_EQ(ReadBytes(kSet + "/cfg/sd.cfg"),
              "# Speech detector options; the others keep their defaults.\nLABEL_MINSPEECH = 0.3\n"
              "LABEL_MAXPAUSE = 0.5\nTRACK_SWITCHOFFSET = 2\nSLICE_OFFSET1 = 3\nSLICE_OFFSET2 = 5\n");
    // In the engine's configuration only the presence of each line is checked, not its place or
    // section, so other sections may be added without touching this test.
    const std::string engine = ReadBytes(kSet + "/cfg/engine.cfg");
    for (const char* line :
         {"[acanal]\n", "acanal_file = $(NROOT)/cfg/fe.cfg\n", "sample_rate = 16000\n", "[detector]\n",
          "sdconf_file = $(NROOT)/cfg/sd.cfg\n", "sdparam = 12\n", "active = true\n", "oneshot = false\n",
          "confstring = false\n", "advancedvad = false\n"})
        EXPECT_NE(engine.find(line), std::string::npos) << line;
}

// The held-out speakers' speech: the alignment's first and last phone give onset and offset.
TEST(VrdataSet, DetectorFindsHeldOutSpeechWithinAFewFramesOfItsAlignment) {
    const std::string dir = kSet + "/audio/test/";
    std::map<std::string, std::vector<std::string>> files;
    std::map<std::string, std::vector<std::pair<long, long>>> speech;
    for (const ListEntry& e : ReadList(dir)) {
        const std::vector<Segment> labels = ReadLabels(dir + e.name + ".lab");
        // -1 marks that no phone has been met yet. The first phone sets the onset once, while the
        // offset moves on with each phone, so pauses between words stay inside the speech.
        long first = -1, last = -1;
        for (const Segment& s : labels)
            if (s.phone != "sil") {
                first = first < 0 ? s.start : first;
                last = s.end;
            }
        // Each file is filed twice, under its noise alone and under noise with ratio. "room"
        // therefore pools the three ratios, while "room at 20 dB" is the loudest of them by
        // itself.
        for (const std::string& kind : {e.noise, e.noise + " at " + e.snr + " dB"}) {
            files[kind].push_back(dir + e.name + ".raw");
            speech[kind].push_back({first, last});
        }
    }
    for (const char* kind : {"none", "room", "room at 20 dB"}) {
        ASSERT_GE(files[kind].size(), 20u) << kind;
        EXPECT_GE(Share(kind, Detect(files[kind], speech[kind])), 0.95) << kind;
    }
    // Printed for information only: the share is not compared with any threshold, although the
    // detector must still run and report on each file.
    Share("cleaning noise at 10 dB", Detect(files["cleaning at 10 dB"], speech["cleaning at 10 dB"]));
}

// Speech the data set never holds: espeak-ng voices outside both speaker lists, alone and in a
// hum with rumble made here, as bare files whose speech is where the recording is loud; the
// detector finds it, the command grammar recognises the commands and the free loop the held-out
// sentences' words.
TEST(VrdataSet, UnseenVoicesInUnseenNoiseAreDetectedAndRecognised) {
    const std::string work = ScratchPath("unseen");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    std::vector<std::string> lines;
    // The phrases are joined with single blanks into the lines to be spoken. They are UTF-8 here;
    // the EUC-KR forms needed to compare with the decoder's answers are made further down.
    for (const std::vector<std::string>& phrase : CommandPhrases()) {
        std::string text;
        for (const std::string& word : phrase)
            text += (text.empty() ? "" : " ") + word;
        lines.push_back(text);
    }
    std::vector<std::string> files;
    std::vector<std::pair<long, long>> speech;
    SayInUnseenVoices(lines, work, "command", &files, &speech);
    // An ASSERT inside the helper leaves only the helper. Without this check the test would go on
    // with lists that are half filled.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(Share("voices and noise never seen", Detect(files, speech)), 0.95);
    // The same bare files through the command grammar: each recording's phrase, blanks removed.
    const std::vector<std::string> commands =
        DecodeFiles(VRTOOL_PATH, kSet + "/cfg/engine.cfg", "grammar_commands", files);
    // Two tallies, index 0 for the clean recordings and 1 for those in the hum, so that good
    // results on clean speech cannot hide bad ones in noise.
    Tally heard[2];
    std::vector<std::string> phrases;
    for (const std::string& line : lines) {
        std::string phrase, error;
        ASSERT_TRUE(ToEucKr(line, &phrase, &error)) << error;
        phrases.push_back(phrase);
    }
    // The recordings alternate between clean and hum, and each pair shares one phrase; after the
    // last phrase the next voice starts over. File 21 of nine phrases is in the hum, belongs to
    // pair 10 and so to phrase 10 % 9 = 1.
    for (size_t at = 0; at < files.size(); ++at)
        heard[at % 2].add(phrases[(at / 2) % phrases.size()], commands[at]);
    std::printf("commands of voices never seen: %.1f %% right clean (%u), %.1f %% in the hum (%u)\n",
                heard[0].accuracy(), heard[0].utterances, heard[1].accuracy(), heard[1].utterances);
    EXPECT_GE(heard[0].accuracy(), 97.0);
    EXPECT_GE(heard[1].accuracy(), 90.0);
    // The held-out sentences (audio/test, clean, not a command), said by the same voices, through
    // the free loop: the word error rate stays at 20 % or below, clean and in the hum.
    std::vector<std::string> texts, references;
    const std::string test = kSet + "/audio/test/";
    for (const ListEntry& e : ReadList(test)) {
        // The reference stays in the transcript's EUC-KR, the form in which the decoder answers,
        // and loses its line end so that it does not count as part of the last word.
        std::string reference = ReadBytes(test + e.name + ".txt");
        while (!reference.empty() && (reference.back() == '\n' || reference.back() == '\r'))
            reference.pop_back();
        std::string joined = reference;
        joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
        bool command = false;
        // Commands are recognised with blanks removed on both sides, so a transcript that spaces a
        // command differently is still left out. The phrase is a copy because erase changes it.
        for (std::string phrase : phrases) {
            phrase.erase(std::remove(phrase.begin(), phrase.end(), ' '), phrase.end());
            command = command || phrase == joined;
        }
        // Several speakers may say the same sentence, and one copy of each is enough, since it is
        // spoken anew below. Both vectors grow together, so an index means the same sentence in
        // either: texts for the synthesiser, references for the comparison.
        if (e.noise == "none" && !command &&
            std::find(references.begin(), references.end(), reference) == references.end()) {
            texts.push_back(e.text);
            references.push_back(reference);
        }
    }
    ASSERT_GE(texts.size(), 5u);
    std::vector<std::string> sentences;
    std::vector<std::pair<long, long>> sentenceSpeech;
    SayInUnseenVoices(texts, work, "sentence", &sentences, &sentenceSpeech);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> words =
        DecodeFiles(VRTOOL_PATH, kSet + "/cfg/engine.cfg", "grammar_words", sentences);
    Tally loop[2];
    // The same pairing as for the commands, now over the sentences. It relies on the recordings
    // being made in the order of texts, which is also the order of references.
    for (size_t at = 0; at < sentences.size(); ++at)
        loop[at % 2].add(references[(at / 2) % references.size()], words[at]);
    std::printf(
        "free-loop sentences of voices never seen: word error rate %.1f %% clean (%u words), %.1f %% in "
        "the hum (%u words)\n",
        loop[0].wer(), loop[0].words, loop[1].wer(), loop[1].words);
    EXPECT_LE(loop[0].wer(), 20.0);
    EXPECT_LE(loop[1].wer(), 20.0);
    // The same bare files through the configured decoders, with the prepass and reversed pass on
    // and off: the commands right on 97 % clean and 90 % in the hum, the free loop's word error
    // rate at 10 % at most.
    const std::string engine = kSet + "/cfg/engine.cfg";
    // The override is given with each run, so the set's own configuration file stays untouched and
    // both settings are held to the same limits.
    for (const char* prepass : {"prepass=false", "prepass=true"}) {
        const std::vector<std::string> configured =
            DecodeSectionFiles(VRTOOL_PATH, engine, "decode_commands", {prepass}, files);
        const std::vector<std::string> configuredWords =
            DecodeSectionFiles(VRTOOL_PATH, engine, "decode_words", {prepass}, sentences);
        Tally said[2], loopSaid[2];
        for (size_t at = 0; at < files.size(); ++at)
            said[at % 2].add(phrases[(at / 2) % phrases.size()], configured[at]);
        for (size_t at = 0; at < sentences.size(); ++at)
            loopSaid[at % 2].add(references[(at / 2) % references.size()], configuredWords[at]);
        std::printf(
            "configured decoders, %s, voices never seen: commands %.1f %% right clean, %.1f %% in the hum; "
            "free-loop word error rate %.1f %% clean, %.1f %% in the hum\n",
            prepass, said[0].accuracy(), said[1].accuracy(), loopSaid[0].wer(), loopSaid[1].wer());
        EXPECT_GE(said[0].accuracy(), 97.0) << prepass;
        EXPECT_GE(said[1].accuracy(), 90.0) << prepass;
        // Half the word error rate allowed to the plain free-loop grammar above, on the same
        // recordings. The limits for the commands are the same in both places.
        EXPECT_LE(loopSaid[0].wer(), 10.0) << prepass;
        EXPECT_LE(loopSaid[1].wer(), 10.0) << prepass;
    }
    // The recordings go first, since rmdir needs an empty folder. A fatal failure earlier in the
    // test leaves them in the scratch folder.
    for (const std::vector<std::string>* list : {&files, &sentences})
        for (const std::string& name : *list)
            std::remove(name.c_str());
    rmdir(work.c_str());
}

namespace {

// The word records that `vrtool g2p` prints for the texts, one "word TAB phones" a line.
std::vector<std::pair<std::string, std::string>> G2pRecords(const std::string& language,
                                                            const std::vector<std::string>& texts) {
    // The set's root holds the pronunciation models, so this tests the files as they are
    // delivered. The texts go in as arguments, already in the encoding that the language expects:
    // EUC-KR for Korean.
    std::vector<std::string> arguments = {VRTOOL_PATH, "g2p", language, "--root", kSet};
    arguments.insert(arguments.end(), texts.begin(), texts.end());
    int status = -1;
    std::istringstream lines(ProgramOutput(arguments, status));
    EXPECT_EQ(0, status) << texts.front();
    std::vector<std::pair<std::string, std::string>> records;
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        EXPECT_NE(std::string::npos, tab) << line;
        // A line without a tab is reported and left out. The list is then shorter, which the
        // callers that check the number of records notice too.
        if (tab != std::string::npos)
            records.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return records;
}

std::vector<std::string> WordsOf(const std::vector<std::pair<std::string, std::string>>& records) {
    std::vector<std::string> words;
    for (const auto& record : records)
        words.push_back(record.first);
    return words;
}

}  // namespace

TEST(VrdataSet, VocabularyPronunciationsAreTheKoreanConvertersOutput) {
    CVocabulary vocabulary;
    std::string error;
    ASSERT_TRUE(vocabulary.read(std::string(VRDATA_SOURCE_DIR) + "/vocabulary.txt", &error)) << error;
    std::vector<std::string> texts;
    // The whole vocabulary is converted first and passed in one run of the tool, which is much
    // faster than a run for each word and gives the records in the vocabulary's order.
    for (const VocabularyWord& entry : vocabulary.words()) {
        std::string euc;
        ASSERT_TRUE(ConvertText("EUC-KR", "UTF-8", entry.word, &euc)) << entry.word;
        texts.push_back(euc);
    }
    const auto records = G2pRecords("KR", texts);
    // Fatal because words and records are paired by index below. A word that the converter splits
    // in two would shift the pairs after it, and this stops the test before that.
    ASSERT_EQ(vocabulary.words().size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(texts[i], records[i].first);
        // The stored phones must equal the converter's text character for character, blanks
        // included. A pronunciation edited by hand in vocabulary.txt therefore fails here.
        EXPECT_EQ(vocabulary.words()[i].phones, records[i].second) << vocabulary.words()[i].word;
    }
}

TEST(VrdataSet, EnglishModelFolderServesTheConvertersWords) {
    // A text and the words it must be read as. A single token can give several: "3.5" becomes
    // three words, and in the last row the full stop after "Dr" is spoken as DOT while "&" becomes
    // AND.
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } const cases[] = {
        {"3.5", {"THREE", "POINT", "FIVE"}},
        {"Mr", {"MISTER"}},
        {"mrs", {"MISSES"}},
        {"NBC", {"N", "B", "C"}},
        {"Dr. Smith & 2 BBC", {"DOCTOR", "DOT", "SMITH", "AND", "TWO", "B", "B", "C"}},
    };
    for (const Case& c : cases) {
        const auto records = G2pRecords("EN", {c.text});
        EXPECT_EQ(c.words, WordsOf(records)) << c.text;
        for (const auto& record : records)
            EXPECT_NE("", record.second) << c.text << ": " << record.first;
    }
    const auto seventeen = G2pRecords(
        "EN", {"clean stop start home charge pause come here go turn left right robot spot mode dock room"});
    // Seventeen words go in and fifteen records are expected, so for a long text the number of
    // records must not be taken for the number of words.
    EXPECT_EQ(15u, seventeen.size());
    // Known only to the main family's second part; known to no lexicon; two parts of speech.
    const auto records = G2pRecords("EN", {"kitchen vacuum read hello"});
    // The records are picked by their place in the text, so the count has to be right before they
    // are indexed.
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ("k< ih1 ch< ah0 n>", records[0].second);
    EXPECT_NE("", records[1].second);
    // A bar separates alternative pronunciations. "vacuum" may have any single one, while "read"
    // and "hello" below must list both of theirs in this order.
    EXPECT_EQ(std::string::npos, records[1].second.find('|')) << records[1].second;
    EXPECT_EQ("r> iy1 d> | r> eh1 d>", records[2].second);
    EXPECT_EQ("hh> ah0 l< ow1 | hh> eh0 l< ow1", records[3].second);
}

TEST(VrdataSet, EnglishModelFolderIsWrittenTheSameEachTime) {
    const std::string again = ScratchPath("g2p_again");
    ASSERT_EQ(0, mkdir(again.c_str(), 0755));
    std::string error;
    // The writer is called directly, not through the command, and its files are compared byte for
    // byte with those of the set. Anything that varies from run to run, such as a time or the
    // order of a hash table, would show up here.
    ASSERT_TRUE(WriteEnglishG2p(again, &error)) << error;
    for (const char* name : EN_LEXICON_FILE)
        EXPECT_EQ(ReadBytes(kSet + "/g2p/EN/" + name), ReadBytes(again + "/" + name)) << name;
    for (const char* name : EN_MODEL_FILE)
        EXPECT_EQ(ReadBytes(kSet + "/g2p/EN/" + name), ReadBytes(again + "/" + name)) << name;
    RunProgram({"rm", "-rf", again});
}

namespace {

// `vrtool recnet` over a grammar section of the set's engine configuration.
std::string Recnet(const std::vector<std::string>& extra, int& status) {
    // The caller's options follow the configuration, so a test can name a section and then replace
    // its grammar. The status belongs to the latest run only and has to be looked at before the
    // next call overwrites it.
    std::vector<std::string> arguments{VRTOOL_PATH, "recnet", "--config", kSet + "/cfg/engine.cfg"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return ProgramOutput(arguments, status);
}

// A line end at the close of the text adds no empty line, but empty lines within it are kept, so
// the tests can skip the tool's heading by a fixed number of lines.
std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(VrdataSet, TheCommandGrammarAcceptsExactlyTheNinePhrases) {
    // The word count stands first in each pair, so sorting puts shorter phrases ahead and orders
    // equal ones by their EUC-KR bytes. The tool's list is compared in that order, and the count
    // is used again below for the number of pauses.
    std::vector<std::pair<size_t, std::string>> phrases;
    for (const auto& phrase : CommandPhrases()) {
        std::string text, error;
        for (const std::string& word : phrase) {
            std::string euckr;
            ASSERT_TRUE(ToEucKr(word, &euckr, &error)) << error;
            text += (text.empty() ? "" : " ") + euckr;
        }
        phrases.push_back({phrase.size(), text});
    }
    ASSERT_EQ(phrases.size(), 9u);
    // The fewest words first, then in byte order.
    std::sort(phrases.begin(), phrases.end());
    // The "--" line closes the tool's heading and comes just before the phrases. Here it is part
    // of the comparison, which therefore starts after two lines; where it is skipped the offset is
    // three.
    std::vector<std::string> expected{"--"};
    for (const auto& phrase : phrases)
        expected.push_back(phrase.second);
    int status = -1;
    // The section's grammar lets a pause in before, after and between the words: every phrase of
    // k words comes with each of the 2^(k+1) choices of pauses, and nothing else.
    const std::vector<std::string> lines =
        OutputLines(Recnet({"--grammar-section", "grammar_commands", "--words", "10000"}, status));
    ASSERT_EQ(status, 0);
    // Keeps begin() + 3 within the list when the tool has printed less than its heading.
    ASSERT_GE(lines.size(), 3u);
    std::map<std::string, size_t> variants;
    for (auto line = lines.begin() + 3; line != lines.end(); ++line) {
        std::istringstream words(*line);
        std::string phrase;
        for (std::string word; words >> word;)
            if (word != "sil")
                phrase += (phrase.empty() ? "" : " ") + word;
        // With the pauses dropped, the variants of a phrase fall together and are counted. The
        // limit of 10000 lines asked for must stay above the total, or the counts would come out
        // short.
        variants[phrase] += 1;
    }
    std::map<std::string, size_t> choices;
    // A phrase of two words has three places for a pause, before, between and after, and so 2^3 =
    // 8 variants. Comparing the whole maps also refuses a phrase that is not a command.
    for (const auto& phrase : phrases)
        choices[phrase.second] = size_t{1} << (phrase.first + 1);
    EXPECT_EQ(variants, choices);
    // The same phrases as a regular expression, and one phrase as a transcript.
    const std::string regex = ReadBytes(kSet + "/lex/commands.regex");
    const std::vector<std::string> fromRegex =
        OutputLines(Recnet({"--grammar-section", "grammar_commands", "--grammar",
                            regex.substr(0, regex.size() - 1), "--words", "100"},
                           status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::vector<std::string>(fromRegex.begin() + 2, fromRegex.end()), expected);
    const std::vector<std::string> transcript = OutputLines(
        Recnet({"--grammar-section", "grammar_commands", "--transcript", phrases[0].second, "--words", "1"},
               status));
    ASSERT_EQ(status, 0);
    // A transcript, by contrast, is given a pause at either end and none between its words.
    EXPECT_EQ(transcript.back(), "sil " + phrases[0].second + " sil");
}

TEST(VrdataSet, TheLoopsBuildAndTheirPrecompiledFormsAnswerTheSame) {
    // The loop's words are taken from the grammar file itself, by splitting at blanks and dropping
    // the operators, so the test follows the vocabulary without a list of its own.
    std::string loop = ReadBytes(kSet + "/lex/loop.regex");
    std::vector<std::string> words;
    std::istringstream tokens(loop);
    for (std::string token; tokens >> token;)
        if (token != "(" && token != ")" && token != "|" && token != "*")
            words.push_back(token);
    // The tool lists words of equal count in byte order, so the first three after sorting are
    // those it must print when asked for three.
    std::sort(words.begin(), words.end());
    const struct {
        const char* section;
        std::vector<std::string> first;
    } cases[] = {
        {"grammar_words", {words[0], words[1], words[2]}},
        {"grammar_phones", {"A", "B", "D"}},
    };
    for (const auto& c : cases) {
        const std::string pcg = ScratchPath(std::string(c.section) + ".pcg");
        int status = -1;
        const std::string built =
            Recnet({"--grammar-section", c.section, "--words", "3", "--pcg", pcg}, status);
        ASSERT_EQ(status, 0) << c.section;
        const std::vector<std::string> lines = OutputLines(built);
        // Three lines of heading and the three words asked for. It is fatal because the next line
        // skips the heading without looking.
        ASSERT_EQ(lines.size(), 6u) << built;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.first) << c.section;
        // The grammar just written is read back in place of the section's own, and the whole
        // output must be the same, heading included, not only the words.
        EXPECT_EQ(
            Recnet({"--grammar-section", c.section, "--grammar", "PCGFILE: " + pcg, "--words", "3"}, status),
            built);
        EXPECT_EQ(status, 0);
        std::remove(pcg.c_str());
    }
}

TEST(VrdataSet, ThePrecompiledGrammarsAreThoseOfTheSections) {
    for (const auto& grammar :
         {std::make_pair("grammar_commands", "commands.pcg"), std::make_pair("grammar_words", "words.pcg")}) {
        // Unlike the test before, this one reads the precompiled files delivered in the set's am
        // folder. Their output must match that of the section built afresh, so a change to a
        // grammar without compiling it again fails here.
        int status = -1;
        const std::string built = Recnet({"--grammar-section", grammar.first, "--words", "20"}, status);
        ASSERT_EQ(status, 0) << grammar.first;
        EXPECT_EQ(Recnet({"--grammar-section", grammar.first, "--grammar",
                          "PCGFILE: " + kSet + "/am/" + grammar.second, "--words", "20"},
                         status),
                  built);
        EXPECT_EQ(status, 0) << grammar.first;
    }
}
