// The pronunciation dictionary: both text formats read from real files, their refusals, the
// lookups and the engine's holder.
#include "networks/ndict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/tsdictionary.h"

namespace {

// The position in `names` becomes the phone's index, on which the checks of stored indices rest.
void BuildMap(NTokenMap& map, std::vector<std::string> const& names) {
    NArray<NString> array(static_cast<unsigned int>(names.size()));
    for (unsigned int i = 0; i < array.size(); ++i)
        array[i] = NString(names[i].c_str());
    map.build(array);
}

// Built at the first call and shared by the tests after it, so a dictionary made in a test points
// to a map that outlives it. The set has [] as a phone to tell it apart from an output symbol such
// as [OUT].
NTokenMap const& Phones() {
    static NTokenMap s_phones;
    if (s_phones.size() == 0)
        BuildMap(s_phones, {"sil", "x", "y", "z", "p", "[]"});
    return s_phones;
}

// Words as "orth=phones|phones;orth=..." in index order.
std::string Words(NPronDict const& dict) {
    std::string text;
    for (unsigned int w = 0; w < dict.size(); ++w) {
        text += (w == 0 ? "" : ";") + Text(dict[w].orth()) + "=";
        for (unsigned int k = 0; k < dict[w].pron().size(); ++k)
            text += (k == 0 ? "" : "|") + Text(dict.pronSymbols(w, k).join(" "));
    }
    return text;
}

// Reads `bytes` as a dictionary file; what it threw, or "" and the words.
std::string ReadAs(std::string const& bytes, NDictionaryFormat format, NPronDict& dict) {
    // The name is the one the expected messages below are built with, since the reader puts the
    // path into its errors.
    const std::string path = ScratchPath("ndict_test.dict");
    WriteBytes(path, bytes);
    std::string thrown = ThrownText([&] { dict.read(NString(path.c_str()), format); });
    std::remove(path.c_str());
    return thrown == "<nothing thrown>" ? Words(dict) : thrown;
}

}  // namespace

TEST(NPronDictTest, ReadsBothFormatsOrRefusesWithTheLine) {
    const std::string file = ScratchPath("ndict_test.dict");
    struct Case {
        NDictionaryFormat format;
        std::string bytes;
        std::string expected;
    };
    // A suffix of 0 counts as none, and (12) and W() have no suffix at all, so they stay words.
    // a(2) as a first line is refused because the numbers of a word begin at 0 or 1.
    const Case cases[] = {
        {TalemontFormat, "", ""},
        {TalemontFormat, "# only comments\n\t# more\n\n", ""},
        {TalemontFormat, "a(1)\tx y\na(2)\tz\nb\tp # comment\r\n", "a=x y|z;b=p"},
        {TalemontFormat, "abc(0)\tx\n", "abc=x"},
        {TalemontFormat, "(12)\ty\nW()\tx\n", "(12)=y;W()=x"},
        {TalemontFormat, "a#b\tx\n", "a#b=x"},
        {TalemontFormat, "a\tx\na(2)\tz\n",
         "NPronDict::readTalemont(): Dictionary File format error " + file +
             " line 2 - repeat prons not numbered\n"},
        {TalemontFormat, "a\tx\na\tz\n",
         "NPronDict::readTalemont(): Dictionary File format error " + file +
             " line 2 - repeat prons not numbered\n"},
        {TalemontFormat, "a(1)\tx\na(2)\ty\na\tz\n",
         "NPronDict::readTalemont(): Dictionary File format error " + file +
             " line 3 - repeat prons not numbered\n"},
        {TalemontFormat, "a(1)\tx\na(1)\tz\n",
         "NPronDict::readTalemont(): Dictionary File format error in " + file + " line 2\n"},
        {TalemontFormat, "a(2)\tx\n",
         "NPronDict::readTalemont(): Dictionary File format error in " + file + " line 1\n"},
        {TalemontFormat, "a(1)\tx\na(3)\ty\n",
         "NPronDict::readTalemont(): Dictionary File format error in " + file + " line 2\n"},
        {TalemontFormat, "a x y\n",
         "NPronDict::readTalemont(): Dictionary File format error in " + file + " line 1\n"},
        {TalemontFormat, "word\n",
         "NPronDict::readTalemont(): Dictionary File format error in " + file + " line 1\n"},
        {TalemontFormat, "\nb\tx\na\ty\n",
         "NPronDict::readTalemont(): Dictionary File " + file + " not in sorted order, line 3\n"},
        {TalemontFormat, "a\tq\n", "NTokenMap::operator[] - map does not contain q"},
        {HTKFormat, "a x y\na z\nb [B] p\n", "a=x y|z;b=p"},
        {HTKFormat, "#a\tx\n", "#a=x"},
        {HTKFormat, "w [] p\n", "w=[] p"},
        {HTKFormat, "w [OUT]\n",
         "NPronDict::readHTK(): Dictionary File format error in " + file +
             " line 1 - pronunciation missing\n"},
        {HTKFormat, "a x\nw\n",
         "NPronDict::readHTK(): Dictionary File format error in " + file + " line 2\n"},
        {HTKFormat, "b x\na y\n",
         "NPronDict::readHTK(): Dictionary File " + file + " not in sorted order, line 2\n"},
        // Words sort as unsigned bytes: an EUC-KR word follows the ASCII ones.
        {HTKFormat, "zz x\n\xb0\xa1 y\n", "zz=x;\xb0\xa1=y"},
        {HTKFormat, "\xb0\xa1 y\nzz x\n",
         "NPronDict::readHTK(): Dictionary File " + file + " not in sorted order, line 2\n"},
        {FestivalFormat, "a x\n", "NPronDict::readFestival(): Not supported yet!"},
        {static_cast<NDictionaryFormat>(3), "a x\n", "NPronDict::read(): Invalid file format specification"},
    };
    for (Case const& c : cases) {
        // A new dictionary for each case, so that words from one file cannot pass for the result
        // of the next.
        NPronDict dict(&Phones());
        EXPECT_EQ(ReadAs(c.bytes, c.format, dict), c.expected) << c.bytes;
    }
}

