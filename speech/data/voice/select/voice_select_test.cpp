// The script's choice: the prompt table against the application's prompt list, the front end's
// phone strings of whole sentences (pauses, connected-speech adjustments), the greedy choice of
// lines and the script that holds the prompts and the tests' sentences.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "diphone_selection.h"
#include "front_end_phones.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_synthesis_engine.h"

namespace {

const std::string kVoice = VOICE_SOURCE_DIR "/";

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

struct Prompt {
    std::string name, text;
};

std::vector<Prompt> Prompts() {
    std::vector<Prompt> prompts;
    for (const std::string& line : Lines(kVoice + "prompt_texts.txt")) {
        const size_t tab = line.find('\t');
        prompts.push_back(tab == std::string::npos ? Prompt{line, ""}
                                                   : Prompt{line.substr(0, tab), line.substr(tab + 1)});
    }
    return prompts;
}

class FrontEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::snprintf(ttspath, sizeof ttspath, "%s/", DICT_DIR);
        ASSERT_EQ(loadTTS(), 1);
    }
    static void TearDownTestSuite() { CloseDict(); }
};

}  // namespace

TEST(PromptTable, NamesTheApplicationsPromptsInOrder) {
    std::ifstream header(SOUND_LIST_H);
    std::stringstream text;
    text << header.rdbuf();
    const std::string source = text.str();
    std::vector<std::string> names;
    const std::regex entry(R"(X\((SND_[A-Z0-9_]+)\))");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), entry); it != std::sregex_iterator();
         ++it)
        names.push_back((*it)[1]);
    const std::vector<Prompt> prompts = Prompts();
    ASSERT_EQ(names.size(), 128u);
    ASSERT_EQ(prompts.size(), names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(prompts[k].name, names[k]) << "line " << k + 1;
        const bool tone = names[k] == "SND_SYSTEM_DDING" || names[k] == "SND_SYSTEM_SILENCE";
        EXPECT_EQ(prompts[k].text == "tone", tone) << names[k];
        EXPECT_FALSE(prompts[k].text.empty()) << names[k];
    }
}

TEST_F(FrontEnd, EveryPromptAndTestSentenceIsInTheScript) {
    std::set<std::string> script;
    for (const std::string& line : Lines(kVoice + "voice_script.txt"))
        script.insert(line);
    std::vector<std::string> wanted;
    for (const Prompt& p : Prompts())
        if (p.text != "tone")
            wanted.push_back(p.text);
    for (const std::string& line : Lines(PROJECT_TTS_DIR "/prosody/hsyn_nlp_phrasing_cases.txt"))
        if (!line.empty() && line[0] != '#')
            wanted.push_back(line.substr(0, line.find('\t')));
    ASSERT_GT(wanted.size(), 200u);
    for (const std::string& text : wanted) {
        std::vector<SentencePhones> sentences;
        std::string problem;
        EXPECT_TRUE(FrontEndPhones(text, &sentences, &problem)) << text << ": " << problem;
        // A text without final punctuation is recorded with a full stop.
        EXPECT_TRUE(script.count(text) || script.count(text + ".")) << text;
    }
}

// Whole sentences through the front end: the phone string the back end receives.
TEST_F(FrontEnd, SentencesBecomeTheBackEndsPhoneStrings) {
    struct Case {
        const char* text;
        const char* phones;
    } const cases[] = {
        {"청소를 시작합니다.", "##cvQsorfLsijakaMnida##"},
        {"안녕하세요.", "##aNnVQXaseO##"},                                    // ㅇ before ㅎ: X
        {"로봇의 지도를 저장했습니다.", "##robosejidorfLjvjaQXeTSfMnida##"},  // 의 as a particle: e
        {"신라 사람이 관점을 바꿨다.", "##siLlasaramigwNJvmfLbaGWTDa##"},     // ㄴㄹ: Ll; 관점: J
        {"먼지통을 비워 주세요, 그리고 충전해 주세요.", "##mvNjitoQfLbiWjuseO##gfrigocuQjvnCejuseO##"},
        {"열한 시 삼십 분입니다.", "##VrRaNsi##saMsiPbuniMnida##"},  // ㄹ before ㅎ: r R
        {"의사가 회의에 늦었습니다.", "##IsagahyienfjvTSfMnida##"},  // ㅢ: I first, i inside
        {"논리와 맏형, 잡히다.", "##noLliwmatVQ##japida##"},
    };
    for (const Case& c : cases) {
        std::vector<SentencePhones> sentences;
        std::string problem;
        ASSERT_TRUE(FrontEndPhones(c.text, &sentences, &problem)) << c.text << ": " << problem;
        std::string phones;
        for (const SentencePhones& s : sentences) {
            phones += s.phones.letters;
            EXPECT_EQ(s.phones.letters.size(), s.phones.boundaries.size());
        }
        EXPECT_EQ(phones, c.phones) << c.text;
    }
}

TEST_F(FrontEnd, UnreadableLinesAreRefusedWithTheirReason) {
    const struct {
        std::string text, reason;
    } cases[] = {
        {"", "nothing to read"},
        {"\xff\xfe", "not UTF-8 text of Korean"},
        {std::string(200, 'a'), "longer than 199 bytes"},
        {"?!.", "nothing to read"},  // symbols only
    };
    for (const auto& c : cases) {
        std::vector<SentencePhones> sentences;
        std::string problem;
        EXPECT_FALSE(FrontEndPhones(c.text, &sentences, &problem)) << c.text;
        EXPECT_EQ(problem, c.reason) << c.text;
        EXPECT_TRUE(sentences.empty());
    }
}

TEST(ChooseLines, TakesTheLinesThatBringTheMostUncoveredDiphonesFirst) {
    auto d = [](const std::string& letters) { return Diphones(letters); };
    EXPECT_EQ(d("##ab##"), (std::vector<int>{'#' * 128 + 'a', 'a' * 128 + 'b', 'b' * 128 + '#'}));
    // Weights (occurrences among the candidates): #a 4, ab 5, b# 3, bc 2, the others 1.
    const std::vector<Candidate> candidates = {
        {"ab", d("##ab##")},        // #a ab b#: 12
        {"abc", d("##abc##")},      // #a ab bc c#: 12, then only c# is new
        {"ba", d("##ba##")},        // #b ba a#: 3
        {"abcab", d("##abcab##")},  // #a ab bc ca b#: 15
        {"dup", d("##ab##")},       // as "ab"
    };
    std::vector<bool> covered(kDiphoneNumbers, false);
    EXPECT_EQ(ChooseLines(candidates, &covered, 100), (std::vector<size_t>{3, 2, 1}));
    for (const Candidate& c : candidates)
        for (int x : c.diphones)
            EXPECT_TRUE(covered[x]);

    std::vector<bool> some(kDiphoneNumbers, false);
    EXPECT_EQ(ChooseLines(candidates, &some, 1).size(), 1u);
    std::vector<bool> recorded(kDiphoneNumbers, true);
    EXPECT_TRUE(ChooseLines(candidates, &recorded, 100).empty());
}
