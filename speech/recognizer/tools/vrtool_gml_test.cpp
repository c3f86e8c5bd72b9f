// vrtool gml dump and lookup over the three forms of one list: the same output for each, and the
// header refusals of the disk and fast forms as a user sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "networks/ndiskgrammarwriter.h"
#include "networks/nfastgrammarwriter.h"
#include "networks/ngrammararray.h"
#include "networks/nsearchlattice_test_util.h"
#include "tools/vrtool_test_util.h"

namespace {

// A list made by vrtool from a small dictionary, and its disk and fast forms made by the writers.
struct ThreeForms {
    std::string normal = ScratchPath("vrtool_forms.gml");
    std::string disk = ScratchPath("vrtool_forms.dgml");
    std::string fast = ScratchPath("vrtool_forms.fgml");
    std::string dict = ScratchPath("vrtool_forms_dict");
    std::string set = ScratchPath("vrtool_forms_set");

    // The two pronunciations of "go" end up as two paths of one lattice. The disk and fast forms
    // are written from the list as read back from the normal file, so all three start from the
    // same content.
    ThreeForms() {
        WriteBytes(set, "5\nsil\ng\no\nh\nm\n");
        WriteBytes(dict, "go(1)\tg o\ngo(2)\tg o o\nhome\th o m\nhum\tsil\n");
        const ToolRun made = RunVrtool({"gml", "make", "--phoneset", set, "--dict", dict, normal});
        EXPECT_EQ(made.sError, "");
        NGrammarArray list;
        list.read(NString(normal.c_str()));
        NDiskGrammarWriter().write(list, NString(disk.c_str()));
        WriteFastGrammarList(list, NString(fast.c_str()));
    }
    ~ThreeForms() {
        for (std::string const& path : {normal, disk, fast, dict, set})
            std::remove(path.c_str());
    }
};

TEST(VrtoolGmlForms, DumpAndLookupGiveTheSameForEveryForm) {
    const ThreeForms forms;
    for (std::string const& path : {forms.normal, forms.disk, forms.fast}) {
        const ToolRun dumped = RunVrtool({"gml", "dump", path});
        // The sizes are the phones of all paths plus two: 2 + 3 + 2 = 7 for "go", 3 + 2 = 5 for
        // "home", 1 + 2 = 3 for "hum". The lengths count phones alone, so "go" has 2 and 3.
        EXPECT_EQ(dumped.sOutput,
                  "go\twidth 1\tsize 7\tshortest 2\tlongest 3\n\tg o o\n\tg o\n"
                  "home\twidth 1\tsize 5\tshortest 3\tlongest 3\n\th o m\n"
                  "hum\twidth 1\tsize 3\tshortest 1\tlongest 1\n\tsil\n")
            << path;
        EXPECT_EQ(dumped.nStatus, 0) << dumped.sError;
        // The names are asked out of list order, and "gone" begins with the listed "go", so a
        // match on the beginning of a name would show up here.
        const ToolRun found = RunVrtool({"gml", "lookup", path, "home", "go", "gone", "hum"});
        EXPECT_EQ(found.sOutput, "1\n0\n4294967295\n2\n") << path;
        EXPECT_EQ(found.nStatus, 0) << found.sError;
    }
}

TEST(VrtoolGmlForms, RefusesBadHeadersOfTheDiskAndFastForms) {
    const ThreeForms forms;
    const std::string fast = ReadBytes(forms.fast);
    const std::string disk = ReadBytes(forms.disk);
    // The disk header's hash algorithm follows both token maps and three counts.
    const size_t second = 16 + WordOf(disk, 12);
    const size_t algorithm = second + 4 + WordOf(disk, second) + 12;
    struct Case {
        std::string path;
        std::string bytes;
        std::string error;
    };
    // Each entry damages one thing in an otherwise good file: a header word, one byte too many at
    // the end, or a cut. The cut at algorithm + 6 keeps the 4-byte algorithm word whole and leaves
    // 2 bytes of the field after it, so the failure falls on the scaling.
    const Case cases[] = {
        {forms.fast, WithWord(fast, 4, 2),
         "NFastPatternArray<TYPE>::read() - only version 1 of fast grammarlist format supported: " +
             forms.fast},
        {forms.fast, WithWord(fast, 24, 2),
         "NFastPatternArray<TYPE>::read() - only hash algorithm 1 supported: " + forms.fast},
        {forms.fast, fast + "x", "NFastPatternArray<TYPE>::read() - extra junk at the end of " + forms.fast},
        {forms.disk, WithWord(disk, algorithm, 2),
         "NDiskPatternArray<TYPE>::open() - cannot use hash algorithm 2 in " + forms.disk},
        {forms.disk, disk.substr(0, algorithm + 6),
         "NDiskPatternArray<TYPE>::open() - cannot read \"log prob scaling\" from grammar list file " +
             forms.disk},
    };
    for (Case const& c : cases) {
        // The bytes come from the copies read before the loop, so a case replaces the whole file
        // and the damage of the one before doesn't carry over.
        WriteBytes(c.path, c.bytes);
        for (std::vector<std::string> const& arguments :
             {std::vector<std::string>{"gml", "dump", c.path},
              std::vector<std::string>{"gml", "lookup", c.path, "go"}}) {
            const ToolRun run = RunVrtool(arguments);
            EXPECT_EQ(run.sError, "vrtool gml: " + c.error + "\n");
            EXPECT_EQ(run.nStatus, 1);
        }
    }
}

}  // namespace
