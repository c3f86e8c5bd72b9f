#include "phone_rules.h"

#include <gtest/gtest.h>

TEST(PhoneRules, WordsInTheEngineAlphabet) {
    struct Case {
        const char* text;
        const char* phones;
    } cases[] = {
        {"청소를", "##cvQsorfL##"}, {"합니다", "##haMnida##"},
        {"좋아요", "##joaO##"},   // a final h is silent before a vowel
        {"읽어요", "##iLgvO##"},  // the second of two finals links to the vowel
        {"국물", "##guQmuL##"},   // nasalisation
        {"학교", "##haKGO##"},    // tensing after a stop coda
        {"축하", "##cuka##"},     // aspiration
        {"전화", "##jvnCw##"},    // h after a nasal coda weakens
        {"설날", "##svLlaL##"},   // n after l becomes l
        {"심리", "##siMni##"},    // r after m becomes n
        {"의자", "##Ija##"},      // phrase-initial ui
        {"희망", "##himaQ##"},      {"뒤쪽", "##dYJoK##"},
        {"꽃이", "##Goci##"},       {"청소 시작", "##cvQso sijaK##"},
        {"식물", "##siQmuL##"},     {"신라", "##siLla##"},
    };
    for (const Case& c : cases) {
        PhoneString p;
        std::string error;
        ASSERT_TRUE(TextToPhones(c.text, &p, &error)) << c.text << ": " << error;
        std::string shown = p.letters;
        // Word ends show as blanks for reading the table.
        std::string expected = c.phones;
        std::string got;
        for (size_t k = 0; k < p.letters.size(); ++k) {
            got += p.letters[k];
            if (p.boundaries[k] == 1)
                got += ' ';
        }
        EXPECT_EQ(got, expected) << c.text;
        EXPECT_EQ(p.letters.size(), p.boundaries.size());
    }
}

TEST(PhoneRules, PhrasesPausesAndRefusedText) {
    PhoneString p;
    std::string error;
    ASSERT_TRUE(TextToPhones("안녕하세요. 청소를 시작합니다!", &p, &error)) << error;
    EXPECT_EQ(p.letters, "##aNnVQXaseO##cvQsorfLsijakaMnida##");
    const size_t end = p.letters.find("##", 2);
    EXPECT_EQ(p.boundaries[end - 1], 3);
    EXPECT_EQ(p.boundaries[end], 3);
    EXPECT_FALSE(TextToPhones("robot", &p, &error));
    EXPECT_NE(error.find("U+114"), std::string::npos);
    EXPECT_FALSE(TextToPhones("\xEC\xB2", &p, &error));
}
