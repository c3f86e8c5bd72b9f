/*
 * Turns small rules texts into context look-ups and compares either the HMM index found or the
 * exact text thrown. Each text goes to a scratch file, is read by an NContextRules bound to a
 * phone set and an HMM set, and is then queried by phone number. Both sets must be bound before
 * the read, because the names in the file are resolved against them. The last test does without
 * the fixture to see what is thrown while a set is still unbound.
 */
#include "models/ncnrules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// Phones a, b, c, sil and HMMs h0 … h9 named after their index.
struct Rules {
    // The order of the names fixes the phone numbers, a = 0 to sil = 3, on which the constants A,
    // B and C below rely.
    Rules() : phones(Names({"a", "b", "c", "sil"})) {
        // Ten HMMs make h9 the last valid reference, so that h11 in the parsing cases is refused.
        hmms.resize(10);
        for (unsigned int i = 0; i < hmms.size(); ++i)
            hmms[i].name = NString("h") + NString(i);
        // The rules keep bare pointers to the two members, so a copied Rules would still point
        // into the original.
        rules.setPhoneSet(&phones);
        rules.setPhoneHMMSet(&hmms);
    }

    // Static, so that the last test can build a phone set without the fixture.
    static NArray<NString> Names(std::vector<std::string> const& names) {
        NArray<NString> array(static_cast<unsigned int>(names.size()));
        for (unsigned int i = 0; i < array.size(); ++i)
            array[i] = N(names[i]);
        return array;
    }

    // Reads the text as a rules file; the thrown text with the path written as "%s".
    std::string read(std::string const& text) {
        const std::string path = ScratchPath("rules.txt");
        WriteBytes(path, text);
        std::string thrown = ThrownText([&] { rules.read(path.c_str()); });
        std::remove(path.c_str());
        // The scratch path differs between machines; replacing it lets the expected texts be
        // written as constants. Only its first occurrence is replaced.
        const size_t at = thrown.find(path);
        if (at != std::string::npos)
            thrown.replace(at, path.size(), "%s");
        return thrown;
    }

    // The HMM index, or the thrown text.
    std::string look(unsigned short l, unsigned short c, unsigned short r) const {
        // The index is assigned only if hmmIndex() returns, and a number never prints as empty
        // text, so an empty index means that the look-up threw.
        std::string index;
        const std::string thrown = ThrownText([&] { index = std::to_string(rules.hmmIndex(l, c, r)); });
        return index.empty() ? thrown : index;
    }

    // Declared before the rules, so that the sets outlive the object pointing to them.
    NTokenMap phones;
    NPhoneHMMArray hmms;
    NContextRules rules;
};

constexpr unsigned short A = 0, B = 1, C = 2, X = NContextRules::kNoContext;

}  // namespace

TEST(NContextRulesTest, LinesAreParsedOrRefused) {
    struct Case {
        std::string text;
        std::string error;  // empty: read
    };
    const Case cases[] = {
        {"# rules\n\na h0\nb+a-c h1\na-b h2\nb+c h3\n", ""},
        {"a h0\n\na h1 extra\n", "NContextRules::read() - not two fields in %s line 3"},
        {"zz h11\n", "NContextRules::read() - h11 is not a valid hmm reference, in %s line 1"},
        {"a h0\nzz h1\n", "NTokenMap::operator[] - map does not contain zz"},
        {"a-b+c-a h0\n",
         "NContextRules::read() - cannot parse context-specific phone from a-b+c-a, in %s line 1"},
        {"+- h0\n", "NContextRules::read() - cannot parse context-specific phone from +-, in %s line 1"},
        {"a+ h0\n-b h1\n", ""},
    };
    for (Case const& c : cases) {
        // A new fixture for each case, because read() adds to the rules already held.
        Rules r;
        EXPECT_EQ(r.read(c.text), c.error.empty() ? "<nothing thrown>" : c.error) << c.text;
    }
}

TEST(NContextRulesTest, MarksPlaceThePieces) {
    Rules r;
    // Without a mark the whole token is taken as a phone name, so ab is looked up and not found. A
    // failed read keeps its earlier rules, hence the second fixture.
    ASSERT_EQ(r.read("b+a-c h1\na-b h2\nb+c h3\nab h4\n"), "NTokenMap::operator[] - map does not contain ab");
    Rules s;
    // With two marks the position decides: b+a-c is left b, centre a, right c. With one mark its
    // kind decides: a-b gives b a left context, b+c gives b a right one. An empty side, as in a+
    // or -b, leaves a monophone.
    ASSERT_EQ(s.read("b+a-c h1\na-b h2\nb+c h3\na+ h4\n-b h5\n"), "<nothing thrown>");
    EXPECT_EQ(s.rules.triphoneIndex(B, A, C), 1u);
    EXPECT_EQ(s.rules.leftBiphoneIndex(A, B), 2u);
    EXPECT_EQ(s.rules.rightBiphoneIndex(B, C), 3u);
    EXPECT_EQ(s.rules.monophoneIndex(A), 4u);
    EXPECT_EQ(s.rules.monophoneIndex(B), 5u);
}

