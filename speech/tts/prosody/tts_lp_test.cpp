// The tts_lp tool as outside checks run it: a real process fed lines on standard input, with a
// data folder assembled from the build's voice, dictionary and class file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tts_lp_output_testdata.h"
#include "tts_pitch_follow_testdata.h"

namespace {

namespace fs = std::filesystem;

const char* const kDictFiles[] = {"DICT.dat", "DICTIDXP.dat", "DICTCONTP.dat"};

// The voice's files, the dictionary and the class file side by side; `classFile` replaces the
// built class file (empty: left out).
class CDataFolder {
public:
    explicit CDataFolder(bool classFile = true) {
        for (const auto& entry : fs::directory_iterator(VOICE_DB_DIR))
            fs::create_symlink(entry.path(), m_folder.File(entry.path().filename().string()));
        for (const char* name : kDictFiles)
            fs::create_symlink(fs::path(DICT_DIR) / name, m_folder.File(name));
        if (classFile)
            fs::create_symlink(fs::path(TEXTCLASS_DIR) / "textclass_red.dat",
                               m_folder.File("textclass_red.dat"));
    }
    std::string Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return m_folder.File(name); }

private:
    test_support::CTempFolder m_folder{"tts_lp_test"};
};

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Sentence = LpSentence;

std::vector<Sentence> Sentences(const ToolOutcome& run) {
    return LpSentences(run);
}

ToolOutcome RunLp(const std::string& input, const std::string& options, const CDataFolder& data) {
    return RunTool(TTS_LP, input, options, data.Path());
}

// Words with their pronunciation and break index, then the phone string and its four arrays
// of one length, pitch and durations 0 on the two pauses at either end.
TEST(TtsLp, WordsPhonesAndTargetsOfEachSentence) {
    const CDataFolder data;
    const ToolOutcome run = RunLp("국물이 맛있다\n", "--utf8", data);
    ASSERT_EQ(ExitCode(run.status), 0) << run.errors;
    const std::vector<Sentence> sentences = Sentences(run);
    ASSERT_EQ(sentences.size(), 1u);
    const Sentence& s = sentences[0];
    ASSERT_EQ(s.words.size(), 2u);
    EXPECT_EQ(s.words[0], (std::vector<std::string>{"국물이", "궁무리", "2"}));
    EXPECT_EQ(s.words[1][0], "맛있다.");
    EXPECT_EQ(s.words[1][2], "3");
    EXPECT_EQ(s.phones.substr(0, 2), "##");
    EXPECT_EQ(s.phones.substr(s.phones.size() - 2), "##");
    ASSERT_EQ(s.arrays.size(), 4u);
    for (const std::vector<int>& a : s.arrays)
        EXPECT_EQ(a.size(), s.phones.size());
    const size_t n = s.phones.size();
    for (size_t i = 0; i < n; ++i) {
        const bool outer = i < 2 || i + 2 >= n;
        EXPECT_EQ(s.arrays[1][i] == 0, outer) << i;
        if (!outer) {
            EXPECT_GE(s.arrays[1][i], 36 * 8 / 11) << i;
            EXPECT_LE(s.arrays[1][i], 78 * 8 / 11) << i;
        }
    }
}

// CP949 in and out by default.
TEST(TtsLp, ReadsAndWritesCp949) {
    const CDataFolder data;
    const ToolOutcome run = RunLp("\xb1\xb9\xb9\xb0\n", "", data);  // 국물
    const std::vector<Sentence> sentences = Sentences(run);
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_EQ(sentences[0].words[0][0], "\xb1\xb9\xb9\xb0.");
}

std::string Digits(size_t n) {
    std::string digits;
    while (digits.size() < n)
        digits += static_cast<char>('0' + (digits.size() * 3 + 1) % 10);
    return digits;
}

// A run of 150 digits is read to its end over several sentences, none of them cut.
TEST(TtsLp, OneHundredAndFiftyDigitsAreReadToTheirEnd) {
    const CDataFolder data;
    size_t previous = 0;
    for (size_t n : {100u, 150u}) {
        const ToolOutcome run = RunLp(Digits(n) + "\n", "", data);
        const std::vector<Sentence> sentences = Sentences(run);
        size_t phones = 0;
        for (const Sentence& s : sentences) {
            phones += s.phones.size();
            EXPECT_EQ(s.phones.substr(s.phones.size() - 2), "##") << n;
        }
        EXPECT_GT(phones, previous) << n;
        previous = phones;
        if (n == 150) {
            EXPECT_GE(sentences.size(), 2u);
        }
    }
}

// A bad line is named on standard error and gives no sentence; the next line is read.
TEST(TtsLp, BadLinesAreNamedAndTheNextLineIsRead) {
    const BadLineCase cases[] = {
        {"", "\xff\xfe\xff", "not CP949"},
        {"--utf8", "\xb1\xb9\xb9\xb0", "not UTF-8"},
        {"--utf8", "", "empty line"},
        {"--utf8", "   ", "nothing to read"},
        {"", "\x01\x02\x03", "nothing to read"},
    };
    const CDataFolder data;
    for (const BadLineCase& c : cases) {
        SCOPED_TRACE(c.problem);
        const bool utf8 = std::string(c.options) == "--utf8";
        const ToolOutcome run =
            RunLp(c.line + "\n" + (utf8 ? "국물" : "\xb1\xb9\xb9\xb0") + "\n", c.options, data);
        EXPECT_EQ(ExitCode(run.status), 0);
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << run.errors;
        EXPECT_EQ(Sentences(run).size(), 1u);
    }
}

