/*
 * Covers the configuration reader from outside: the tests write text to scratch files, load it and
 * compare keys, typed values or error messages. Loaded does the writing and loading, and
 * SortedKeys makes key lists comparable whatever order the table gives. Error texts are compared
 * whole, so a reworded message breaks these tests.
 */
#include "base/ncfgfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

NConfigFile Loaded(std::string const& sName, std::string const& sText) {
    const std::string sPath = ScratchPath(sName);
    WriteBytes(sPath, sText);
    NConfigFile file;
    file.init(N(sPath));
    return file;
}

std::vector<std::string> SortedKeys(NConfigFile const& file) {
    std::vector<std::string> keys;
    const NLinkedList<NString> list = file.getKeys();
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        keys.push_back(Text(p->m_tValue));
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

// One text holds the format's edge cases: a CRLF line end, doubled and leading '=', a '#' inside a
// value, a repeated key and a last line without a newline.
TEST(NConfigFileTest, SettingsAndTheirTypes) {
    const NConfigFile file =
        Loaded("front.cfg",
               "# front end\nSOURCERATE = 625\nPREEMCOEF=0.97\r\nUSEHAMMING = T\nZMEANSOURCE = F\n"
               "A==B\n=C=D\nNOTE = B # note\nSOURCERATE = 626\n\nLAST = x");
    EXPECT_EQ(SortedKeys(file), (std::vector<std::string>{"A", "C", "LAST", "NOTE", "PREEMCOEF", "SOURCERATE",
                                                          "USEHAMMING", "ZMEANSOURCE"}));
    // The later 626 replaces 625, and the key is listed once.
    EXPECT_EQ(file.iOpt("SOURCERATE"), 626);
    EXPECT_FLOAT_EQ(file.fOpt("PREEMCOEF"), 0.97f);
    EXPECT_TRUE(file.bOpt("USEHAMMING"));
    EXPECT_FALSE(file.bOpt("ZMEANSOURCE"));
    EXPECT_EQ(Text(file.sOpt("A")), "B");
    EXPECT_EQ(Text(file.sOpt("C")), "D");
    // Only a '#' in the first column starts a comment.
    EXPECT_EQ(Text(file.sOpt("NOTE")), "B # note");
    EXPECT_EQ(Text(file.sOpt("LAST")), "x");

    struct Case {
        std::function<void()> call;
        std::string sError;
    };
    // A has the value B, which is neither a number nor a bool; the missing key gives the list's
    // error.
    const Case cases[] = {
        {[&] { file.bOpt("A"); }, "NConfigFile::bOpt() - B is not a bool ('T' or 'F')\n"},
        {[&] { file.iOpt("PREEMCOEF"); }, "NConfigFile::iOpt() - 0.97 is not an int\n"},
        {[&] { file.fOpt("A"); }, "NConfigFile::fOpt() - B is not a float\n"},
        {[&] { file.sOpt("MISSING"); }, "NLinkedList::get Attempted to get element that is not in list"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ThrownText(c.call), c.sError);
}

TEST(NConfigFileTest, BadLinesAndEarlyCallsAreRefused) {
    // Blanks alone and an indented '#' are not skipped: both give one field instead of two. The
    // inner '\r' does not end a line, so the last entry gives three fields.
    for (std::string const sLine : {"A =", "= B", "A = B = C", "   ", " # note", "A = 1\rB = 2"}) {
        const std::string sPath = ScratchPath("bad.cfg");
        WriteBytes(sPath, "OK = 1\n" + sLine + "\n");
        NConfigFile file;
        EXPECT_EQ(ThrownText([&] { file.init(N(sPath)); }),
                  "Invalid line '" + sLine + "' not in form KEY = VALUE");
    }
    // Only exact T and F count, so common spellings of true are refused too.
    for (std::string const sTrue : {"TRUE", "true", "1"}) {
        const NConfigFile file = Loaded("bools.cfg", "B = " + sTrue + "\n");
        EXPECT_EQ(ThrownText([&] { file.bOpt("B"); }),
                  "NConfigFile::bOpt() - " + sTrue + " is not a bool ('T' or 'F')\n");
    }
    NConfigFile fresh;
    // The message carries the getter's name, so all five are called on the object that was never
    // loaded.
    for (char const* pcGetter : {"getKeys", "sOpt", "fOpt", "bOpt", "iOpt"}) {
        const std::string sGetter(pcGetter);
        const std::string sText = ThrownText([&] {
            if (sGetter == "getKeys")
                fresh.getKeys();
            else if (sGetter == "sOpt")
                fresh.sOpt("A");
            else if (sGetter == "fOpt")
                fresh.fOpt("A");
            else if (sGetter == "bOpt")
                fresh.bOpt("A");
            else
                fresh.iOpt("A");
        });
        EXPECT_EQ(sText, "NConfigFile::" + sGetter + "() - NConfigFile::init() has to be called first");
    }
    // The message is that of NFile, which throws before init gets to its own check.
    EXPECT_EQ(ThrownText([&] { fresh.init(N(ScratchPath("none.cfg"))); }),
              "NFile::open() - file " + ScratchPath("none.cfg") + " failed to open (mode r)");
}

// Forty keys exceed the 15 buckets that init asks for at first, so the table is resized on the way
// and earlier settings must stay reachable.
TEST(NConfigFileTest, TheTableGrowsWithTheFileAndASecondInitStartsAfresh) {
    std::string sText;
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        keys.push_back("KEY" + std::to_string(i));
        sText += keys.back() + " = " + std::to_string(i * 3) + "\n";
    }
    std::sort(keys.begin(), keys.end());
    NConfigFile file = Loaded("forty.cfg", sText);
    EXPECT_EQ(SortedKeys(file), keys);
    EXPECT_EQ(file.iOpt("KEY39"), 117);

    WriteBytes(ScratchPath("empty.cfg"), "");
    // Loading an empty file must drop the forty old keys.
    file.init(N(ScratchPath("empty.cfg")));
    EXPECT_TRUE(SortedKeys(file).empty());
    EXPECT_EQ(ThrownText([&] { file.sOpt("KEY1"); }),
              "NLinkedList::get Attempted to get element that is not in list");
}
