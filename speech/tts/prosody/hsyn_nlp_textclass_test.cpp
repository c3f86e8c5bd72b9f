#include "hsyn_nlp_textclass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_phrasing_testdata.h"
#include "hsyn_synthesis_engine.h"

namespace {

const std::string kBuilt = TEXTCLASS_DIR "/textclass_red.dat";

// A temporary data folder holding the class file (or a damaged copy).
class ClassFolder {
public:
    explicit ClassFolder(const std::string& bytes) {
        char name[] = "/tmp/textclass_XXXXXX";
        m_dir = std::string(mkdtemp(name)) + "/";
        if (!bytes.empty())
            WriteFileBytes(m_dir + "textclass_red.dat", bytes);
        std::snprintf(ttspath, sizeof ttspath, "%s", m_dir.c_str());
    }
    ~ClassFolder() {
        UnloadTextClassDB();
        std::remove((m_dir + "textclass_red.dat").c_str());
        rmdir(m_dir.c_str());
        ttspath[0] = 0;
    }

private:
    std::string m_dir;
};

// The built file loads; damaged copies are refused with the file's name and leave every lookup
// failing.
TEST(TextClassFileTest, LoadsTheBuiltFileAndRefusesDamagedOnes) {
    const std::string built = ReadFileBytes(kBuilt);
    ASSERT_EQ(built.size(), static_cast<size_t>(TEXTCLASS_FILE_SIZE));
    {
        ClassFolder folder(built);
        EXPECT_EQ(LoadTextClassDB(), 0) << TextClassError();
    }
    std::string unsorted = built;
    std::swap_ranges(unsorted.begin(), unsorted.begin() + 4, unsorted.begin() + 4);
    std::string unterminated = built;
    unterminated[7360 + 5] = 'x';
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"missing", ""},
        {"short", built.substr(0, built.size() - 1)},
        {"long", built + '\0'},
        {"unsorted", unsorted},
        {"unterminated", unterminated},
    };
    for (const Case& c : cases) {
        ClassFolder folder(c.bytes);
        EXPECT_EQ(LoadTextClassDB(), -1) << c.name;
        EXPECT_NE(std::strstr(TextClassError(), "textclass_red.dat"), nullptr)
            << c.name << ": " << TextClassError();
        const std::string key = Utf8ToCp949("청소") + '\x0F';
        EXPECT_EQ(Find_DictNum(2, key.c_str()), -1) << c.name;
    }
}

class TextClassTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LoadTextClassDB(), 0) << TextClassError(); }
    ClassFolder m_folder{ReadFileBytes(kBuilt)};
};

// Each case: one word's morphemes and the type and probability; the scores are the
// generator's (청소/NC 40 for class A, 엄마/NC 35 for class B, 를/JCO 2, 것/NB 5 for B).
TEST_F(TextClassTest, TypeAndProbabilityFromTheScores) {
    struct Case {
        const char* morphemes;
        int type, prob;
    };
    const Case cases[] = {
        {".../SYM_PERIOD", 3, 50},   // punctuation only
        {"청소/NC", 0, 97},          // SA 40, SB 1, SC 13, SD 1
        {"엄마/NC", 2, 2},           // SA 1, SB 35
        {"쀍쀍/NC", 3, 50},          // not in the lists: 1 in every sum
        {"청소/PV", 3, 50},          // the tag is part of the key
        {"를/JCO", 3, 66},           // SA 2, SB 1, SC 1 (a score below 4), SD 1
        {"청소/NC+엄마/NC", 3, 52},  // SA 41/2, SB 37/2, SC 14/2, SD 36/2
        {"로봇청소기/NC", 0, 98},    // five syllables
        {"로봇청소기능/NC", 0, 98},  // cut to five syllables
        {"를/JCO+것/NB", 2, 25},     // SA 3/2, SB 6/2
    };
    for (const Case& c : cases) {
        auto s = MorphemeRecord(c.morphemes);
        mTextType = -1, mTextProb = -1;
        Text_Classification(s.get());
        EXPECT_EQ(mTextType, c.type) << c.morphemes;
        EXPECT_EQ(mTextProb, c.prob) << c.morphemes;
    }
}

// Averages of 0 on both sides would divide by zero: the neutral value instead.
TEST_F(TextClassTest, BothAveragesZeroGiveTheNeutralProbability) {
    const std::string file = ReadFileBytes(kBuilt);
    auto s = MorphemeRecord("청소/NC+엄마/NC");
    const int scoreA = Find_DictNum(2, (Utf8ToCp949("청소") + '\x0F').c_str());
    ASSERT_GE(scoreA, 0);
    // Scores 0 for class A and 0 for class B (128): SA = SB = (0 + 1) / 2 = 0.
    std::string zeroed = file;
    const int scoreB = Find_DictNum(2, (Utf8ToCp949("엄마") + '\x0F').c_str());
    ASSERT_GE(scoreB, 0);
    zeroed[174894 + scoreA] = 0;
    zeroed[174894 + scoreB] = static_cast<char>(128);
    ClassFolder folder(zeroed);
    ASSERT_EQ(LoadTextClassDB(), 0) << TextClassError();
    Text_Classification(s.get());
    EXPECT_EQ(mTextProb, 50);
    EXPECT_EQ(mTextType, 0);  // SD (1 + 0) / 2 = 0 below SC (1 + 1) / 2 = 1
}

}  // namespace