// A line over the 299 bytes the entry reads is read up to there, and said so.
TEST(TtsLp, ALongLineIsReadToTheEntrysLimit) {
    const CDataFolder data;
    std::string line;
    for (int i = 0; i < 70; ++i)
        line += "\xc3\xbb\xbc\xd2 ";  // 청소 and a blank: 350 bytes
    const ToolOutcome run = RunLp(line + "\n", "", data);
    EXPECT_EQ(ExitCode(run.status), 0);
    EXPECT_NE(run.errors.find("only its first 299 bytes"), std::string::npos) << run.errors;
    EXPECT_FALSE(Sentences(run).empty());
}

// Symbols only: no sentence or the neutral one, never a crash.
TEST(TtsLp, SymbolsOnlyGiveNoSentenceOrAPause) {
    const CDataFolder data;
    for (const char* line : {"?!.,;", "~~~~", "@#$%^&*", "((()))"}) {
        const ToolOutcome run = RunLp(std::string(line) + "\n", "", data);
        EXPECT_EQ(ExitCode(run.status), 0) << line;
        for (const Sentence& s : Sentences(run))
            EXPECT_EQ(s.phones.substr(0, 1), "#") << line;
    }
}

// Without a whole class file the tool stops at once, naming the file.
TEST(TtsLp, AMissingOrShortClassFileStopsTheTool) {
    for (bool present : {false, true}) {
        const CDataFolder data(false);
        if (present) {
            std::ifstream in(fs::path(TEXTCLASS_DIR) / "textclass_red.dat", std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream(data.File("textclass_red.dat"), std::ios::binary)
                << bytes.substr(0, bytes.size() / 2);
        }
        const ToolOutcome run = RunLp("국물\n", "--utf8", data);
        EXPECT_EQ(ExitCode(run.status), 1) << present;
        EXPECT_NE(run.errors.find("textclass_red.dat"), std::string::npos) << run.errors;
        EXPECT_TRUE(run.lines.empty());
    }
}

// With --wav the speech of every sentence goes into one 16 kHz WAV file.
TEST(TtsLp, SpeaksAllSentencesIntoOneWav) {
    const CDataFolder data;
    const std::string wav = data.File("out.wav");
    const ToolOutcome one = RunLp("로봇이 청소를 시작합니다.\n", "--utf8 --wav " + wav, data);
    ASSERT_EQ(ExitCode(one.status), 0) << one.errors;
    const uintmax_t oneSize = fs::file_size(wav);
    const ToolOutcome two =
        RunLp("로봇이 청소를 시작합니다.\n거실을 청소합니다.\n", "--utf8 --wav " + wav, data);
    ASSERT_EQ(ExitCode(two.status), 0) << two.errors;
    const uintmax_t twoSize = fs::file_size(wav);
    EXPECT_GT(oneSize, 44u + 2 * 16000 / 2);  // more than half a second
    EXPECT_GT(twoSize, oneSize);
    std::ifstream in(wav, std::ios::binary);
    std::string header(44, '\0');
    in.read(&header[0], 44);
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(header.substr(8, 8), "WAVEfmt ");
    const uint32_t dataBytes = static_cast<uint8_t>(header[40]) | static_cast<uint8_t>(header[41]) << 8 |
                               static_cast<uint8_t>(header[42]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(header[43])) << 24;
    EXPECT_EQ(dataBytes + 44u, twoSize);
}

// The pitch targets shape the speech of sentences no step of the voice's making or training saw:
// per sentence, the output's pitch correlates with the target contour, 0.6 or more in the median.
TEST(TtsLp, SpokenPitchFollowsThePitchTargetsOfUnseenSentences) {
    const CDataFolder data;
    const std::string wav = data.File("out.wav");
    std::ifstream in(HELDOUT_SENTENCES);
    ASSERT_TRUE(in) << HELDOUT_SENTENCES;
    std::vector<double> figures;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        const ToolOutcome run = RunLp(line + "\n", "--utf8 --wav " + wav, data);
        ASSERT_EQ(ExitCode(run.status), 0) << line << ": " << run.errors;
        const std::vector<Sentence> sentences = Sentences(run);
        ASSERT_FALSE(sentences.empty()) << line;
        for (const Sentence& s : sentences)
            ASSERT_EQ(s.arrays.size(), 4u) << line;
        figures.push_back(SpokenPitchFollow(sentences, wav));
    }
    ASSERT_GE(figures.size(), 100u);
    std::printf("spoken pitch: median correlation with the targets %.3f over %zu held-out sentences\n",
                MedianFigure(figures), figures.size());
    EXPECT_GE(MedianFigure(figures), 0.6);
}

}  // namespace