TEST(NPronDictTest, ARefusedReadKeepsTheWordsAndAMissingPhoneSetIsRefused) {
    NPronDict dict(&Phones());
    EXPECT_EQ(ReadAs("a\tx\n", TalemontFormat, dict), "a=x");
    EXPECT_NE(ReadAs("a\tx\na\ty\n", TalemontFormat, dict), "a=x");
    EXPECT_EQ(Words(dict), "a=x");
    // read clears the name index before it parses, so this lookup has to build it from the kept
    // words.
    EXPECT_EQ(dict(NString("a")), 0u);

    NPronDict bare(nullptr);
    EXPECT_EQ(ReadAs("a\tx\n", TalemontFormat, bare),
              "NPronDict::readTalemont(): Must set phone set before loading dictionary");
    EXPECT_EQ(ReadAs("a x\n", HTKFormat, bare),
              "NPronDict::readHTK(): Must set phone set before loading dictionary");
    // The phone set is checked before the word is fetched, so the empty dictionary is not indexed.
    EXPECT_EQ(ThrownText([&] { bare.pronSymbols(0, 0); }),
              "NPronDict::pronSymbols() - phoneset tokenmap not set");
    bare.setPhoneSet(&Phones());
    EXPECT_EQ(ThrownText([&] { bare.setPhoneSet(&Phones()); }),
              "NPronDict::setPhoneSet(): Expecting a NULL phone set pointer");
}

TEST(NPronDictTest, WrittenFilesReadBackToTheSameWords) {
    const char* const source = "a(1)\tx y\na(2)\tz\nb\tp\nc\tsil x\n";
    // The source is read as Talemont both times, and `format` is used for writing and for reading
    // back, so the HTK round also converts.
    for (NDictionaryFormat format : {TalemontFormat, HTKFormat}) {
        NPronDict dict(&Phones());
        ASSERT_EQ(ReadAs(source, TalemontFormat, dict), "a=x y|z;b=p;c=sil x");
        const std::string path = ScratchPath("ndict_test.written");
        dict.write(NString(path.c_str()), format);
        const std::string written = ReadBytes(path);
        std::remove(path.c_str());
        NPronDict again(&Phones());
        EXPECT_EQ(ReadAs(written, format, again), "a=x y|z;b=p;c=sil x");
        // Talemont output is two comment lines and then the source byte for byte. In HTK the
        // numbers go, and the repeated name alone joins the pronunciations.
        if (format == TalemontFormat)
            EXPECT_EQ(written, "# Dictionary generated using NPronDict::writeTalemont()\n# Filename " + path +
                                   "\n" + source);
        else
            EXPECT_EQ(written, "a\tx y\na\tz\nb\tp\nc\tsil x\n");
    }
    NPronDict dict(&Phones());
    // A word without pronunciations would have no line in the file. The refusal comes while the
    // text is still being put together, so the file is never created.
    dict.addWord(NWord(NString("empty")));
    EXPECT_EQ(ThrownText([&] { dict.write(NString(ScratchPath("never").c_str()), HTKFormat); }),
              "NPronDict::writeTalemont() - word has no prons");
    EXPECT_EQ(ReadBytes(ScratchPath("never")), "<missing>");
}

