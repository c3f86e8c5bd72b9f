/*
 * Drives the converter through its flat interface and checks return codes, status, the kept error
 * word and the bytes written into the caller's records. The session test runs in the test process
 * itself, so it must leave no blocking code behind. The other scenarios are functions returning
 * bool: a child process runs each one and turns the result into its exit code. Within a scenario
 * the calls are mostly chained with &&, so their order is part of the check and the first mismatch
 * ends it.
 */
#include "g2p/g2p_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "g2p/g2p_en_test_set.h"
#include "hangul_charset.h"

namespace OSAC {
namespace {

// The converter keeps one state per process and a code above 7 blocks every later open, so each
// scenario that leaves such a code runs in a child process of its own; the others run here in turn.
#define IN_OWN_PROCESS(scenario) EXPECT_EXIT(std::exit((scenario) ? 0 : 1), ::testing::ExitedWithCode(0), "")

// Fields not named here stay zero, the allocation callbacks included, so the opens in these tests
// also cover a parameter block without callbacks.
_ZPH_G2P_Param Param(unsigned language, const char* root = nullptr) {
    _ZPH_G2P_Param param = {};
    param.language = language;
    param.root = root;
    return param;
}

// Every buffer starts as "-" and every number as -1, so a record the converter did not touch can
// be told from a written one. The pointers in words lead into the same object, so a copy would
// still point at the buffers of its source.
struct Records {
    char word[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER];
    char phones[ZPH_G2P_MAX_WORDS][ZPH_G2P_PHONE_BUFFER];
    _Word words[ZPH_G2P_MAX_WORDS];
    Records() {
        for (int i = 0; i < ZPH_G2P_MAX_WORDS; ++i) {
            std::strcpy(word[i], "-");
            std::strcpy(phones[i], "-");
            words[i] = {word[i], phones[i], -1, -1};
        }
    }
};

// Whatever number of records is offered, Korean writes the whole text into one record. In the
// expected phones the blank between the two words is gone and the K before it has turned the
// following s into S, so the sound rules act across blanks.
bool KoreanWritesOneRecord() {
    _ZPH_G2P_Param param = Param(ZPH_G2P_LANG_KR);
    std::string text;
    if (ZPH_G2P_Open(&param) != 0 || !ConvertText("EUC-KR", "UTF-8", "한국 사람", &text))
        return false;
    bool one = true;
    for (int offered : {1, 2, 15}) {
        Records records;
        int count = offered;
        one = one && ZPH_G2P_Run(text.c_str(), records.words, &count) == 0 && count == 1 &&
              std::string(records.phones[0]) == "h a N g u K S a r a M" && records.words[0].kind == 2 &&
              std::string(records.word[1]) == "-";
    }
    // The status is read before Close because Close sets it back to closed; both values are part
    // of the result.
    const bool ran = ZPH_G2P_GetStatus() == ZPH_G2P_STATUS_RUN;
    return ZPH_G2P_Close() == 0 && one && ran && ZPH_G2P_GetStatus() == ZPH_G2P_STATUS_CLOSED;
}

// The only error raised here is the second open's 2, which is not above 7, so Close and the Korean
// session at the end can still succeed in this process.
TEST(G2pInterface, StatesOfAGoodSession) {
    EXPECT_STREQ("1.2.0", ZPH_G2P_GetVersion());
    EXPECT_EQ(ZPH_G2P_STATUS_CLOSED, ZPH_G2P_GetStatus());
    EXPECT_EQ(0u, ZPH_G2P_Close());
    EXPECT_EQ(ZPH_G2P_STATUS_CLOSED, ZPH_G2P_GetStatus());
    _ZPH_G2P_Param spanish = Param(ZPH_G2P_LANG_SP);
    ASSERT_EQ(0u, ZPH_G2P_Open(&spanish));
    EXPECT_EQ(ZPH_G2P_STATUS_OPEN, ZPH_G2P_GetStatus());
    EXPECT_STREQ("1.2.0", ZPH_G2P_GetVersion());
    // A second open: 2, the error word replaced by it, the converter still open with its language.
    _ZPH_G2P_Param korean = Param(ZPH_G2P_LANG_KR);
    EXPECT_EQ(ZPH_G2P_E_STATE, ZPH_G2P_Open(&korean));
    EXPECT_EQ(ZPH_G2P_E_STATE, ZPH_G2P_GetErrorCode());
    Records records;
    int count = ZPH_G2P_MAX_WORDS;
    EXPECT_EQ(0u, ZPH_G2P_Run("llave", records.words, &count));
    EXPECT_EQ(1, count);
    // One record carries both readings of the word. The comparison is exact, including the two
    // blanks after the bar.
    EXPECT_STREQ("j a b e |  l a b e", records.phones[0]);
    EXPECT_EQ(ZPH_G2P_STATUS_RUN, ZPH_G2P_GetStatus());
    EXPECT_EQ(0u, ZPH_G2P_Reset());
    EXPECT_EQ(ZPH_G2P_STATUS_RESET, ZPH_G2P_GetStatus());
    EXPECT_EQ(0u, ZPH_G2P_Close());
    EXPECT_EQ(ZPH_G2P_STATUS_CLOSED, ZPH_G2P_GetStatus());
    EXPECT_STREQ("1.2.0", ZPH_G2P_GetVersion());
    EXPECT_TRUE(KoreanWritesOneRecord());
}

// A failed model load leaves the converter closed, yet its code answers the next open even though
// Korean is asked for. Close still returns 0 and the version can still be read.
bool EnglishFailureKept(unsigned language) {
    _ZPH_G2P_Param param = Param(language, "/nonexistent");
    _ZPH_G2P_Param korean = Param(ZPH_G2P_LANG_KR);
    return ZPH_G2P_Open(&param) == ZPH_G2P_E_MODEL && ZPH_G2P_GetStatus() == ZPH_G2P_STATUS_CLOSED &&
           ZPH_G2P_Open(&korean) == ZPH_G2P_E_MODEL && ZPH_G2P_GetErrorCode() == ZPH_G2P_E_MODEL &&
           ZPH_G2P_Close() == 0 && std::strcmp(ZPH_G2P_GetVersion(), "1.2.0") == 0;
}

// A language code without a module of its own falls to English, so it needs a model root like
// English does. The two readings of the word share one record, joined by a bar.
bool UnknownLanguageIsEnglish(const std::string& root) {
    _ZPH_G2P_Param param = Param(3, root.c_str());
    Records records;
    int count = ZPH_G2P_MAX_WORDS;
    return ZPH_G2P_Open(&param) == 0 && ZPH_G2P_Run("hello", records.words, &count) == 0 && count == 1 &&
           std::string(records.phones[0]) == "hh> ah0 l> ow1 | hh> eh0 l> ow1" && ZPH_G2P_Close() == 0;
}

// Run and Reset on a closed converter leave their code behind. The last call therefore gets that
// code back, not the argument error which a null parameter block gives in a fresh process.
bool BeforeOpen() {
    Records records;
    int count = 1;
    return ZPH_G2P_Run("a", records.words, &count) == ZPH_G2P_E_NOT_OPEN &&
           ZPH_G2P_Reset() == ZPH_G2P_E_NOT_OPEN && ZPH_G2P_GetErrorCode() == ZPH_G2P_E_NOT_OPEN &&
           ZPH_G2P_Open(nullptr) == ZPH_G2P_E_NOT_OPEN;
}

bool WithoutParameters() {
    return ZPH_G2P_Open(nullptr) == ZPH_G2P_E_ARGUMENT && ZPH_G2P_GetErrorCode() == 512;
}

// Errors of a run are kept for later opens, and runs on the open converter go on.
bool RunErrorsKept() {
    // Each step is stored in its own bool so that all the runs take place whatever the earlier
    // ones returned; the kept error word is compared only after them.
    _ZPH_G2P_Param spanish = Param(ZPH_G2P_LANG_SP);
    Records records;
    int count = 1;
    const bool opened = ZPH_G2P_Open(&spanish) == 0;
    const bool noText = ZPH_G2P_Run(nullptr, records.words, &count) == ZPH_G2P_E_ARGUMENT;
    const bool tooMany = ZPH_G2P_Run("uno dos", records.words, &count) == ZPH_G2P_E_NO_ROOM && count == 1;
    const bool stillRuns = ZPH_G2P_Run("uno", records.words, &count) == 0 && count == 1;
    // The codes are collected by OR, so the word holds both failures at once, and the successful
    // run between them and the open removes neither.
    const unsigned kept = ZPH_G2P_E_ARGUMENT | ZPH_G2P_E_NO_ROOM;
    return opened && noText && tooMany && stillRuns && ZPH_G2P_GetErrorCode() == kept &&
           ZPH_G2P_Close() == 0 && ZPH_G2P_Open(&spanish) == kept;
}

// Blanks and punctuation give no jamo, so the run stops before it writes a record: the count keeps
// the 3 that went in and the status stays at open.
bool KoreanNoPhone() {
    _ZPH_G2P_Param korean = Param(ZPH_G2P_LANG_KR);
    Records records;
    int count = 3;
    return ZPH_G2P_Open(&korean) == 0 && ZPH_G2P_Run(" .,", records.words, &count) == ZPH_G2P_E_NO_PHONE &&
           count == 3 && ZPH_G2P_GetStatus() == ZPH_G2P_STATUS_OPEN;
}

// Texts of any bytes and lengths: every run ends with a code of the interface, and nothing is
// written past the 15 records of 50-byte words and 400-byte phone strings that it is given.
bool AnyTextStaysInItsRecords(unsigned language, const char* root) {
    _ZPH_G2P_Param param = Param(language, root);
    if (ZPH_G2P_Open(&param) != 0)
        return false;
    constexpr int kGuard = 16;
    static char word[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER + kGuard];
    static char phones[ZPH_G2P_MAX_WORDS][ZPH_G2P_PHONE_BUFFER + kGuard];
    _Word words[ZPH_G2P_MAX_WORDS];
    // A fixed seed per language makes every run of the test produce the same texts, so a failure
    // can be repeated.
    std::mt19937 random(language);
    bool kept = true;
    for (int t = 0; t < 3000 && kept; ++t) {
        std::memset(word, 0x7E, sizeof word);
        std::memset(phones, 0x7E, sizeof phones);
        for (int i = 0; i < ZPH_G2P_MAX_WORDS; ++i)
            words[i] = {word[i], phones[i], 0, 0};
        // Lengths run from 0 to 319, so the empty text and texts longer than a word buffer both
        // occur.
        std::string text(random() % 320, ' ');
        const bool letters = t % 2 == 0;  // half of them letters, digits and blanks
        // The last four of the 20 characters are bytes of two-byte Korean characters drawn singly,
        // so they may pair up or stand alone. The other half of the texts uses 1 to 255; a 0 would
        // end the text early.
        for (char& c : text)
            c = letters ? "ab cdeiou 7.&Zyx\xB0\xA1\xC7\xD1"[random() % 20]
                        : static_cast<char>(1 + random() % 255);
        int count = ZPH_G2P_MAX_WORDS;
        const unsigned code = ZPH_G2P_Run(text.c_str(), words, &count);
        kept = (code == 0 || code == ZPH_G2P_E_NO_ROOM || code == ZPH_G2P_E_NO_PHONE) && count >= 0 &&
               count <= ZPH_G2P_MAX_WORDS;
        // The guard bytes are checked after every run, failed ones included, since a run may write
        // before it gives up.
        for (int i = 0; i < ZPH_G2P_MAX_WORDS && kept; ++i)
            for (int g = 0; g < kGuard; ++g)
                kept = kept && word[i][ZPH_G2P_WORD_BUFFER + g] == 0x7E &&
                       phones[i][ZPH_G2P_PHONE_BUFFER + g] == 0x7E;
        // Terminators are required only in the records reported by a successful run; after a
        // failure the contents are left open.
        for (int i = 0; i < count && code == 0 && kept; ++i)
            kept = std::memchr(word[i], '\0', ZPH_G2P_WORD_BUFFER) != nullptr &&
                   std::memchr(phones[i], '\0', ZPH_G2P_PHONE_BUFFER) != nullptr;
    }
    return ZPH_G2P_Close() == 0 && kept;
}

TEST(G2pInterface, AnyTextStaysInItsRecords) {
    const std::string root = SmallEnglishRoot("any_text");
    IN_OWN_PROCESS(AnyTextStaysInItsRecords(ZPH_G2P_LANG_KR, nullptr));
    IN_OWN_PROCESS(AnyTextStaysInItsRecords(ZPH_G2P_LANG_SP, nullptr));
    IN_OWN_PROCESS(AnyTextStaysInItsRecords(ZPH_G2P_LANG_EN, root.c_str()));
}

TEST(G2pInterface, CodesThatStay) {
    const std::string root = SmallEnglishRoot("interface");
    IN_OWN_PROCESS(EnglishFailureKept(ZPH_G2P_LANG_EN));
    // The code 7 names no language and takes the English path, so it must fail on the missing
    // model in the same way.
    IN_OWN_PROCESS(EnglishFailureKept(7));
    IN_OWN_PROCESS(UnknownLanguageIsEnglish(root));
    IN_OWN_PROCESS(BeforeOpen());
    IN_OWN_PROCESS(WithoutParameters());
    IN_OWN_PROCESS(RunErrorsKept());
    IN_OWN_PROCESS(KoreanNoPhone());
}

}  // namespace
}  // namespace OSAC
