#include "base/nstring_std.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A derived string may leave its buffer unset; the conversion must not read through it.
class NullBufferString : public NString {
public:
    NullBufferString() {
        m_pcData = nullptr;
        m_nLength = 0;
    }
};

TEST(NStringStdTest, KeepsEveryByte) {
    const std::string kHangul("\xc7\xd1\xb1\xdb", 4);  // EUC-KR, high bytes that read negative
    const std::string kZeroInside("ab\0cd", 5);
    struct Case {
        NString s;
        std::string sExpected;
    };
    const Case cases[] = {
        {NString(), ""},
        {NString(""), ""},
        {NString("sil"), "sil"},
        {NString(kHangul.data(), 4), kHangul},
        {NString(kZeroInside.data(), 5), kZeroInside},
        {NString('\0', 3), std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        const std::string sGot = ToStdString(c.s);
        EXPECT_EQ(sGot.size(), c.s.length());
        EXPECT_EQ(sGot, c.sExpected);
    }
}

TEST(NStringStdTest, NullBufferGivesEmpty) {
    const NullBufferString s;
    ASSERT_EQ(s.pointer(), nullptr);
    EXPECT_EQ(ToStdString(s), "");
}

}  // namespace