TEST(NContextRulesTest, MissingContextsBackOffAtLoadTime) {
    struct Case {
        std::string text;
        NExpansionType expansion;
        unsigned short l, c, r;
        std::string expected;
    };
    // Each expected value is the HMM number. With a-b+c h2, c-b h4 and b h1, the unlisted triphone
    // (c) b (a) takes 4 from its left biphone, not 1 from the monophone, while a listed triphone
    // keeps its own number.
    const Case cases[] = {
        // Monophones only: no triphone table to look in.
        {"a h0\nb h1\n", TRIPHONE, A, B, C,
         "NContextRules::triphoneIndex() - could not find triphone for (a) b (c)"},
        {"a h0\nb h1\n", TRIPHONE, X, B, X, "1"},
        {"a h0\nb h1\n", TRIPHONE, A, B, X,
         "NContextRules::leftBiphoneIndex() - could not find left biphone for (a) b"},
        {"a h0\nb h1\n", TRIPHONE, X, B, A,
         "NContextRules::rightBiphoneIndex() - could not find right biphone for b (a)"},
        {"a h0\n", TRIPHONE, X, C, X, "NContextRules::monophoneIndex() - could not find monophone for c"},
        // Triphones and monophones: the biphone tables are made and filled from the monophones.
        {"a-b+c h2\nb h1\n", TRIPHONE, A, B, X, "1"},
        {"a-b+c h2\nb h1\n", TRIPHONE, X, B, C, "1"},
        {"a-b+c h2\nb h1\n", TRIPHONE, C, B, A, "1"},
        {"a-b+c h2\nb h1\n", TRIPHONE, A, B, C, "2"},
        // A missing triphone prefers the monophone (through the left biphone) to the right biphone.
        {"a-b+c h2\nb h1\nb+a h3\n", TRIPHONE, C, B, A, "1"},
        {"a-b+c h2\nc-b h4\nb h1\n", TRIPHONE, C, B, A, "4"},
        // Without a monophone the right biphone serves; without either the entry stays missing.
        {"a-b+c h2\nb+a h3\n", TRIPHONE, C, B, A, "3"},
        {"a-b+c h2\n", TRIPHONE, C, B, A,
         "NContextRules::triphoneIndex() - could not find triphone for (c) b (a)"},
        // The expansion drops contexts before the look-up.
        {"a-b h5\nc-b h6\nb h1\n", LEFTBIPHONE, A, B, C, "5"},
        {"a-b h5\nc-b h6\nb h1\n", LEFTBIPHONE, C, B, A, "6"},
        {"a-b+c h2\nb+c h3\nb h1\n", RIGHTBIPHONE, A, B, C, "3"},
        {"a-b+c h2\nb h1\n", MONOPHONE, A, B, C, "1"},
        // A phone number beyond the phone set is refused, never read past the tables.
        {"a-b+c h2\nb h1\n", TRIPHONE, A, 9, C,
         "NContextRules::triphoneIndex() - could not find triphone for (a) 9 (c)"},
    };
    for (Case const& c : cases) {
        Rules r;
        ASSERT_EQ(r.read(c.text), "<nothing thrown>") << c.text;
        // The expansion acts at look-up, so it can be set after the tables have been filled.
        r.rules.setDefaultExpansion(c.expansion);
        EXPECT_EQ(r.look(c.l, c.c, c.r), c.expected) << c.text << " " << c.l << " " << c.c << " " << c.r;
    }
}

TEST(NContextRulesTest, ReadingNeedsBothSets) {
    NContextRules rules;
    const std::string path = ScratchPath("rules_unset.txt");
    WriteBytes(path, "a h0\n");
    EXPECT_EQ(ThrownText([&] { rules.read(path.c_str()); }), "NContextRules::read() - phoneset not set");
    NTokenMap phones(Rules::Names({"a"}));
    rules.setPhoneSet(&phones);
    EXPECT_EQ(ThrownText([&] { rules.read(path.c_str()); }), "NContextRules::read() - hmm list not set");
    std::remove(path.c_str());
    // Adding directly is checked as well: with only phone a bound the size is 1, so number 3 is
    // refused.
    EXPECT_EQ(ThrownText([&] { rules.addMonophone(3, 0); }),
              "NContextRules::addMonophone() - phone 3 is not in the phone set of 1 phones");
}
