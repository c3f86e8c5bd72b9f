// The trimming of a piece's phone string before its units are chosen.
#include "hsyn_synthesis_entry_piece.h"

#include <gtest/gtest.h>

#include <string>

TEST(PieceTrim, TheEffectPrefixAndAShortRunAfterTheLastPause) {
    const struct {
        const char* phones;
        const char* kept;
    } cases[] = {
        {"##kaNa##tO##", "##kaNa##"},
        {"##kaNa##", "##kaNa##"},
        {"##kaNa#tO#", "##kaNa#tO#"},        // ends in one pause: no "tO##"
        {"##kaNa#i", "##kaNa#i"},            // a pause second to last: only "tO##" goes
        {"##kala#abcde", "##kala#"},         // the last pause six letters before the end
        {"##kala#abcdef", "##kala#abcdef"},  // seven: kept
        {"##kala#ab", "##kala#"},
        {"##kalaabcdef", "##kalaabcdef"},  // no pause from the third letter on
        {"##k#ab", "##k#"},
        {"tO##", ""},
    };
    for (const auto& c : cases) {
        unsigned char phones[200] = {};
        const std::string in = c.phones;
        std::copy(in.begin(), in.end(), phones);
        const int n = TtsTrimPhoneString(phones, static_cast<int>(in.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(phones)), c.kept) << c.phones;
        EXPECT_EQ(n, static_cast<int>(std::string(c.kept).size())) << c.phones;
    }
}
