// The text holder and the name suffix of the canned messages.
#include "hsyn_synthesis_entry_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hsyn_synthesis_entry_testdata.h"

namespace {

// Copies the held text, so the next PUSH_TEXT can't change a string already taken for comparison.
std::string Held() {
    return reinterpret_cast<const char*>(POP_TEXT());
}

}  // namespace

TEST(TextHolder, KeepsATextOfAtMost199BytesAndNamesALongerOne) {
    const std::string message = Cp949("입력문장이 이백 바이트를 넘었습니다.");
    // Pins the message at 36 bytes and its terminator, the size the words header states.
    ASSERT_EQ(message.size() + 1, 37u);
    const struct {
        std::string text, held;
    } cases[] = {
        {"", ""},
        {Cp949("청소를 시작합니다."), Cp949("청소를 시작합니다.")},
        {std::string(199, 'a'), std::string(199, 'a')},
        {std::string(200, 'a'), message},
        {std::string(1000, 'b'), message},
    };
    // The lengths 199 and 200 sit on either side of the limit; the empty text shows that nothing
    // of an earlier one remains.
    for (const auto& c : cases) {
        std::string text = c.text;
        PUSH_TEXT(reinterpret_cast<unsigned char*>(&text[0]));
        EXPECT_EQ(Held(), c.held) << c.text.size();
    }
}

// A name of 195 bytes is the longest kept whole: 195 + 4 + 1 fills the 200 bytes. One byte more
// already costs the name its end. The syllable case starts at 1 + 99 * 2 = 199 bytes and keeps 1 +
// 97 * 2 = 195.
TEST(TextHolder, TheNameSuffixFitsItsBuffer) {
    const std::string suffix = Cp949("님의");
    const struct {
        std::string name, result;
    } cases[] = {
        {Cp949("홍길동"), Cp949("홍길동님의")},
        {"", suffix},
        {std::string(195, 'a'), std::string(195, 'a') + suffix},
        {std::string(196, 'a'), std::string(195, 'a') + suffix},
        {std::string(199, 'a'), std::string(195, 'a') + suffix},
        // A cut name ends on a whole syllable: 'a' and 97 of its 99.
        {"a" + Repeat(Cp949("가"), 99), "a" + Repeat(Cp949("가"), 97) + suffix},
    };
    for (const auto& c : cases) {
        // Eight guard bytes follow the real buffer. The longest name, 199 bytes and its
        // terminator, ends just before them, so the test's own copying leaves them alone.
        unsigned char buffer[TTS_NAME_BUFFER + 8];
        std::memset(buffer, 0x55, sizeof buffer);
        std::memcpy(buffer, c.name.data(), c.name.size());
        buffer[c.name.size()] = 0;
        CheckName(buffer, 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), c.result) << c.name.size();
        // A changed guard byte means that CheckName wrote beyond TTS_NAME_BUFFER, which comparing
        // the strings alone could miss.
        for (size_t k = TTS_NAME_BUFFER; k < sizeof buffer; ++k)
            EXPECT_EQ(buffer[k], 0x55) << "written past the buffer";
    }
}