TEST(NPronDictTest, LookupsFindWordsAndGrowWithAddedWords) {
    NPronDict dict(&Phones());
    ASSERT_EQ(ReadAs("", TalemontFormat, dict), "");
    EXPECT_EQ(dict(NString("a")), NPronDict::kNone);
    // Lookup works by hash, so the words need not be sorted: w10 is added after w2 although it
    // sorts before it.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(dict.addWord(NWord(NString(("w" + std::to_string(i)).c_str()))),
                  static_cast<unsigned int>(i));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(dict(NString(("w" + std::to_string(i)).c_str())), static_cast<unsigned int>(i));
    EXPECT_EQ(dict(NString("w40")), NPronDict::kNone);

    // Indices come back in the order asked for, not in dictionary order. One unknown name refuses
    // the whole list, although w3 and w1 can be found.
    NLinkedList<NString> names;
    names.append("w3");
    names.append("w1");
    NLinkedList<unsigned int> indices = dict(names);
    EXPECT_EQ(indices[0], 3u);
    EXPECT_EQ(indices[1], 1u);
    names.append("nope");
    EXPECT_EQ(ThrownText([&] { dict(names); }),
              "NPronDict::operator() - cannot find word nope in dictionary");

    // The number 0 has two meanings, which `out` tells apart: WORD(0) loses its suffix and gives
    // WORD, while texts without a valid suffix come back whole. ab) is too short to hold one and
    // a(x) has no digit.
    struct Strip {
        const char* in;
        unsigned int number;
        const char* out;
    };
    for (Strip const& s :
         {Strip{"WORD(12)", 12, "WORD"}, Strip{"WORD(0)", 0, "WORD"}, Strip{"(12)", 0, "(12)"},
          Strip{"W()", 0, "W()"}, Strip{"ab)", 0, "ab)"}, Strip{"a(x)", 0, "a(x)"}}) {
        NString out;
        EXPECT_EQ(dict.stripPronNum(NString(s.in), out), s.number) << s.in;
        EXPECT_EQ(Text(out), s.out) << s.in;
    }
}

TEST(NPronDictTest, LargePhoneSetsKeepSixteenBitIndices) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("ph" + std::to_string(i));
    // 253 phones are the most a narrow dictionary takes, so the two counts lie on either side of
    // the change.
    for (unsigned int count : {253u, 254u}) {
        NTokenMap map;
        BuildMap(map, std::vector<std::string>(names.begin(), names.begin() + count));
        NPronDict dict(&map);
        EXPECT_EQ(dict.wide(), count == 254u);
        ASSERT_EQ(ReadAs("a\tph252 ph0 ph" + std::to_string(count - 1) + "\n", TalemontFormat, dict),
                  "a=ph252 ph0 ph" + std::to_string(count - 1));
        // Three phones take three bytes when narrow and six when wide.
        EXPECT_EQ(dict[0].pron().head().data().size(), count == 254u ? 6u : 3u);
    }
    // Indices above 255 show that both bytes are kept: in one byte 299 would come back as 43 and
    // 256 as 0.
    NTokenMap large;
    BuildMap(large, names);
    NPronDict dict(&large);
    EXPECT_EQ(ReadAs("a\tph299 ph256 ph1\n", TalemontFormat, dict), "a=ph299 ph256 ph1");
    EXPECT_EQ(dict[0].pron().head().phone(0), 299u);
}

// The holder takes its two files in a fixed order, phone set and then dictionary, each once.
// Before its file is loaded, asking for either raises an error instead of giving a null pointer.
TEST(TSDictionaryTest, LoadsThePhoneSetThenTheDictionaryOnce) {
    const std::string phones = ScratchPath("tsdict.phones");
    const std::string words = ScratchPath("tsdict.dict");
    // The phone list file begins with the number of names, here 300, and has one name to a line.
    std::string list = "300\n";
    for (int i = 0; i < 300; ++i)
        list += "ph" + std::to_string(i) + "\n";
    WriteBytes(phones, list);
    // ph280 has an index above 255, so it comes back intact in the words below if the dictionary
    // follows the size of the phone set.
    WriteBytes(words, "go\tph1 ph280\nhome\tph2\n");
    TSDictionary holder;
    EXPECT_EQ(ThrownText([&] { holder.dictP(); }), "TSDictionary::dictP() - dictionary not loaded");
    EXPECT_EQ(ThrownText([&] { holder.phoneSetP(); }), "TSDictionary::phoneSetP() - dictionary not loaded");
    EXPECT_EQ(ThrownText([&] { holder.loadDictionary(NString(words.c_str())); }),
              "TSDictionary::loadDictionary() - phoneset not loaded");
    holder.loadPhoneSet(NString(phones.c_str()));
    EXPECT_EQ(ThrownText([&] { holder.loadPhoneSet(NString(phones.c_str())); }),
              "TSDictionary::loadPhoneSet() - phoneset already loaded");
    EXPECT_EQ(ThrownText([&] { holder.dictP(); }), "TSDictionary::dictP() - dictionary not loaded");
    holder.loadDictionary(NString(words.c_str()));
    EXPECT_EQ(ThrownText([&] { holder.loadDictionary(NString(words.c_str())); }),
              "TSDictionary::loadDictionary() - dictionary already loaded");
    EXPECT_EQ(Words(*holder.dictP()), "go=ph1 ph280;home=ph2");
    // 300 phones are above the limit of 253, so the dictionary must have gone wide once the phone
    // set was filled.
    EXPECT_TRUE(holder.dictP()->wide());
    EXPECT_EQ((*holder.dictP())(NString("home")), 1u);
    EXPECT_EQ(holder.phoneSetP()->size(), 300u);
    std::remove(phones.c_str());
    std::remove(words.c_str());
}
