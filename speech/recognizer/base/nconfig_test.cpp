/*
 * Exercises the sectioned configuration with texts given directly and with files written to
 * scratch folders. The two Listing overloads turn a loaded configuration and a table of expected
 * options into the same sorted lines, so a whole load is checked with one comparison and surplus
 * options show up as well as absent ones. Failures are checked by their full message, which also
 * pins down the line or file that it names.
 */
#include "base/nconfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// Holds plain pointers, so the texts must outlive the list; literals do, while paths known only at
// run time are patched in later.
struct Option {
    char const* pcSection;
    char const* pcName;
    char const* pcValue;
};

// Every option of the configuration as "[section] name = value", sorted.
std::vector<std::string> Listing(NConfig const& config) {
    std::vector<std::string> lines;
    const NLinkedList<NString> sections = config.sectionNames();
    for (auto* s = sections.firstElement(); s != nullptr; s = s->m_pNext) {
        NConfigSection const& section = config.section(s->m_tValue);
        const NLinkedList<NString> names = section.optionNames();
        for (auto* o = names.firstElement(); o != nullptr; o = o->m_pNext)
            lines.push_back("[" + Text(s->m_tValue) + "] " + Text(o->m_tValue) + " = " +
                            Text(section.sOpt(o->m_tValue)));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Builds the same line format as the overload above, so that expected and loaded options compare
// as plain lists.
std::vector<std::string> Listing(std::vector<Option> const& options) {
    std::vector<std::string> lines;
    for (Option const& o : options)
        lines.push_back(std::string("[") + o.pcSection + "] " + o.pcName + " = " + o.pcValue);
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

TEST(NConfigTest, TextsLoadAsTheFormatSays) {
    struct Case {
        char const* pcText;
        std::vector<Option> options;
    };
    // In order: both separators; a colon winning over an earlier equals sign; comment and line-end
    // rules; headers that do not count; a name with blanks and lines that are skipped; a section
    // reopened; the root marker, expanded in values only; include lines that are ignored because
    // they are indented or capitalised.
    const Case cases[] = {
        {"[main]\nnbest: 5\nbeam = 200.5", {{"main", "nbest", "5"}, {"main", "beam", "200.5"}}},
        {"[t]\nstart = 12:30\na: b = c", {{"t", "start = 12", "30"}, {"t", "a", "b = c"}}},
        {"[c]\r\nx = 1 # comment\ry = a#b\n\nz = 1;2\nw = 1 ;2\nv=\n",
         {{"c", "x", "1"}, {"c", "y", "a#b"}, {"c", "z", "1;2"}, {"c", "w", "1"}, {"c", "v", ""}}},
        {"[a]\n[main] # comment\nx = 1\n  [b]\ny = 2", {{"a", "x", "1"}, {"a", "y", "2"}}},
        {"[ main ]\nx = 1\nnothing here\n= empty name\n", {{" main ", "x", "1"}}},
        {"[s]\nx = 1\n[t]\ny = 2\n[s]\nx = 3\nz = 4", {{"s", "x", "3"}, {"s", "z", "4"}, {"t", "y", "2"}}},
        {"[r]\n$(NROOT)/n = $(NROOT)/am/$(NROOT)", {{"r", "$(NROOT)/n", "/data/vr/am//data/vr"}}},
        {"[i]\n  #include \"nowhere.cfg\"\n#Include \"nowhere.cfg\"\nx = 1", {{"i", "x", "1"}}},
    };
    for (Case const& c : cases) {
        NConfig config;
        config.loadString(c.pcText, "/data/vr", "");
        EXPECT_EQ(Listing(config), Listing(c.options)) << c.pcText;
    }

    NConfig config;
    config.loadString("[main]\nnbest: 5\nbeam = 200.5\n[]\n", "", "");
    EXPECT_EQ(config.section("main").iOpt("nbest"), 5);
    EXPECT_FLOAT_EQ(config.section("main").fOpt("beam"), 200.5f);
    // The empty section can be looked up, though loading puts no option in it.
    EXPECT_TRUE(config.hasSection(""));
    EXPECT_FALSE(config.hasSection("other"));
}

TEST(NConfigTest, LoadErrorsNameTheLine) {
    struct Case {
        char const* pcText;
        std::string sError;
    };
    const Case cases[] = {
        {"x = 1", "NConfig::load() - No options allowed outside of section at line 0: x = 1"},
        {"\n\n# comment\nx = 1 # c",
         "NConfig::load() - No options allowed outside of section at line 1: x = 1 "},
        {"[]\nx = 1", "NConfig::load() - No options allowed outside of section at line 1: x = 1"},
        {"[a]\n#include\"x.cfg\"",
         "NConfig::load() - Missing whitespace after #include at #include\"x.cfg\""},
        {"[a]\n#include x.cfg", "NConfig::load() - Missing quotes #include at #include x.cfg"},
        {"[a]\n#include \"", "NConfig::load() - Missing quotes #include at #include \""},
        {"[a]\n#include", "Index 8 outside of range [0,7]"},
        {"[a]\n#include \"missing.cfg\"", "NFile::open() - file ./missing.cfg failed to open (mode r)"},
    };
    for (Case const& c : cases) {
        NConfig config;
        EXPECT_EQ(ThrownText([&] { config.loadString(c.pcText, "", ""); }), c.sError) << c.pcText;
    }
    // What came before the failing line stays.
    NConfig config;
    // The option under "[]" throws before the "[lost]" header is read.
    ThrownText([&] { config.loadString("[kept]\nx = 1\n[]\ny = 2\n[lost]", "", ""); });
    EXPECT_EQ(Text(config.section("kept").sOpt("x")), "1");
    EXPECT_FALSE(config.hasSection("lost"));
}

TEST(NConfigTest, TypedOptionsAndTheirErrors) {
    NConfig config;
    config.loadString("[s]\nb1 = 1\nb2 = YES\nb3 = No\nb4 = on\ni1 = -7\ni2 = 0x10\nf = 2.5e1\nf2 = x", "",
                      "");
    NConfigSection& s = config.section("s");
    EXPECT_TRUE(s.bOpt("b1"));
    EXPECT_TRUE(s.bOpt("b2"));
    EXPECT_FALSE(s.bOpt("b3"));
    EXPECT_EQ(s.iOpt("i1"), -7);
    EXPECT_FLOAT_EQ(s.fOpt("f"), 25.0f);
    // Loading strips values, but setOpt stores the text as given, so the trailing blank stays and
    // no accepted word matches.
    s.setOpt("b5", "yes ");
    struct Case {
        std::function<void()> call;
        std::string sError;
    };
    // The first four fail on conversion, the rest on lookup. "0x10" is refused because integers
    // are read in base 10. The last case reaches the const overload of section, which the others
    // do not.
    const Case cases[] = {
        {[&] { s.bOpt("b4"); }, "NConfigSection::bOpt() - Cannot extract bool from 'on' option s.b4"},
        {[&] { s.bOpt("b5"); }, "NConfigSection::bOpt() - Cannot extract bool from 'yes ' option s.b5"},
        {[&] { s.iOpt("i2"); }, "NConfigSection::iOpt() - Cannot extract integer from '0x10' option s.i2"},
        {[&] { s.fOpt("f2"); }, "NConfigSection::fOpt() - Cannot extract float from 'x' option s.f2"},
        {[&] { s.sOpt("no"); }, "NConfigSection::sOpt() - Option 'no' not found in section 's'"},
        {[&] { s.bOpt("no"); }, "NConfigSection::bOpt() - Option 'no' not found in section 's'"},
        {[&] { s.iOpt("no"); }, "NConfigSection::iOpt() - Option 'no' not found in section 's'"},
        {[&] { s.fOpt("no"); }, "NConfigSection::fOpt() - Option 'no' not found in section 's'"},
        {[&] { config.section("none"); }, "NConfigSection::section() - Section 'none' not found"},
        {[&] { static_cast<NConfig const&>(config).section("none"); },
         "NConfigSection::section() - Section 'none' not found"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ThrownText(c.call), c.sError);
}

TEST(NConfigTest, IncludesResolveAndMerge) {
    const std::string sDir = ScratchPath("cfg");
    const std::string sRoot = ScratchPath("root");
    ASSERT_EQ(RunProgram({"mkdir", "-p", sDir + "/sub", sRoot}), 0);
    // Options behind an include still belong to main: z = 3 follows a file that ended in the
    // section absolute.
    WriteBytes(sDir + "/main.cfg",
               "[main]\nx = 1\n#include \"sub/common.cfg\" ; relative\ny = $(NROOT)/y\n"
               "#include \"$(NROOT)/rooted.cfg\"\n#include \"" +
                   sDir + "/absolute.cfg\"\nz = 3\n");
    // The path deeper.cfg resolves against sub, not against the folder of main.cfg. This file then
    // opens main again, and its x = 2 replaces the 1 set earlier by the includer.
    WriteBytes(sDir + "/sub/common.cfg", "[common]\nc = 1\n#include \"deeper.cfg\"\n[main]\nx = 2\n");
    WriteBytes(sDir + "/sub/deeper.cfg", "[deep]\nd = 1\n");
    WriteBytes(sRoot + "/rooted.cfg", "[rooted]\nr = 1\n");
    WriteBytes(sDir + "/absolute.cfg", "[absolute]\na = 1\n");
    // The value of y depends on the scratch root, so it is left empty here and filled in below.
    const std::vector<Option> expected = {{"main", "x", "2"},    {"main", "y", ""},  {"main", "z", "3"},
                                          {"common", "c", "1"},  {"deep", "d", "1"}, {"rooted", "r", "1"},
                                          {"absolute", "a", "1"}};
    std::vector<std::string> lines = Listing(expected);
    for (std::string& line : lines)
        if (line == "[main] y = ")
            line += sRoot + "/y";
    // Sorted again, since a line was changed after the first sort.
    std::sort(lines.begin(), lines.end());

    NConfig fromFile;
    fromFile.load(N(sDir + "/main.cfg"), N(sRoot));
    EXPECT_EQ(Listing(fromFile), lines);
    // The same text given directly, placed by the file name, loads the same.
    NConfig fromText;
    // The name given here only places the includes; the text itself comes from the first argument.
    fromText.loadString(N(ReadBytes(sDir + "/main.cfg")), N(sRoot), N(sDir + "/main.cfg"));
    EXPECT_EQ(Listing(fromText), lines);

    // An included file starts without a section, whatever its includer had.
    WriteBytes(sDir + "/bare.cfg", "x = 1\n");
    NConfig bare;
    EXPECT_EQ(ThrownText([&] { bare.loadString(N("[a]\n#include \"" + sDir + "/bare.cfg\""), "", ""); }),
              "NConfig::load() - No options allowed outside of section at line 0: x = 1");
}

// Includes that lead back to a file still being loaded, or nest below level 32, must throw instead
// of recursing.
TEST(NConfigTest, CyclicAndTooDeepIncludesAreRefusedNamingTheFile) {
    const std::string sDir = ScratchPath("cycles");
    ASSERT_EQ(RunProgram({"mkdir", "-p", sDir}), 0);
    WriteBytes(sDir + "/self.cfg", "[s]\n#include \"self.cfg\"\n");
    WriteBytes(sDir + "/a.cfg", "[a]\n#include \"b.cfg\"\n");
    // Written as ./a.cfg so that only a comparison of real paths finds the cycle.
    WriteBytes(sDir + "/b.cfg", "[b]\n#include \"./a.cfg\"\n");
    struct Case {
        std::string sFile;
        std::string sError;
    };
    const Case cases[] = {
        {sDir + "/self.cfg", "NConfig::load() - #include cycle at " + sDir + "/self.cfg"},
        {sDir + "/a.cfg", "NConfig::load() - #include cycle at " + sDir + "/./a.cfg"},
    };
    for (Case const& c : cases) {
        NConfig config;
        // The message holds the path as joined from folder and include, so "/./" stays in it.
        EXPECT_EQ(ThrownText([&] { config.load(N(c.sFile), ""); }), c.sError);
    }

    // A chain of 33 distinct files nests one level too deep; 32 levels load.
    for (unsigned int i = 0; i <= 33; ++i)
        WriteBytes(sDir + "/level" + std::to_string(i) + ".cfg",
                   "[l" + std::to_string(i) + "]\nx = 1\n" +
                       (i < 33 ? "#include \"level" + std::to_string(i + 1) + ".cfg\"\n" : std::string()));
    // level0 has depth 0, so level33 has depth 33 and is the first to be refused.
    NConfig deep;
    EXPECT_EQ(ThrownText([&] { deep.load(N(sDir + "/level0.cfg"), ""); }),
              "NConfig::load() - #include nested deeper than 32 at " + sDir + "/level33.cfg");
    // The header of level32 was stored before its include line failed.
    EXPECT_TRUE(deep.hasSection("l32"));
    // Without its include, level32 ends the chain at the deepest level allowed.
    WriteBytes(sDir + "/level32.cfg", "[l32]\n");
    NConfig fits;
    fits.load(N(sDir + "/level0.cfg"), "");
    EXPECT_TRUE(fits.hasSection("l32"));
}
