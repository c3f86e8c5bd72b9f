// What the generated voice covers, by the front end's phone strings: the held-out sentences
// (never read by the script's choice) miss few diphones, the prompts and the tests' sentences
// none, and the common diphones have units at several pitch levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "diphone_coverage.h"
#include "diphone_selection.h"
#include "front_end_phones.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"

namespace {

std::vector<std::string> Texts(const std::string& path, int field = 1) {
    std::ifstream in(path);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t from = 0;
        for (int f = 1; f < field && from != std::string::npos; ++f)
            from = line.find('\t', from) == std::string::npos ? std::string::npos : line.find('\t', from) + 1;
        if (from == std::string::npos)
            continue;
        const std::string text = line.substr(from, line.find('\t', from) - from);
        if (text != "tone")
            texts.push_back(text);
    }
    return texts;
}

std::vector<PhoneString> Phones(const std::vector<std::string>& texts, int* unread) {
    std::vector<PhoneString> out;
    for (const std::string& text : texts) {
        std::vector<SentencePhones> sentences;
        std::string problem;
        if (!FrontEndPhones(text, &sentences, &problem))
            ++*unread;
        for (const SentencePhones& s : sentences)
            out.push_back(s.phones);
    }
    return out;
}

// Pitch level of a unit voiced on both sides: 0 below 130 Hz, 1 up to 160 Hz, 2 above; -1 for
// a unit with a voiceless half (its measured pitch there says little).
int PitchLevel(const Unit_Data& u) {
    if (u.cpit[0] == 0 || u.cpit[1] == 0)
        return -1;
    const int n = 2;
    const int sum = ((u.cpit[0] * 5960) >> 13) + ((u.cpit[1] * 5960) >> 13);  // half periods in samples
    const double hz = 8000.0 * n / sum;
    return hz < 130 ? 0 : (hz <= 160 ? 1 : 2);
}

class GeneratedVoiceCoverage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::snprintf(ttspath, sizeof ttspath, "%s/", DICT_DIR);
        ASSERT_EQ(loadTTS(), 1);
        ASSERT_EQ(TtsOpenDataSet(VOICE_DB_DIR "/"), 0) << TtsDataSetError();
    }
    static void TearDownTestSuite() {
        TtsCloseDataSet();
        CloseDict();
    }
};

}  // namespace

TEST_F(GeneratedVoiceCoverage, HeldOutSentencesMissAtMostHalfAPercentOfTheirDiphones) {
    int unread = 0;
    const std::vector<std::string> texts = Texts(HELDOUT_SENTENCES);
    ASSERT_EQ(texts.size(), 200u);
    const std::vector<PhoneString> phones = Phones(texts, &unread);
    EXPECT_EQ(unread, 0);
    Coverage total;
    int whole = 0;
    std::map<std::string, int> missing;
    for (const PhoneString& p : phones) {
        const int before = total.missing;
        std::vector<std::string> names;
        CountMissingDiphones(p, &total, &names);
        whole += total.missing == before;
        for (const std::string& name : names)
            ++missing[name];
    }
    ASSERT_GT(total.diphones, 5000);
    const double share = 100.0 * total.missing / total.diphones;
    std::printf("voice coverage: held-out %d of %d diphones missing (%.2f %%), %d of %zu sentences whole\n",
                total.missing, total.diphones, share, whole, phones.size());
    for (const auto& [name, count] : missing)
        std::printf("  missing %s x%d\n", name.c_str(), count);
    EXPECT_LE(share, 0.5);

    // Sentences of another kind, written for the codec's training and tests: shown, not held to.
    std::vector<std::string> other;
    for (const char* name : {"training_sentences.txt", "dev_sentences.txt", "test_sentences.txt"})
        for (const std::string& text : Texts(std::string(AMR_SENTENCES_DIR "/") + name))
            other.push_back(text);
    Coverage codec;
    for (const PhoneString& p : Phones(other, &unread))
        CountMissingDiphones(p, &codec, nullptr);
    std::printf("voice coverage: the codec's %zu sentences: %d of %d diphones missing (%.2f %%)\n",
                other.size(), codec.missing, codec.diphones,
                100.0 * codec.missing / (codec.diphones + (codec.diphones == 0)));
}

