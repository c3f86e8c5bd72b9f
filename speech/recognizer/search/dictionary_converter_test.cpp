// The dictionary when the converter fails. A program of its own: once the converter has
// returned an error it refuses every later opening in the process, so these tests run in order.
#include <gtest/gtest.h>

#include <string>

#include "networks/ngrammararray.h"
#include "search/dictionary.h"
#include "search/dictionary_test_util.h"

namespace {

TEST(DictionaryConverter, AWordTheConverterRefusesIsNotAdded) {
    test_support::CTempFolder folder("dictionary_converter_test");
    SymbolMap phones;
    dictionary_test::FillPhones(phones);
    Dictionary dictionary;
    ASSERT_TRUE(dictionary.init(&phones, "KR", nullptr));
    ASSERT_TRUE(dictionary.read(dictionary_test::WriteFile(folder, "words.dic", "a a\n").c_str()));

    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, dictionary.add("?!"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("converter refused ?!"));
    EXPECT_EQ(nullptr, dictionary.lookup("?!"));

    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, dictionary.addSW("phrase", "a [ ?! ]"));
    EXPECT_NE("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(nullptr, dictionary.lookup("phrase"));
    EXPECT_EQ(1u, dictionary.grammarList()->size());
    // The converter goes on with the next word.
    ASSERT_NE(nullptr, dictionary.add("3"));
}

TEST(DictionaryConverter, WithoutALanguageEnglishIsOpenedFromTheFolder) {
    SymbolMap phones;
    dictionary_test::FillPhones(phones);
    Dictionary dictionary;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // No model in that folder (and the error before): the converter stays closed.
    EXPECT_FALSE(dictionary.init(&phones, nullptr, "/no/such/g2p"));
    EXPECT_EQ("G2P: language=EN, binary_path=/no/such/g2p\n", testing::internal::GetCapturedStdout());
    EXPECT_NE("", testing::internal::GetCapturedStderr());
    // The rest is set up, so that a ".dic" of every word still serves.
    EXPECT_NE(nullptr, dictionary.grammarList());
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, dictionary.add("word"));
    testing::internal::GetCapturedStderr();

    // A language named but not known is English too, without the line.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dictionary.init(&phones, "XX", "/no/such/g2p"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_NE("", testing::internal::GetCapturedStderr());
}

}  // namespace
