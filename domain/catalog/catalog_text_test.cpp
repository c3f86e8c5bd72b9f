/*
 * Exercises the bounded text copy from both sides: what ends up in the field and is returned, and
 * that bytes around the field stay untouched. A table covers short, empty, limit-length, overlong
 * and null texts; separate tests take a source without a terminating zero and fields with little
 * or no room.
 */
#include "catalog/catalog_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Eight bytes hold seven characters and the zero, so "1234567" is the longest text that fits and
// "12345678" the first that does not.
constexpr int kField = 8;
constexpr char kGuard = '#';

// Every case writes into a field with guard bytes on both sides; none may change.
TEST(CatalogTextTest, TextsAreCopiedCutOrRefusedWithinTheirField) {
    struct Case {
        const char* pcName;
        const char* pcText;
        eCatalogTextFit_t eFit;
        int nResult;
        std::string strField;  // the field's bytes up to and including the zero; untouched: guards
    };
    // The explicit lengths keep the terminating zero in the expected string; built from the
    // literal alone, it would end before that zero.
    const std::vector<Case> vecCases = {
        {"short", "ab", eCATALOG_TEXT_CUT, 2, std::string("ab\0", 3)},
        {"empty", "", eCATALOG_TEXT_REFUSE, 0, std::string("\0", 1)},
        {"longest", "1234567", eCATALOG_TEXT_REFUSE, 7, std::string("1234567\0", 8)},
        {"one too many, cut", "12345678", eCATALOG_TEXT_CUT, 7, std::string("1234567\0", 8)},
        {"much too long, cut", "abcdefghijklmnopqrstuvwxyz", eCATALOG_TEXT_CUT, 7,
         std::string("abcdefg\0", 8)},
        {"one too many, refused", "12345678", eCATALOG_TEXT_REFUSE, -1, ""},
        {"null text", nullptr, eCATALOG_TEXT_CUT, -1, ""},
    };
    for (const Case& c : vecCases) {
        char acBuffer[kField + 2];
        memset(acBuffer, kGuard, sizeof(acBuffer));
        EXPECT_EQ(CATALOG_CopyText(acBuffer + 1, kField, c.pcText, c.eFit), c.nResult) << c.pcName;
        EXPECT_EQ(acBuffer[0], kGuard) << c.pcName;
        EXPECT_EQ(acBuffer[kField + 1], kGuard) << c.pcName;
        EXPECT_EQ(std::string(acBuffer + 1, c.strField.size()), c.strField) << c.pcName;
        // Field byte k sits at acBuffer[k + 1]. For "ab" the expected string has 3 bytes, so
        // guards are checked from index 4 to 8; for a refused text it is empty and the check spans
        // the whole field, 1 to 8.
        for (size_t i = c.strField.size() + 1; i <= kField; ++i)
            EXPECT_EQ(acBuffer[i], kGuard) << c.pcName << " byte " << i;
    }
}

// A text without a zero inside the field's length is read no further than that length.
TEST(CatalogTextTest, SourceIsReadNoFurtherThanTheField) {
    const std::vector<char> vecSource(kField, 'z');  // no terminating zero anywhere
    char acField[kField];
    EXPECT_EQ(CATALOG_CopyText(acField, kField, vecSource.data(), eCATALOG_TEXT_CUT), kField - 1);
    EXPECT_STREQ(acField, "zzzzzzz");
    EXPECT_EQ(CATALOG_CopyText(acField, kField, vecSource.data(), eCATALOG_TEXT_REFUSE), -1);
}

TEST(CatalogTextTest, FieldsWithoutRoomAreRefused) {
    char acField[1] = {kGuard};
    EXPECT_EQ(CATALOG_CopyText(acField, 0, "a", eCATALOG_TEXT_CUT), -1);
    EXPECT_EQ(CATALOG_CopyText(acField, -5, "a", eCATALOG_TEXT_CUT), -1);
    EXPECT_EQ(CATALOG_CopyText(nullptr, 8, "a", eCATALOG_TEXT_CUT), -1);
    EXPECT_EQ(acField[0], kGuard);
    // One byte is the smallest valid field: there is room for 0 characters, so the cut text is
    // just the zero and the result is 0, not -1.
    EXPECT_EQ(CATALOG_CopyText(acField, 1, "abc", eCATALOG_TEXT_CUT), 0);
    EXPECT_EQ(acField[0], '\0');
}

}  // namespace