TEST_F(GeneratedVoiceCoverage, PromptsAndTestSentencesMissNoDiphone) {
    int unread = 0;
    std::vector<std::string> texts = Texts(VOICE_SOURCE_DIR "/prompt_texts.txt", 2);
    ASSERT_EQ(texts.size(), 126u);
    for (const std::string& t : Texts(PROJECT_TTS_DIR "/prosody/hsyn_nlp_phrasing_cases.txt"))
        texts.push_back(t);
    const std::vector<PhoneString> phones = Phones(texts, &unread);
    EXPECT_EQ(unread, 0);
    Coverage total;
    for (const PhoneString& p : phones) {
        std::vector<std::string> names;
        CountMissingDiphones(p, &total, &names);
        for (const std::string& name : names)
            ADD_FAILURE() << "missing " << name << " in " << p.letters;
    }
    std::printf("voice coverage: prompts and phrasing cases: %d of %d diphones missing\n", total.missing,
                total.diphones);
}

// The units are labelled by the front end's own phone strings: every diphone a recorded line
// asks for has units (in some take), so that speaking the script needs no replacement.
TEST_F(GeneratedVoiceCoverage, TheScriptsLinesMissNoDiphone) {
    Coverage total;
    int lines = 0;
    std::ifstream in(VOICE_SOURCE_DIR "/voice_script.txt");
    for (std::string text; std::getline(in, text);) {
        if (text.empty())
            continue;
        PhoneString phones;
        std::string problem;
        ASSERT_TRUE(FrontEndLinePhones(text, &phones, &problem)) << text << ": " << problem;
        ++lines;
        std::vector<std::string> names;
        CountMissingDiphones(phones, &total, &names);
        for (const std::string& name : names)
            ADD_FAILURE() << "missing " << name << " in " << text;
    }
    EXPECT_GT(lines, 600);
    std::printf("voice coverage: the script's %d lines: %d of %d diphones missing\n", lines, total.missing,
                total.diphones);
}

// The diphones of the robot's prompts that are voiced on both sides have units at three pitch
// levels, so that selection can follow a pitch target. A few that only end a falling sentence
// (주세요) may lack the highest. A plain stop after a phrase break counts as voiceless, as the
// front end labels it, so a few diphones of word starts are not among the voiced ones.
TEST_F(GeneratedVoiceCoverage, CommonDiphonesHaveUnitsAtThreePitchLevels) {
    int units[3] = {};
    for (int u = 0; u < TOT_DIP_NUM; ++u) {
        const int level = PitchLevel(pUData[u]);
        if (level >= 0)
            ++units[level];
    }
    std::printf("voice pitch levels: %d units below 130 Hz, %d from 130 to 160 Hz, %d above\n", units[0],
                units[1], units[2]);
    int unread = 0;
    std::map<int, int> seen;
    for (const PhoneString& p : Phones(Texts(VOICE_SOURCE_DIR "/prompt_texts.txt", 2), &unread))
        for (int d : Diphones(p.letters))
            ++seen[d];
    int common = 0, threeLevels = 0;
    for (const auto& [d, count] : seen) {
        int32_t first, n;
        if (LookupDiphone(d / 128, d % 128, 0, &first, &n) == DiphoneFound::Missing)
            continue;
        bool levels[3] = {};
        int voiced = 0;
        for (int k = 0; k < n; ++k) {
            const int level = PitchLevel(pUData[dip_tbl[first + k]]);
            voiced += level >= 0;
            if (level >= 0)
                levels[level] = true;
        }
        if (2 * voiced <= n || count < 3)
            continue;
        ++common;
        threeLevels += levels[0] && levels[1] && levels[2];
        if (!(levels[0] && levels[1] && levels[2]))
            std::printf("  %c%c: %d units, levels %d%d%d\n", d / 128, d % 128, n, levels[0], levels[1],
                        levels[2]);
    }
    std::printf(
        "voice pitch levels: %d of %d voiced diphones heard 3 or more times in the prompts have units at "
        "all three levels\n",
        threeLevels, common);
    EXPECT_GE(common, 95);
    EXPECT_GE(threeLevels * 100, common * 95);
}
