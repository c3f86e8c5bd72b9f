// The engine's list making without an engine: the check of the first pass's phone string, the list
// of the predefined words, and those words added to a search list; then the search switched off
// for a predefined result.
#include "api/inttalrec_test_util.h"

using namespace inttalrec_test;

TEST(IntTalRecResultsTest, OnlyPhoneStringsOfSevenToTwentyFourSymbolsPass) {
    auto phones = [](int n, char const* gap) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += std::string(i == 0 ? "" : gap) + "a";
        return text;
    };
    struct Case {
        std::string phones;
        bool kept;
    } const cases[] = {
        {phones(6, " "), false},
        {phones(7, " "), true},
        {phones(24, " "), true},
        {phones(25, " "), false},
        {phones(7, "   "), true},
        {" " + phones(24, "  ") + " ", true},
        {"", false},
    };
    for (Case const& c : cases) {
        NString text(c.phones.c_str());
        IntTalRec::RejectMonophoneResults(text);
        EXPECT_EQ(ToStdString(text), c.kept ? c.phones : "") << "[" << c.phones << "]";
    }
}

TEST(IntTalRecResultsTest, PredefinedWordsMakeAListAndJoinASearchList) {
    EXPECT_EQ(ToStdString(IntTalRec::MakeResults("ON,OFF")),
              " !ENTER ON !EXIT :: ON\n !ENTER OFF !EXIT :: OFF\n");
    EXPECT_EQ(ToStdString(IntTalRec::MakeResults("")), "");
    struct Case {
        char const* list;
        char const* words;
        char const* result;
    } const cases[] = {
        {"!ENTER ON !EXIT :: ON [-3.5]\n", "ON,OFF", "!ENTER ON !EXIT :: ON\n !ENTER OFF !EXIT :: OFF\n"},
        // A key is spelled without its markers and grammar signs (the first one spells
        // "GOsilHOME"), and each line takes away one word it spells.
        {"!ENTER ( GO | [ sil ] ) HOME !EXIT :: GO HOME [-1]\n!ENTER GO HOME !EXIT :: GO HOME [-2]\n",
         "GOHOME,GOHOME,GOHOME,STOP",
         "!ENTER ( GO | [ sil ] ) HOME !EXIT :: GO HOME\n!ENTER GO HOME !EXIT :: GO HOME\n"
         " !ENTER GOHOME !EXIT :: GOHOME\n !ENTER GOHOME !EXIT :: GOHOME\n !ENTER STOP !EXIT :: STOP\n"},
        {"", "ON,OFF", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ToStdString(IntTalRec::AddResults(c.list, c.words)), c.result) << c.list;
}

TEST(IntTalRecResultsTest, WithTheSearchOffThePredefinedWordsAreRescored) {
    CModelFolder folder;
    IntTalRec engine;
    const std::string file = TestRecording(0);
    const std::string words = Transcript(file);
    const std::string spoken = words.substr(words.find(' ') + 1);
    // Words of the set's commands without the keyword, which the rescorer chooses among; the
    // verification keeps whatever it chose.
    const std::string predefined = "\xC1\xA4\xC1\xF6," + spoken;
    ASSERT_EQ(Thrown([&] {
                  engine.initialize(
                      folder
                          .Config("[search]\nactive = false\npredefined_result = " + predefined +
                                  "\n[rescore_results]\nmin_confidence = -1.0e30\n")
                          .c_str(),
                      folder.Path().c_str());
              }),
              "");
    CRun run;
    ASSERT_EQ(Thrown([&] { run = Recognise(engine, Samples(file)); }), "");
    EXPECT_EQ(ToStdString(run.firstPass), "");
    EXPECT_EQ(run.state, IntTalRec::kFinalResults);
    EXPECT_NE(ToStdString(run.final), "");
}
