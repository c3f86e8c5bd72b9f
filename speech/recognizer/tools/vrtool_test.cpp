// Runs vrtool as a user would and checks what it prints and how it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "frontend/nfrmbuff.h"
#include "hangul_charset.h"
#include "models/ndistrloader.h"
#include "networks/nhtknetwork.h"
#include "tools/vrtool_test_util.h"
#include "train/fixed_point_model_writer.h"

// Each case is a whole run of the program, and its standard output is compared byte for byte, so a
// missing last newline or an extra blank line fails just as a wrong value does.
TEST(VrtoolTest, CommandsPrintTheirResultsOnePerLine) {
    // The command name comes first in the arguments, as on a command line; the expected output is
    // the complete text, with one newline after each result.
    struct Case {
        std::vector<std::string> arguments;
        std::string sOutput;
    };
    // The hashes agree with h = h * 65599 + c in 32 bits over signed characters: "ab" gives 97 *
    // 65599 + 98 = 6363201, and "\xff" counts as -1 and wraps to 4294967295. nextprime gives the
    // smallest prime not below its argument, so 8 gives 11 and 2 stays 2; the exceptions are 0 and
    // 1, which give 1, and 4294967295, which has no 32-bit prime above it and gives the largest
    // one below. split takes each character of its first argument as a separator and drops empty
    // pieces.
    const Case cases[] = {
        {{"hash", "", "a", "ab", "\xff"}, "0\n97\n6363201\n4294967295\n"},
        {{"hash", "abc", "\xe9"}, "807794786\n4294967273\n"},
        {{"nextprime", "0", "1", "2", "3", "4", "8", "9", "25"}, "1\n1\n2\n3\n5\n11\n11\n29\n"},
        {{"nextprime", "4294967295"}, "4294967291\n"},
        {{"split", " ", "  a  bb c "}, "a\nbb\nc\n"},
        {{"split", ",;", ";;x,y;"}, "x\ny\n"},
        {{"split", " ", "   "}, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(run.sOutput, c.sOutput) << c.arguments[0];
        EXPECT_EQ(run.nStatus, 0) << c.arguments[0];
    }
}

// Status 2 is kept for calls that are wrong in themselves, as against status 1 for input that
// cannot be processed. A caller can tell the two apart, so a new command has to keep the split.
TEST(VrtoolTest, BadCallsEndWithStatusTwoAndPrintNothing) {
    // The numeric cases mark the accepted range of nextprime: plain decimal digits with nothing
    // after them, no sign, and a value that fits 32 bits. 4294967296 is one more than the largest
    // value the test above passes. split needs exactly a separator set and a text, so one argument
    // and three are both refused.
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"nosuch"},
        {"hash"},
        {"nextprime"},
        {"nextprime", "12x"},
        {"nextprime", "-1"},
        {"nextprime", "4294967296"},
        {"split", "x"},
        {"split", "a", "b", "c"},
    };
    for (auto const& arguments : calls) {
        const ToolRun run = RunVrtool(arguments);
        // The first call has no arguments, and back() on an empty vector is undefined behaviour,
        // hence the check before the failure message is built.
        EXPECT_EQ(run.nStatus, 2) << (arguments.empty() ? "" : arguments.back());
        EXPECT_EQ(run.sOutput, "");
    }
}

// Two root-relative paths, two levels of includes, a reopened section and a trailing comment are
// put through one load, whose result is then compared as a flat sorted listing.
TEST(VrtoolTest, ConfigPrintsEveryOptionSortedOrItsLoadError) {
    const std::string sDir = ScratchPath("vrtool_config");
    ASSERT_EQ(RunProgram({"mkdir", "-p", sDir + "/inc", sDir + "/root"}), 0);
    // [search] occurs twice on purpose: the later beam = 180 replaces 200.5 while nbest from the
    // first block survives. The include stands in the middle of the file, and the lines after it
    // must still be read as main.cfg's own.
    WriteBytes(sDir + "/main.cfg",
               "[search]\nbeam = 200.5\nnbest: 5\n#include \"inc/models.cfg\"\n[main]\nstart = 12:30\n"
               "data = $(NROOT)/am # where\n[search]\nbeam = 180\n");
    // The second include starts from $(NROOT), which --root sets, whereas inc/models.cfg was named
    // relative to main.cfg. The option it brings in lands in [main] beside those of main.cfg.
    WriteBytes(sDir + "/inc/models.cfg", "[models]\nhmm = h.bin\n#include \"$(NROOT)/extra.cfg\"\n");
    WriteBytes(sDir + "/root/extra.cfg", "[main]\nactive = yes\n");
    const ToolRun run = RunVrtool({"config", "--root", sDir + "/root", sDir + "/main.cfg"});
    // The listing is ordered by section and then by key, whatever file a line came from. The value
    // 12:30 comes out as "12 = 30", because a colon separates just as an equals sign does, and the
    // text after # is gone from data.
    EXPECT_EQ(run.sOutput, "[main] active = yes\n[main] data = " + sDir +
                               "/root/am\n[main] start = 12 = 30\n[models] hmm = h.bin\n"
                               "[search] beam = 180\n[search] nbest = 5\n");
    EXPECT_EQ(run.sError, "");
    EXPECT_EQ(run.nStatus, 0);

    struct Case {
        std::string sText;
        std::string sError;
    };
    const Case cases[] = {
        {"x = 1\n", "NConfig::load() - No options allowed outside of section at line 0: x = 1"},
        {"[a]\n#include \"missing.cfg\"\n",
         "NFile::open() - file " + sDir + "/missing.cfg failed to open (mode r)"},
        {"[a]\n#include \"bad.cfg\"\n", "NConfig::load() - #include cycle at " + sDir + "/bad.cfg"},
    };
    for (Case const& c : cases) {
        WriteBytes(sDir + "/bad.cfg", c.sText);
        const ToolRun failed = RunVrtool({"config", sDir + "/bad.cfg"});
        // A failed load prints no options, even those read before the fault, so a reader of
        // standard output cannot mistake a partial configuration for a whole one.
        EXPECT_EQ(failed.sOutput, "");
        EXPECT_EQ(failed.sError, "vrtool config: " + c.sError + "\n");
        EXPECT_EQ(failed.nStatus, 1);
    }
}

// Covers the two simple line formats together, because they share their treatment of comments and
// their rule that a refused file prints no partial listing.
TEST(VrtoolTest, KeyValueAndTokenFilesPrintSortedOrTheirError) {
    struct Case {
        std::vector<std::string> arguments;
        std::string sFile;
        std::string sOutput;
        std::string sError;
        int nStatus;
    };
    // One scratch path serves all the cases; each run rewrites it first, and the arguments below
    // can therefore name it before its content exists.
    const std::string sPath = ScratchPath("vrtool_file");
    // In key files a carriage return before the newline is dropped and "==" counts as one
    // separator, but a second separator later in the line is an error. Token files start with
    // their count; blank lines and # comments take no number, so "a # vowel" after "sil" is token
    // 1. A count of 65535 is refused on its own, before the single name that follows could be
    // found too few.
    const Case cases[] = {
        {{"kv", sPath},
         "# front end\nTARGETKIND = MFCC_0_D_A\nNUMCEPS=12\r\nA==B\n",
         "A = B\nNUMCEPS = 12\nTARGETKIND = MFCC_0_D_A\n",
         "",
         0},
        {{"kv", sPath},
         "A = 1\nB = 2 = 3\n",
         "",
         "vrtool kv: Invalid line 'B = 2 = 3' not in form KEY = VALUE\n",
         1},
        {{"tokens", sPath}, "# phones\n3\nsil\n\na # vowel\nb\n", "0 sil\n1 a\n2 b\n", "", 0},
        {{"tokens", sPath},
         "2\na\nb\nc\n",
         "",
         "vrtool tokens: NTokenMap::read(): Too many symbols (only 2 expected)\n",
         1},
        {{"tokens", sPath},
         "3\na\nb\na\n",
         "",
         "vrtool tokens: NTokenMap::build() - duplicated symbol a at entry 2\n",
         1},
        {{"tokens", sPath},
         "65535\na\n",
         "",
         "vrtool tokens: NTokenMap::build() - too many symbols in tokenmap (65535, max=65535)\n",
         1},
        {{"kv"}, "", "", "usage: vrtool kv FILE\n", 2},
        {{"config", "--root", sPath}, "", "", "usage: vrtool config [--root DIR] FILE\n", 2},
    };
    for (Case const& c : cases) {
        // The usage cases write an empty file as well; they end with status 2 before its content
        // could matter.
        WriteBytes(sPath, c.sFile);
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(run.sOutput, c.sOutput) << c.sFile;
        EXPECT_EQ(run.sError, c.sError) << c.sFile;
        EXPECT_EQ(run.nStatus, c.nStatus) << c.sFile;
    }

    // The largest token map that is accepted: 65534 names, one fewer than the count refused above.
    // The two together pin the limit from both sides.
    std::string sNames = "65534\n";
    for (int i = 0; i < 65534; ++i)
        sNames += "n" + std::to_string(i) + "\n";
    WriteBytes(sPath, sNames);
    const ToolRun many = RunVrtool({"tokens", sPath});
    EXPECT_EQ(many.nStatus, 0);
    // The last line "65533 n65533" and its newline take 5 + 1 + 6 + 1 = 13 characters, so
    // comparing the tail shows that the numbering ran to the end without listing the whole output
    // here.
    EXPECT_EQ(many.sOutput.substr(many.sOutput.size() - 13), "65533 n65533\n");
}

namespace {

// n samples of a noisy two-tone signal as 16-bit little-endian bytes.
std::string Audio(size_t n) {
    std::string sBytes;
    unsigned int seed = 99;
    for (size_t i = 0; i < n; ++i) {
        // The unsigned product wraps modulo 2^32 by definition, so the noise is the same sequence
        // on each run and the feature files made from it can be compared byte for byte.
        seed = seed * 1103515245u + 12345u;
        // The tones reach at most 4500 in magnitude and the noise lies between -128 and 127, so a
        // sample stays within about 4628 and cannot overflow 16 bits.
        const int x = static_cast<int>(3000 * std::sin(0.05 * i) + 1500 * std::sin(0.4 * i)) +
                      static_cast<int>((seed >> 16) & 0xFF) - 128;
        // Low byte first. Masking the int also gives the right bytes for negative samples: -2
        // becomes FE and then FF.
        sBytes.push_back(static_cast<char>(x & 0xFF));
        sBytes.push_back(static_cast<char>((x >> 8) & 0xFF));
    }
    return sBytes;
}

// Times are in units of 100 ns: a window of 25 ms and a step of 10 ms, which at 16000 samples a
// second are 400 and 160 samples. The frame counts expected further down rest on these two
// numbers.
std::string WriteSpeechConfig() {
    const std::string sPath = ScratchPath("fe.cfg");
    WriteBytes(sPath, "WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\n");
    return sPath;
}

}  // namespace

// The audio can reach the analysis in pieces of any of these sizes, and the frames must not depend
// on where the pieces end. One run without --chunk gives the reference, and the chunked runs must
// match it to the byte.
TEST(VrtoolTest, FeatWritesTheSameFileWhateverTheChunking) {
    const std::string sConfig = WriteSpeechConfig();
    const std::string sAudio = ScratchPath("a.raw");
    WriteBytes(sAudio, Audio(3000));
    const std::string sWhole = ScratchPath("whole.htk");
    ASSERT_EQ(RunVrtool({"feat", "--config", sConfig, sAudio, sWhole}).nStatus, 0);
    const std::string sBytes = ReadBytes(sWhole);
    // 3000 samples: 1 + (3000 - 401) / 160 = 17 frames of 39 floats, kind MFCC_D_A_0.
    ASSERT_EQ(sBytes.size(), 12u + 17u * 156u);
    // The 12-byte header is big-endian: 17 frames, a period of 100000 (0x186A0), 156 bytes a frame
    // (39 floats of 4) and the kind 0x2306. The length is passed to the string constructor because
    // the header contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(sBytes.substr(0, 12), std::string("\0\0\0\x11\0\x01\x86\xa0\0\x9c\x23\x06", 12));
    // 1 is the smallest piece; 7 does not divide the step of 160, so pieces end inside windows and
    // steps; 160 is exactly one step; 16000 is more than the 3000 samples there are, so the whole
    // file comes as one piece.
    for (std::string sChunk : {"1", "7", "160", "16000"}) {
        const std::string sOut = ScratchPath("chunk" + sChunk + ".htk");
        ASSERT_EQ(RunVrtool({"feat", "--config", sConfig, "--rate", "16000", "--chunk", sChunk, sAudio, sOut})
                      .nStatus,
                  0);
        EXPECT_EQ(ReadBytes(sOut), sBytes) << sChunk;
    }
    const ToolRun printed = RunVrtool({"htk", sWhole});
    EXPECT_EQ(printed.nStatus, 0);
    EXPECT_EQ(printed.sOutput.substr(0, printed.sOutput.find('\n')),
              "nSamples 17 sampPeriod 100000 sampSize 156 parmKind 0x2306");
    // One line for the header and one for each of the 17 frames.
    EXPECT_EQ(std::count(printed.sOutput.begin(), printed.sOutput.end(), '\n'), 18);
    const std::string sShort = ScratchPath("short.raw");
    // By the count used above, 1040 samples would give 1 + (1040 - 401) / 160 = 4 frames, yet the
    // expected file is the bare 12-byte header. Such short audio is no error: the run ends with
    // status 0 and replaces the earlier, longer file.
    WriteBytes(sShort, Audio(1040));
    ASSERT_EQ(RunVrtool({"feat", "--config", sConfig, sShort, sWhole}).nStatus, 0);
    EXPECT_EQ(ReadBytes(sWhole).size(), 12u);
}

// Besides the status, this checks what is left on disk: a refused run leaves neither the output
// file nor its .part file, so a later step cannot pick up half a result.
TEST(VrtoolTest, FeatAndHtkRefuseBadInputWithStatusOne) {
    const std::string sAudio = ScratchPath("b.raw");
    WriteBytes(sAudio, Audio(2000));
    const std::string sOut = ScratchPath("never.htk");
    // The four faults are a step of zero, a step of 30 ms that is longer than the 25 ms window, a
    // lower frequency limit above the upper one, and a target kind without the _A_0 part that the
    // good configuration has.
    for (std::string sConfig : {"TARGETRATE = 0.0\n", "WINDOWSIZE = 250000.0\nTARGETRATE = 300000.0\n",
                                "LOFREQ = 4000\nHIFREQ = 300\n", "TARGETKIND = MFCC_D\n"}) {
        const std::string sPath = ScratchPath("bad.cfg");
        WriteBytes(sPath, sConfig);
        const ToolRun run = RunVrtool({"feat", "--config", sPath, sAudio, sOut});
        EXPECT_EQ(run.nStatus, 1) << sConfig;
        EXPECT_NE(run.sError.find("vrtool feat: "), std::string::npos) << sConfig;
        // sOut is not created by an earlier step of this test, so its presence here could come
        // only from the refused runs.
        EXPECT_NE(access(sOut.c_str(), F_OK), 0) << sConfig;
        EXPECT_NE(access((sOut + ".part").c_str(), F_OK), 0) << sConfig;
    }
    EXPECT_EQ(RunVrtool({"feat", ScratchPath("missing.raw"), sOut}).nStatus, 1);
    EXPECT_NE(access(sOut.c_str(), F_OK), 0);
    const std::string sGood = ScratchPath("good.htk");
    // Without --config the command falls back on its own settings; this good file is the base for
    // the two damaged ones below.
    ASSERT_EQ(RunVrtool({"feat", sAudio, sGood}).nStatus, 0);
    const std::string sBytes = ReadBytes(sGood);
    const std::string sBad = ScratchPath("bad.htk");
    // One byte short: the header still promises the full frames, and the reader has to notice that
    // the last one is incomplete.
    WriteBytes(sBad, sBytes.substr(0, sBytes.size() - 1));
    EXPECT_EQ(RunVrtool({"htk", sBad}).nStatus, 1);
    std::string sOdd = sBytes;
    // Byte 9 is the low byte of the frame size. Changing 156 to 155 leaves a size that is no
    // multiple of 4, so it cannot hold whole floats. The header itself can still be read, but
    // nothing of it may be printed.
    sOdd[9] = static_cast<char>(155);
    WriteBytes(sBad, sOdd);
    const ToolRun odd = RunVrtool({"htk", sBad});
    EXPECT_EQ(odd.nStatus, 1);
    EXPECT_EQ(odd.sOutput, "");
    // Missing operands, a chunk of zero, a rate that is not a number and a surplus file are all
    // bad calls with status 2, even though sAudio and sGood exist and are readable.
    for (std::vector<std::string> arguments :
         std::vector<std::vector<std::string>>{{"feat"},
                                               {"feat", sAudio},
                                               {"feat", "--chunk", "0", sAudio, sOut},
                                               {"feat", "--rate", "x", sAudio, sOut},
                                               {"htk"},
                                               {"htk", sGood, sGood}})
        EXPECT_EQ(RunVrtool(arguments).nStatus, 2) << arguments.size();
}

// Each operation is checked through the file it writes, then that file is read and written again
// to show that the format loses nothing.
TEST(VrtoolTest, NetReadsChangesAndWritesANetworkFile) {
    // sFile becomes the input network; sWritten is the complete output file, or "<missing>" where
    // the run must fail without creating one.
    struct Case {
        std::vector<std::string> arguments;
        std::string sFile;
        std::string sWritten;
        std::string sError;
        int nStatus;
    };
    const std::string sIn = ScratchPath("vrtool_net_in");
    const std::string sOut = ScratchPath("vrtool_net_out");
    const std::string sHead = "#\n# Header\n#\nVERSION=1.0\n";
    // A chain whose middle node has an empty word, that is, a null node. It tells the operations
    // apart: copy and compact keep the node, while nullexp removes it.
    const std::string sChain = "I=0 W=go\nI=1 W=\nI=2 W=home\nJ=0 S=0 E=1 l=-0.5\nJ=1 S=1 E=2 l=-0.25\n";
    // nullexp joins the two arcs round the null node and adds their weights, -0.5 - 0.25 = -0.75,
    // and "home" moves up from node 2 to node 1. reverse swaps the ends of the arcs and leaves the
    // nodes in place; at scale 4 the weights are the whole numbers -2 and -1. min merges the two
    // equal "b" nodes, keeping -1 once instead of adding it up. sort renumbers so that arcs run
    // from lower to higher nodes, which is why a cycle is refused.
    const Case cases[] = {
        {{"net", "copy", sIn, sOut},
         sChain,
         sHead + "N=3 L=2\n#\n# Nodes\n#\nI=0    W=go\nI=1    W=\nI=2    W=home\n#\n# Arcs\n#\n"
                 "J=0     S=0    E=1    l=-0.500000\nJ=1     S=1    E=2    l=-0.250000\n",
         "",
         0},
        {{"net", "compact", sIn, sOut},
         sChain,
         sHead + "N=3 L=2\n#\n# Nodes\n#\nI=0    W=go\nI=1    W=\nI=2    W=home\n#\n# Arcs\n#\n"
                 "J=0     S=0    E=1    l=-0.500000\nJ=1     S=1    E=2    l=-0.250000\n",
         "",
         0},
        {{"net", "nullexp", sIn, sOut},
         sChain,
         sHead + "N=2 L=1\n#\n# Nodes\n#\nI=0    W=go\nI=1    W=home\n#\n# Arcs\n#\nJ=0     S=0    E=1    "
                 "l=-0.750000\n",
         "",
         0},
        {{"net", "reverse", "--scale", "4", sIn, sOut},
         sChain,
         sHead + "N=3 L=2\n#\n# Nodes\n#\nI=0    W=go\nI=1    W=\nI=2    W=home\n#\n# Arcs\n#\n"
                 "J=0     S=1    E=0    l=-0.500000\nJ=1     S=2    E=1    l=-0.250000\n",
         "",
         0},
        {{"net", "min", sIn, sOut},
         "I=0 W=a\nI=1 W=b\nI=2 W=b\nI=3 W=c\nJ=0 S=0 E=1 l=-1\nJ=1 S=0 E=2 l=-1\nJ=2 S=1 E=3 l=0\nJ=3 S=2 "
         "E=3 l=0\n",
         sHead + "N=3 L=2\n#\n# Nodes\n#\nI=0    W=a\nI=1    W=b\nI=2    W=c\n#\n# Arcs\n#\n"
                 "J=0     S=0    E=1    l=-1.000000\nJ=1     S=1    E=2    l=0.000000\n",
         "",
         0},
        {{"net", "sort", sIn, sOut},
         "I=0 W=a\nI=1 W=b\nJ=0 S=1 E=0 l=-1\n",
         sHead + "N=2 L=1\n#\n# Nodes\n#\nI=0    W=b\nI=1    W=a\n#\n# Arcs\n#\nJ=0     S=0    E=1    "
                 "l=-1.000000\n",
         "",
         0},
        {{"net", "copy", sIn, sOut},
         "I=1 W=a\n",
         "<missing>",
         "vrtool net: NNetwork::read - node numbering problem in " + sIn + ", line 1\n",
         1},
        {{"net", "min", sIn, sOut},
         "I=0 W=a\nJ=0 S=0 E=3 l=-1\n",
         "<missing>",
         "vrtool net: NNetwork::nodeCheck: node 3 invalid (must be 0 - 1 and ok) (in " + sIn + ", line 2)\n",
         1},
        {{"net", "nullexp", sIn, sOut},
         "I=0 W=a\nI=1 W=\nI=2 W=\nI=3 W=b\nJ=0 S=0 E=1\nJ=1 S=1 E=2\nJ=2 S=2 E=1\nJ=3 S=2 E=3\n",
         "<missing>",
         "vrtool net: NNetwork::expandNulls - null nodes form a cycle through node 1\n",
         1},
        {{"net", "sort", sIn, sOut},
         "I=0 W=a\nI=1 W=b\nJ=0 S=0 E=1\nJ=1 S=1 E=0\n",
         "<missing>",
         "vrtool net: NNetwork::sortNodes - the network has a cycle\n",
         1},
        {{"net", "copy", sIn + ".none", sOut},
         "",
         "<missing>",
         "vrtool net: NFile::open() - file " + sIn + ".none failed to open (mode r)\n",
         1},
        {{"net", "shuffle", sIn, sOut},
         sChain,
         "<missing>",
         "usage: vrtool net " + std::string("copy|nullexp|min|compact|sort|reverse [--scale S] IN OUT\n"),
         2},
    };
    for (Case const& c : cases) {
        WriteBytes(sIn, c.sFile);
        // The output of the previous case has to go first; otherwise a run that fails would leave
        // the old file behind and the check for "<missing>" would mean nothing.
        std::remove(sOut.c_str());
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(ReadBytes(sOut), c.sWritten) << c.arguments[1] << " " << c.sFile;
        EXPECT_EQ(run.sError, c.sError) << c.arguments[1] << " " << c.sFile;
        EXPECT_EQ(run.nStatus, c.nStatus) << c.arguments[1] << " " << c.sFile;
        // A failed run has written no file, so there is nothing to read back.
        if (run.nStatus != 0)
            continue;
        // What the tool writes reads back to the same network.
        const std::string sAgain = ScratchPath("vrtool_net_again");
        // copy changes nothing in the network, so a second pass over the written text must
        // reproduce it exactly, including node numbers, arc order and six decimals of weight.
        const ToolRun again = RunVrtool({"net", "copy", sOut, sAgain});
        EXPECT_EQ(again.nStatus, 0) << again.sError;
        EXPECT_EQ(ReadBytes(sAgain), c.sWritten) << c.arguments[1];
    }
}

namespace {

// A small model written by the training library's writer, and frames around its means.
OSAC::SFloatModelSet SmallModels() {
    // Six Gaussians of three values, indexed by g. The second list of each holds the means, so
    // Gaussian 0 sits at (0, 0, 1) and Gaussian 2 at (1, -0.5, 0.4); the feature files for
    // decoding use these two points. The third list stays positive throughout: its last value
    // falls from 1.5 to 1.5 - 0.2 * 5 = 0.5.
    OSAC::SFloatModelSet models;
    models.dimension = 3;
    for (int g = 0; g < 6; ++g)
        models.pool.push_back(
            {1.0, {0.5 * g, -0.25 * g, 1.0 - 0.3 * g}, {0.2 + 0.1 * g, 0.5, 1.5 - 0.2 * g}});
    // Four mixtures of 2, 1, 3 and 2 components, given as Gaussian indices and then weights that
    // sum to 1. Gaussians 1 and 5 belong to two mixtures each. Tests below depend on these counts,
    // on the four mixtures and on the highest index being 5.
    models.mixtures = {
        {{0, 1}, {0.5, 0.5}}, {{2}, {1.0}}, {{3, 4, 5}, {0.2, 0.3, 0.5}}, {{1, 5}, {0.9, 0.1}}};
    return models;
}

// Writes frames of a reproducible wave. nDimension may differ from the model's 3 to provoke a
// mismatch, and nFrames may be 0, in which case the loop adds nothing and the file holds no
// frames.
std::string WriteFeatures(std::string const& sName, unsigned int nDimension, unsigned int nFrames) {
    NFrameBuffer frames;
    // Every fifth frame (4, 9 and so on) swings up to 400 instead of 1.5. The means of the small
    // model lie within 2.5 of zero, so these frames are far outside it and exercise the extremes
    // of the fixed-point conversion.
    for (unsigned int f = 0; f < nFrames; ++f) {
        NFrame frame;
        frame.resize(nDimension);
        for (unsigned int d = 0; d < nDimension; ++d)
            frame[d] = static_cast<float>(std::sin(0.7 * f + d) * (f % 5 == 4 ? 400.0 : 1.5));
        frames[f] = frame;
    }
    // 100000 units of 100 ns make 10 ms a frame, the same step as in the analysis settings.
    frames.setSampPeriod100nsUnits(100000);
    const std::string sPath = ScratchPath(sName);
    frames.saveHTK(sPath.c_str(), false, 9, nDimension);
    return sPath;
}

// The same model in the text or the binary form, so that a test can hold the two readers against
// each other.
std::string WriteModel(std::string const& sName, bool bBinary) {
    const std::string sPath = ScratchPath(sName);
    OSAC::WriteFixedPointModel(SmallModels(), {8, 16}, "small", sPath, bBinary);
    return sPath;
}

std::vector<std::string> Lines(std::string const& sText) {
    std::vector<std::string> lines;
    size_t nStart = 0;
    // A line counts only once its newline is found, so text after the last newline is left out:
    // "a\nb" gives just "a". A run that forgets its final newline therefore comes out one line
    // short.
    for (size_t n; (n = sText.find('\n', nStart)) != std::string::npos; nStart = n + 1)
        lines.push_back(sText.substr(nStart, n - nStart));
    return lines;
}

}  // namespace

// Scores are checked in two ways: the text and binary forms of the model must agree, and both must
// agree with scores taken directly from the library on the same frames.
TEST(VrtoolTest, AmscorePrintsTheBestMixtureOfEveryFrame) {
    const std::string sText = WriteModel("small.gmira", false);
    const std::string sBinary = WriteModel("small.gmirb", true);
    const std::string sFeatures = WriteFeatures("small.htk", 3, 12);
    const ToolRun text = RunVrtool({"amscore", sText, sFeatures});
    const ToolRun binary = RunVrtool({"amscore", sBinary, sFeatures});
    ASSERT_EQ(text.nStatus, 0) << text.sError;
    ASSERT_EQ(binary.nStatus, 0) << binary.sError;
    const std::vector<std::string> textLines = Lines(text.sOutput);
    const std::vector<std::string> binaryLines = Lines(binary.sOutput);
    // Twelve frames and one closing line with the speed.
    ASSERT_EQ(textLines.size(), 13u);
    ASSERT_EQ(binaryLines.size(), 13u);
    for (size_t f = 0; f < 12; ++f)
        EXPECT_EQ(textLines[f], binaryLines[f]);
    // rfind with position 0 can match only at the very start, so the result 0 means "begins with";
    // the same idiom is used further down.
    EXPECT_EQ(textLines.back().rfind("gaussians_per_second ", 0), 0u);
    // Every line checked against the model through the library itself.
    std::unique_ptr<NDistribution> model(read_gaussian_models(sText.c_str()));
    NFrameBuffer frames;
    frames.loadHTK(sFeatures.c_str());
    for (unsigned int f = 0; f < 12; ++f) {
        // Frames are scored in the model's own fixed-point scale, so the conversion has to come
        // from this model and not from a general one.
        const NArray<short> fixed = model->fixedPointScalesP()->toFixVec(frames[f]);
        unsigned int nBest = 0;
        // The strict comparison keeps the lowest index when two mixtures score the same. The tool
        // has to settle ties in the same way for its second column to match.
        for (unsigned int m = 1; m < model->size(); ++m)
            if (model->score(m, fixed) > model->score(nBest, fixed))
                nBest = m;
        EXPECT_EQ(textLines[f], std::to_string(f) + " " + std::to_string(nBest) + " " +
                                    std::to_string(model->score(nBest, fixed)));
    }
    // With --all every mixture's score, in mixture order, and nothing else.
    const ToolRun all = RunVrtool({"amscore", "--all", sBinary, sFeatures});
    ASSERT_EQ(all.nStatus, 0) << all.sError;
    const std::vector<std::string> allLines = Lines(all.sOutput);
    // No speed line here, so there are exactly as many lines as frames.
    ASSERT_EQ(allLines.size(), 12u);
    for (unsigned int f = 0; f < 12; ++f) {
        const NArray<short> fixed = model->fixedPointScalesP()->toFixVec(frames[f]);
        std::string expected = std::to_string(f);
        for (unsigned int m = 0; m < model->size(); ++m)
            expected += " " + std::to_string(model->score(m, fixed));
        EXPECT_EQ(allLines[f], expected);
    }
    const ToolRun scales = RunVrtool({"amscore", "--scales", sBinary});
    ASSERT_EQ(scales.nStatus, 0);
    // --scales needs no feature file and prints the library's own text form unchanged.
    EXPECT_EQ(scales.sOutput, Text(model->fixedPointScalesP()->asText()));
    const std::vector<std::string> scaleLines = Lines(scales.sOutput);
    ASSERT_EQ(scaleLines.size(), 7u);
    EXPECT_EQ(scaleLines[0].rfind("GAUSSIANQ=", 0), 0u);
    EXPECT_EQ(scaleLines[3], "PARAMQ=");
    EXPECT_EQ(scaleLines[5], "DIMENSHIFT=");
    // With no frames the speed is given as 0 and the run still succeeds.
    const ToolRun empty = RunVrtool({"amscore", sText, WriteFeatures("empty.htk", 3, 0)});
    EXPECT_EQ(empty.nStatus, 0);
    EXPECT_EQ(empty.sOutput, "gaussians_per_second 0\n");
}

// Each case damages one thing in a good model or pairs it with unsuitable features, and the full
// message is compared, so the place named in it (file, mixture, component, byte count) is checked
// too.
TEST(VrtoolTest, AmscoreRefusesBadInputWithStatusOne) {
    const std::string sText = ReadBytes(WriteModel("good.gmira", false));
    const std::string sBinary = ReadBytes(WriteModel("good.gmirb", true));
    const std::string sFeatures = WriteFeatures("three.htk", 3, 4);
    const std::string sModel = ScratchPath("bad_model");
    // Replaces the first match only. If the pattern is absent, the result is a text that says so
    // and is no model at all, so a change in the model writer shows up as a failing case and not
    // as a good model passing for a damaged one.
    auto replaced = [](std::string text, std::string const& from, std::string const& to) {
        const size_t n = text.find(from);
        return n == std::string::npos ? "<" + from + " not found>" : text.replace(n, from.size(), to);
    };
    // The binary twin's block: four mixtures of 2, 1, 3 and 2 components in 16-bit words.
    const size_t nBlock = 2 * (4 + 2 * 8);
    std::string sBadIndex = sBinary;
    // The block opens with the component count of mixture 0 as one 16-bit word, so two bytes
    // further on stands its first Gaussian index. 6 is one past the last of the six Gaussians.
    sBadIndex[sBinary.size() - nBlock + 2] = 6;
    // A well-formed floating-point model. It loads, and is refused only when the fixed-point
    // scales are asked for.
    std::string sGmix =
        "# GMIXa v1.00\nIDENT=\nDIM=3\nVARTYPE=VAR\nNGAUSSIANS=1\nG=0\n[ 0 0 0 ]\n[ 1 1 1 ]\n"
        "WTYPE=LOG\nNMIXTURES=1\nM=0\nNCOMPS=1\n[ 0 ]\n[ 0 ]\n";
    struct Case {
        std::string sBytes, sMessage;
        std::string sFeatures;
    };
    // A short name for the path, since it is spliced into nearly every message below.
    const std::string f = sModel;
    // Byte counts follow from the layout: cutting 3 bytes leaves 37 of the 40 in the mixture
    // block, and cutting the whole block and one more byte leaves 95 of the 96 before it. The
    // numbers sit just past the range of their type: 128 for a mean in a signed byte and 65536 for
    // a weight in 16 bits. Features with 2 and with 4 values are both refused, so a frame that is
    // too long is not quietly cut.
    const Case cases[] = {
        {replaced(sText, "NCOMPS=1\n[ 2 ]", "NCOMPS=1\n[ 6 ]"),
         "NFastFixedDistribution::readAsciiMixtures() - gaussian index parse failed or out-of-range in "
         "file " +
             f + " in mixture M=1 comp 0",
         sFeatures},
        {sBadIndex, "NFastFixedDistribution::read() - invalid gaussian index in M=0, comp 0, in file " + f,
         sFeatures},
        {sBinary + "\n", "NFastFixedDistribution::read() - extraneous data at end of file " + f, sFeatures},
        {sBinary.substr(0, sBinary.size() - 3),
         "NFastFixedDistribution::read() - not enough weight data in file " + f + " (37 out of 40 bytes)",
         sFeatures},
        {sBinary.substr(0, sBinary.size() - nBlock - 1),
         "NFastFixedGaussians::read() - not enough gaussian data in file " + f + " (95 out of 96 bytes)",
         sFeatures},
        {sText.substr(0, sText.size() - 4),
         "NFastFixedDistribution::readAsciiMixtures() - weights vector parse failed in file " + f +
             " in mixture M=3",
         sFeatures},
        {sBinary.substr(0, 27),
         "NChunkGaussianMixtureModelsHeader::readBinary() - failed to read INVARBITS from file " + f,
         sFeatures},
        {replaced(sText, "\nG=1\n", "\nG=1\n0\n[ 128, 0, 0 ]\n[ 1, 1, 1 ]\nG=9\n"),
         "NFastFixedGaussians::read() - mean value parse failed or out-of-range in file " + f +
             " in gaussian 1 par 0",
         sFeatures},
        {replaced(sText, "NCOMPS=1\n[ 2 ]\n[ ", "NCOMPS=1\n[ 2 ]\n[ 65536 ]\n[ "),
         "NFastFixedDistribution::readAsciiMixtures() - weight value parse failed or out-of-range in file " +
             f + " in mixture M=1 par 0",
         sFeatures},
        {sText,
         "amscore - frame 0 of " + ScratchPath("two.htk") + " has 2 values, the model's dimension is 3",
         WriteFeatures("two.htk", 2, 3)},
        {sText,
         "amscore - frame 0 of " + ScratchPath("four.htk") + " has 4 values, the model's dimension is 3",
         WriteFeatures("four.htk", 4, 3)},
        {sGmix, "NFloatDistribution::fixedPointScalesP() - not supported for floating-point models",
         sFeatures},
        {"# GMIRa v1.00\n", "read_gaussian_models() - old GMI[RS]a v1.00 format in " + f + " not supported",
         sFeatures},
        {"# GMIFb v1.00", "read_gaussian_models() - GMIF model format in " + f + " not supported", sFeatures},
        {"GMIR", "read_gaussian_models() - invalid acoustic model", sFeatures},
    };
    for (Case const& c : cases) {
        WriteBytes(sModel, c.sBytes);
        const ToolRun run = RunVrtool({"amscore", sModel, c.sFeatures});
        EXPECT_EQ(run.nStatus, 1) << c.sMessage;
        // Even where the fault lies in the frames and the model has loaded, nothing may have been
        // printed.
        EXPECT_EQ(run.sOutput, "") << c.sMessage;
        EXPECT_EQ(run.sError, "vrtool amscore: " + c.sMessage + "\n");
    }
    // The good model is put back, so that status 2 below can come only from the arguments and not
    // from a file that cannot be read.
    WriteBytes(sModel, sText);
    for (std::vector<std::string> arguments :
         std::vector<std::vector<std::string>>{{"amscore"},
                                               {"amscore", sModel},
                                               {"amscore", "--scales"},
                                               {"amscore", "--x", sModel},
                                               {"amscore", sModel, sFeatures, sFeatures}})
        EXPECT_EQ(RunVrtool(arguments).nStatus, 2) << arguments.size();
    // A missing file is a failure of the input and not of the call: status 1, unlike the calls
    // just above.
    EXPECT_EQ(RunVrtool({"amscore", sModel, ScratchPath("missing.htk")}).nStatus, 1);
    EXPECT_EQ(RunVrtool({"amscore", ScratchPath("missing.model"), sFeatures}).nStatus, 1);
}

// The cached scores must equal the direct ones whatever the number of rows; the counters then show
// whether the cache did any work.
TEST(VrtoolTest, AmscoreThroughTheCacheScoresEachDistinctFrameOnce) {
    const std::string sModel = WriteModel("cache.gmira", false);
    // Six distinct frames, then the same six again.
    NFrameBuffer six;
    six.loadHTK(WriteFeatures("six.htk", 3, 6).c_str());
    NFrameBuffer twice;
    // Frame f and frame f + 6 hold the same values, so the second half can be answered entirely
    // from scores of the first, provided those are still held.
    for (unsigned int f = 0; f < 12; ++f)
        twice[f] = six[f % 6];
    twice.setSampPeriod100nsUnits(100000);
    const std::string sFeatures = ScratchPath("twice.htk");
    twice.saveHTK(sFeatures.c_str(), false, 9, 3);
    const ToolRun direct = RunVrtool({"amscore", sModel, sFeatures});
    ASSERT_EQ(direct.nStatus, 0) << direct.sError;
    const std::vector<std::string> directLines = Lines(direct.sOutput);
    // The counters are kept as text because they are compared with the printed lines. Scored and
    // hits add up to 12 frames * 4 mixtures = 48 in each case.
    struct Case {
        std::string sRows;
        std::string sScored, sHits;
    };
    // Four mixtures: with six rows the repeats cost nothing; with five each frame's row is
    // recycled before it comes again.
    const Case cases[] = {{"6", "24", "24"}, {"1200", "24", "24"}, {"5", "48", "0"}, {"1", "48", "0"}};
    for (Case const& c : cases) {
        const ToolRun cached = RunVrtool({"amscore", "--cache", c.sRows, sModel, sFeatures});
        ASSERT_EQ(cached.nStatus, 0) << cached.sError;
        const std::vector<std::string> lines = Lines(cached.sOutput);
        // Twelve frame lines and the two counters; with --cache there is no speed line.
        ASSERT_EQ(lines.size(), 14u) << c.sRows;
        for (size_t f = 0; f < 12; ++f)
            EXPECT_EQ(lines[f], directLines[f]) << c.sRows;
        EXPECT_EQ(lines[12], "cache_scored " + c.sScored) << c.sRows;
        EXPECT_EQ(lines[13], "cache_hits " + c.sHits) << c.sRows;
    }
    // 0 is a number, so it gets through the parsing and is refused by the store itself, whereas
    // "x" and "-3" are refused by the command. All three end with status 1.
    const std::pair<std::string, std::string> refused[] = {
        {"0", "NFrameScoreStore::initialize() - max_frames must be at least 1"},
        {"x", "amscore - --cache needs a number of frame rows, not 'x'"},
        {"-3", "amscore - --cache needs a number of frame rows, not '-3'"},
    };
    for (auto const& r : refused) {
        const ToolRun run = RunVrtool({"amscore", "--cache", r.first, sModel, sFeatures});
        EXPECT_EQ(run.nStatus, 1) << r.first;
        EXPECT_EQ(run.sOutput, "");
        EXPECT_EQ(run.sError, "vrtool amscore: " + r.second + "\n");
    }
    EXPECT_EQ(RunVrtool({"amscore", "--cache", "4", sModel}).nStatus, 2);
}

namespace {

// An engine configuration with the section "am" over the small model: phones a and sil, one
// two-state HMM each, monophone rules and expansion. Files are replaced by name to show a fault.
struct AmsetFiles {
    AmsetFiles() {
        // The phone list starts with its count. An HMM line gives the name, the number of states
        // and then a mixture index and a duration for each state, so "a 2 0 2.0 1 3.0" has mixture
        // 0 for a duration of 2 and mixture 1 for one of 3.
        files["phones.lst"] = "2\na\nsil\n";
        files["hmms.txt"] = "a 2 0 2.0 1 3.0\nsil 2 2 2.0 3 2.0\n";
        files["rules.txt"] = "a a\nsil sil\n";
        files["engine.cfg"] =
            "[am]\nphoneset_file = $(NROOT)/phones.lst\nprepassgmm_ofile =\nexpansion = MONOPHONE\n"
            "gmm_file = $(NROOT)/am.gmira\nhmm_file = $(NROOT)/hmms.txt\ncgp_file = $(NROOT)/rules.txt\n";
    }
    // Writes the files at the moment of the run, so whatever a test has replaced in the map
    // beforehand is what the tool sees. The model is written apart from the map, since its bytes
    // come from the model writer.
    ToolRun run() {
        const std::string sDir = ScratchPath("amset");
        // The result is not checked: on later runs the folder exists already, and a real failure
        // would show when the files cannot be found.
        mkdir(sDir.c_str(), 0700);
        OSAC::WriteFixedPointModel(SmallModels(), {8, 16}, "small", sDir + "/am.gmira", false);
        for (auto const& file : files)
            WriteBytes(sDir + "/" + file.first, file.second);
        ToolRun result =
            RunVrtool({"amset", "--config", sDir + "/engine.cfg", "--section", "am", "--root", sDir});
        // The scratch path differs between runs, so it is replaced to let the expected messages be
        // constants. Searching again from the start ends, because "DIR" does not contain the path.
        for (size_t at; (at = result.sError.find(sDir)) != std::string::npos;)
            result.sError.replace(at, sDir.size(), "DIR");
        return result;
    }
    // File names and contents; an entry replaced between construction and run() introduces a
    // single fault.
    std::map<std::string, std::string> files;
};

}  // namespace

TEST(VrtoolTest, AmsetListsTheLoadedModelSet) {
    AmsetFiles files;
    const ToolRun run = files.run();
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    // Two HMMs of two states give 4 states. The last two lines pair each phone with its HMM and
    // that HMM's mixtures: 0 and 1 for "a", 2 and 3 for "sil".
    EXPECT_EQ(run.sOutput, "phones 2\nhmms 2\nstates 4\nmixtures 4\ndim 3\na\ta\t0 1\nsil\tsil\t2 3\n");
}

// Each file is well formed by itself or nearly so; what is refused is mostly a reference from one
// file to another that does not hold.
TEST(VrtoolTest, AmsetRefusesInconsistentSets) {
    struct Case {
        std::string sFile, sText;
        std::string sMessage;
    };
    // The limits are tight: index 4 is one past the four mixtures, and a duration must exceed 1.0,
    // so 1.0 itself fails. The rules must know their phones and HMMs and give each phone a
    // monophone. Expansion names are case-sensitive: TRI is understood and fails later, for want
    // of triphones, while tri is unknown.
    const Case cases[] = {
        {"hmms.txt", "a 2 0 2.0 4 3.0\nsil 2 2 2.0 3 2.0\n",
         "NPhoneHMMArray::read() - Index 4 out of range 0-3 on line 1 of file DIR/hmms.txt"},
        {"hmms.txt", "a 2 0 2.0 1 1.0\nsil 2 2 2.0 3 2.0\n",
         "NPhoneHMMArray::read() - Duration 1.000000 less than or equal to 1.0 on line 1 of file "
         "DIR/hmms.txt"},
        {"rules.txt", "a a\nsil sil\nb a\n", "NTokenMap::operator[] - map does not contain b"},
        {"rules.txt", "a a\nsil b\n",
         "NContextRules::read() - b is not a valid hmm reference, in DIR/rules.txt line 2"},
        {"rules.txt", "a a\n", "NContextRules::monophoneIndex() - could not find monophone for sil"},
        // Monophone rules cannot serve a triphone expansion.
        {"engine.cfg",
         "[am]\nphoneset_file = $(NROOT)/phones.lst\nprepassgmm_ofile =\nexpansion = TRI\n"
         "gmm_file = $(NROOT)/am.gmira\nhmm_file = $(NROOT)/hmms.txt\ncgp_file = $(NROOT)/rules.txt\n",
         "NContextRules::triphoneIndex() - could not find triphone for (sil) a (sil)"},
        {"engine.cfg", "[am]\nphoneset_file = $(NROOT)/phones.lst\n",
         "NConfigSection::sOpt() - Option 'prepassgmm_ofile' not found in section 'am'"},
        {"engine.cfg",
         "[am]\nphoneset_file = $(NROOT)/phones.lst\nprepassgmm_ofile =\nexpansion = tri\n"
         "gmm_file = $(NROOT)/am.gmira\nhmm_file = $(NROOT)/hmms.txt\ncgp_file = $(NROOT)/rules.txt\n",
         "TSAcousticModels::setDefaultExpansion() - unknown expansion type tri"},
    };
    for (Case const& c : cases) {
        // A fresh set for each case, so that the fault of one does not carry over into the next.
        AmsetFiles files;
        files.files[c.sFile] = c.sText;
        const ToolRun run = files.run();
        EXPECT_EQ(run.nStatus, 1) << c.sMessage;
        EXPECT_EQ(run.sOutput, "") << c.sMessage;
        EXPECT_EQ(run.sError, "vrtool amset: " + c.sMessage + "\n");
    }
    EXPECT_EQ(RunVrtool({"amset", "--config"}).nStatus, 2);
    EXPECT_EQ(RunVrtool({"amset", "--section", "am"}).nStatus, 2);
}

// Checks the compiled grammar and, where a dictionary is given, the phone network made from it,
// down to node and arc numbers. Those numbers are part of what is tested: node 0 is the start,
// node 1 the end.
TEST(VrtoolTest, RegexWritesTheCompiledGrammarAndItsPhoneNetwork) {
    const std::string sOut = ScratchPath("vrtool_regex_out");
    const std::string sPhones = ScratchPath("vrtool_regex_phones");
    const std::string sDict = ScratchPath("vrtool_regex_dict");
    const std::string sSet = ScratchPath("vrtool_regex_set");
    WriteBytes(sSet, "5\nsil\ng\no\nh\nm\n");
    const std::string sHead = "#\n# Header\n#\nVERSION=1.0\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string sDictionary;
        std::string sWritten;
        std::string sPhoneFile;
        std::string sError;
        int nStatus;
    };
    // Two words that share the phone "o", tab-separated and in sorted order as the dictionary
    // reader demands.
    const std::string sGoHome = "go\tg o\nhome\th o m\n";
    // "[ home ]" becomes a fork at node 3: one arc straight to node 4 and one through "home". A
    // weight before a word goes on the arc into that word, here -0.5. In the phone file the null
    // nodes are gone, so "go home" has 2 + 3 = 5 nodes; the arcs inside the words come first and
    // the joining arc 1 to 2 last. The dictionary options must come together, so leaving out
    // --phoneset is a bad call.
    const Case cases[] = {
        {{"regex", "go [ home ]", sOut},
         "",
         sHead + "N=6 L=6\n#\n# Nodes\n#\nI=0    W=\nI=1    W=\nI=2    W=go\nI=3    W=\nI=4    W=\nI=5    "
                 "W=home\n#\n"
                 "# Arcs\n#\nJ=0     S=0    E=2    l=0.000000\nJ=1     S=2    E=3    l=0.000000\nJ=2     S=3 "
                 "   E=4    "
                 "l=0.000000\nJ=3     S=3    E=5    l=0.000000\nJ=4     S=5    E=4    l=0.000000\nJ=5     "
                 "S=4    E=1    "
                 "l=0.000000\n",
         "<missing>",
         "",
         0},
        {{"regex", "--weighted", "go | -0.5 home", sOut},
         "",
         sHead + "N=4 L=4\n#\n# Nodes\n#\nI=0    W=\nI=1    W=\nI=2    W=go\nI=3    W=home\n#\n# Arcs\n#\n"
                 "J=0     S=0    E=2    l=0.000000\nJ=1     S=2    E=1    l=0.000000\nJ=2     S=0    E=3    "
                 "l=-0.500000\nJ=3     S=3    E=1    l=0.000000\n",
         "<missing>",
         "",
         0},
        {{"regex", "--dict", sDict, "--phoneset", sSet, "go home", sOut, "--phones", sPhones},
         sGoHome,
         sHead + "N=4 L=3\n#\n# Nodes\n#\nI=0    W=\nI=1    W=\nI=2    W=go\nI=3    W=home\n#\n# Arcs\n#\n"
                 "J=0     S=0    E=2    l=0.000000\nJ=1     S=2    E=3    l=0.000000\nJ=2     S=3    E=1    "
                 "l=0.000000\n",
         sHead + "N=5 L=4\n#\n# Nodes\n#\nI=0    W=g\nI=1    W=o\nI=2    W=h\nI=3    W=o\nI=4    W=m\n#\n# "
                 "Arcs\n#\n"
                 "J=0     S=0    E=1    l=0.000000\nJ=1     S=2    E=3    l=0.000000\nJ=2     S=3    E=4    "
                 "l=0.000000\nJ=3     S=1    E=2    l=0.000000\n",
         "",
         0},
        {{"regex", "go ( home", sOut},
         "",
         "<missing>",
         "<missing>",
         "vrtool regex: Failure to parse regex 'go ( home'\n",
         1},
        {{"regex", "--weighted", "( go )", sOut},
         "",
         "<missing>",
         "<missing>",
         "vrtool regex: Failure to parse regex '( go )'\n",
         1},
        {{"regex", "--dict", sDict, "--phoneset", sSet, "go", sOut, "--phones", sPhones},
         "home\th o m\ngo\tg o\n",
         "<missing>",
         "<missing>",
         "vrtool regex: NPronDict::readTalemont(): Dictionary File " + sDict +
             " not in sorted order, line 2\n\n",
         1},
        {{"regex", "--dict", sDict, "--phoneset", sSet, "go", sOut, "--phones", sPhones},
         "go\tg o\ngo\tg\n",
         "<missing>",
         "<missing>",
         "vrtool regex: NPronDict::readTalemont(): Dictionary File format error " + sDict +
             " line 2 - repeat prons not numbered\n\n",
         1},
        {{"regex", "--dict", sDict, "--phoneset", sSet, "go", sOut, "--phones", sPhones},
         "go\n",
         "<missing>",
         "<missing>",
         "vrtool regex: NPronDict::readTalemont(): Dictionary File format error in " + sDict + " line 1\n\n",
         1},
        {{"regex", "--dict", sDict, "--phoneset", sSet, "go away", sOut, "--phones", sPhones},
         sGoHome,
         "<missing>",
         "<missing>",
         "vrtool regex: NWordNetwork::operator=() - failed dictionary lookup for \"away\"\n",
         1},
        {{"regex", "--dict", sDict, "go", sOut, "--phones", sPhones},
         sGoHome,
         "<missing>",
         "<missing>",
         "usage: vrtool regex [--weighted] [--dict DICT --phoneset SET] 'EXPR' OUT.net [--phones "
         "PHONES.net]\n",
         2},
        {{"regex", "go"},
         "",
         "<missing>",
         "<missing>",
         "usage: vrtool regex [--weighted] [--dict DICT --phoneset SET] 'EXPR' OUT.net [--phones "
         "PHONES.net]\n",
         2},
    };
    for (Case const& c : cases) {
        WriteBytes(sDict, c.sDictionary);
        // Both outputs are removed, because most cases expect at least one of them not to exist
        // afterwards.
        std::remove(sOut.c_str());
        std::remove(sPhones.c_str());
        const ToolRun run = RunVrtool(c.arguments);
        // In a failing case neither file may be there, even when the grammar compiled and only the
        // dictionary was at fault, since writing starts after everything has been built.
        EXPECT_EQ(ReadBytes(sOut), c.sWritten) << c.arguments[1];
        EXPECT_EQ(ReadBytes(sPhones), c.sPhoneFile) << c.arguments[1];
        EXPECT_EQ(run.sError, c.sError) << c.arguments[1];
        EXPECT_EQ(run.nStatus, c.nStatus) << c.arguments[1];
    }
    for (std::string const& sPath : {sOut, sPhones, sDict, sSet})
        std::remove(sPath.c_str());
}

namespace {

// A speech detector set-up in the scratch root: the data set's front end, the detector's
// section, and audio of a quiet hiss with loud bursts where `loud` says, 10 ms a step.
struct DetectorFolder {
    std::string sDir = ScratchPath("vrtool_sd");

    // Leaves a folder that is ready to use: engine("") writes the plain configuration, and a test
    // calls engine again only to change it.
    DetectorFolder() {
        RunProgram({"mkdir", "-p", sDir + "/cfg"});
        WriteBytes(
            sDir + "/cfg/fe.cfg",
            "WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\nNUMCHANS = 26\n"
            "CEPLIFTER = 22\nPREEMCOEF = 0.97\nUSEHAMMING = T\nNUMCEPS = 12\nLOFREQ = -1\nHIFREQ = -1\n");
        WriteBytes(sDir + "/cfg/sd.cfg", "LABEL_MINSPEECH = 0.3\n");
        engine("");
    }
    // The engine configuration with `detector` lines replacing the defaults of the same names.
    std::string engine(std::string const& sDetector) const {
        // The same file is overwritten by each call, so the last call before a run decides what
        // the tool reads.
        const std::string sPath = sDir + "/cfg/engine.cfg";
        // The given lines go at the end, where a repeated key replaces the earlier value of its
        // section. For the same reason sDetector may open sections of its own, such as [off],
        // without disturbing [detector].
        WriteBytes(sPath,
                   "[acanal]\nacanal_file = $(NROOT)/cfg/fe.cfg\nsample_rate = 16000\n[detector]\n"
                   "sdconf_file = $(NROOT)/cfg/sd.cfg\nsdparam = 12\nactive = true\noneshot = false\n"
                   "confstring = false\nadvancedvad = false\n" +
                       sDetector);
        return sPath;
    }
    // One character stands for 160 samples, 10 ms at 16000 a second: '#' is loud and any other
    // character quiet. The picture in the string is thus also the time scale in frames.
    std::string audio(std::string const& sName, std::string const& sLoud) const {
        std::string sBytes;
        unsigned int nSeed = 12345;
        for (char step : sLoud)
            for (int i = 0; i < 160; ++i) {
                // The seed runs on across the steps, so the noise has no pattern that repeats
                // every 10 ms.
                nSeed = nSeed * 1103515245u + 12345u;
                const int nNoise = static_cast<int>((nSeed >> 16) & 0x7FFF) - 16384;
                // The noise lies between -16384 and 16383, so loud samples reach about 8192 in
                // magnitude and quiet ones about 32, a ratio of 256. Detection does not hang on a
                // fine threshold.
                const int nSample = step == '#' ? nNoise / 2 : nNoise / 512;
                sBytes += static_cast<char>(nSample & 0xFF);
                sBytes += static_cast<char>((nSample >> 8) & 0xFF);
            }
        const std::string sPath = sDir + "/" + sName;
        WriteBytes(sPath, sBytes);
        return sPath;
    }
};

int Field(std::string const& sReport, std::string const& sName) {
    const size_t at = sReport.find(sName + ":: [");
    // The 4 skips ":: [", the text after the name. atoi passes over leading blanks, so "[ 500]"
    // reads as 500. A missing field gives -1, which no lower bound in the tests would accept.
    return at == std::string::npos ? -1 : std::atoi(sReport.c_str() + at + sName.size() + 4);
}

}  // namespace

// Follows one file with speech and one without through a single call, then repeats the first from
// features and with the detector switched off.
TEST(VrtoolTest, SdReportsStartAndStopOfEachFile) {
    DetectorFolder folder;
    const std::string sBurst =
        folder.audio("burst.raw", std::string(50, '.') + std::string(100, '#') + std::string(60, '.'));
    const std::string sQuiet = folder.audio("quiet.raw", std::string(600, '.'));
    const ToolRun run = RunVrtool({"sd", "--config", folder.sDir + "/cfg/engine.cfg", sBurst, sQuiet});
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    // The path of the second file opens its report, so its position divides the output into the
    // two reports.
    const size_t quietAt = run.sOutput.find(sQuiet + "\n");
    ASSERT_NE(quietAt, std::string::npos) << run.sOutput;
    const std::string sFirst = run.sOutput.substr(0, quietAt);
    const std::string sSecond = run.sOutput.substr(quietAt);
    EXPECT_EQ(sFirst.substr(0, sBurst.size() + 1), sBurst + "\n");
    EXPECT_NE(sFirst.find("reason:: [endOfInput]\nmarks:: ["), std::string::npos) << sFirst;
    // The burst spans frames 50 to 150; the start keeps 0.2 s before it, the stop 0.5 s after. The
    // 210 steps of 10 ms make 208 frames of 25 ms.
    EXPECT_GE(Field(sFirst, "startAfterFrames"), 50 - 20 - 5) << sFirst;
    EXPECT_LE(Field(sFirst, "startAfterFrames"), 50 + 5) << sFirst;
    EXPECT_GE(Field(sFirst, "stopAfterFrames"), 150 - 5) << sFirst;
    EXPECT_LE(Field(sFirst, "stopAfterFrames"), 150 + 50 + 5) << sFirst;
    EXPECT_NE(sFirst.find("\nreleased 208\n"), std::string::npos) << sFirst;
    // Silence alone ends on its 500th frame with nothing kept.
    EXPECT_NE(
        sSecond.find(
            "reason:: [initialTimeout]\nmarks:: [ 500]\nstartAfterFrames:: [0]\nstopAfterFrames:: [0]\n"),
        std::string::npos)
        << sSecond;
    // The decision falls at frame 500, 5 s into the hiss, yet the report goes on to release 598
    // frames: 600 steps are 96000 samples, and 1 + (96000 - 401) / 160 = 598.
    EXPECT_EQ(Field(sSecond, "eosDecideFrame"), 500);
    EXPECT_NE(sSecond.find("\nreleased 598\n"), std::string::npos) << sSecond;

    // The same frames from a feature file give the same report.
    const std::string sFeatures = folder.sDir + "/burst.htk";
    // The front end's own settings file is used, so these features are the ones the detector
    // computed from the audio.
    ASSERT_EQ(RunVrtool({"feat", "--config", folder.sDir + "/cfg/fe.cfg", sBurst, sFeatures}).nStatus, 0);
    const ToolRun features = RunVrtool({"sd", "--config", folder.sDir + "/cfg/engine.cfg", sFeatures});
    // The reports differ only in the path on their first line; what follows the audio path must be
    // the same to the last byte.
    EXPECT_EQ(features.sOutput, sFeatures + sFirst.substr(sBurst.size()));

    // An inactive detector hands out every frame and says so; --section picks it, as does the
    // main section's "detector".
    folder.engine(
        "[off]\nsdconf_file = \nsdparam = 12\nactive = false\noneshot = false\nconfstring = false\n"
        "advancedvad = false\n");
    const std::string sInactive = sBurst + "\nspeech detector inactive\nreleased 208\n";
    EXPECT_EQ(
        RunVrtool({"sd", "--config", folder.sDir + "/cfg/engine.cfg", "--section", "off", sBurst}).sOutput,
        sInactive);
    // Here [main] names the detector section, so the run below needs no --section to reach the
    // inactive one.
    folder.engine(
        "[main]\ndetector = off\n[off]\nsdconf_file = \nsdparam = 12\nactive = false\noneshot = false\n"
        "confstring = false\nadvancedvad = false\n");
    const ToolRun inactive = RunVrtool({"sd", "--config", folder.sDir + "/cfg/engine.cfg", sBurst});
    EXPECT_EQ(inactive.sOutput, sInactive);
    EXPECT_EQ(inactive.nStatus, 0);
}

// Readable audio is listed first in each case. If settings and files were not checked up front,
// its report would already have been printed when the error came.
TEST(VrtoolTest, SdRefusesBadSettingsAndFilesBeforeReadingAnyAudio) {
    DetectorFolder folder;
    const std::string sAudio = folder.audio("a.raw", std::string(40, '#'));
    struct Case {
        std::string sDetector;  // replaces the default of the same name
        std::vector<std::string> files;
        std::string sError;
    };
    // With confstring = true, the value of sdconf_file is itself the settings text and not a path.
    // An extra time of 2 s is 200 frames at 10 ms and exceeds the pause of 150. sdparam indexes a
    // frame of 39 values, so 38 is the highest allowed. Without --root, $(NROOT) is the parent of
    // the configuration's folder, which gives the "cfg/../cfg" in the last message. A settings
    // fault comes before a missing file, as the first case shows.
    const Case cases[] = {
        {"sdconf_file = MARK_GAP = 0\nconfstring = true\n",
         {sAudio, "missing.raw"},
         "NSDMarker::loadOptions() - gap (=0.000000) cannot be negative"},
        {"sdconf_file = TRACK_ALPHA 0.3\nconfstring = true\n",
         {sAudio},
         "NLinkedList::operator[] List index out of bounds (size = 2, [] = 2)"},
        {"sdconf_file = LABEL_EOSEXTRATIME = 2\nconfstring = true\n",
         {sAudio},
         "NSDLabeller::loadOptions() - EOSExtraFrames (=200) cannot be superior to MaxPause (=150)"},
        {"sdparam = 39\n",
         {sAudio},
         "TSSpeechDetector::init() - sdparam (=39) must be below the frame dimension (=39)"},
        {"advancedvad = true\n",
         {sAudio},
         "TSSpeechDetector::init() - advancedvad is not supported: the voice activity detector takes no "
         "frames, so no "
         "utterance could end"},
        {"",
         {sAudio, folder.sDir + "/missing.raw"},
         "NFile::open() - file " + folder.sDir + "/missing.raw failed to open (mode r)"},
        {"",
         {sAudio, folder.sDir + "/cfg/sd.cfg"},
         folder.sDir + "/cfg/sd.cfg is neither a .raw audio file nor a .htk feature file"},
        {"sdconf_file = $(NROOT)/cfg/none.cfg\n",
         {sAudio},
         "NFile::open() - file " + folder.sDir + "/cfg/../cfg/none.cfg failed to open (mode r)"},
    };
    for (Case const& c : cases) {
        folder.engine(c.sDetector);
        std::vector<std::string> arguments = {"sd", "--config", folder.sDir + "/cfg/engine.cfg"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const ToolRun run = RunVrtool(arguments);
        EXPECT_EQ(run.nStatus, 1) << c.sDetector;
        EXPECT_EQ(run.sOutput, "") << c.sDetector;
        EXPECT_EQ(run.sError, "vrtool sd: " + c.sError + "\n") << c.sDetector;
    }
    for (auto const& arguments :
         std::vector<std::vector<std::string>>{{"sd"},
                                               {"sd", sAudio},
                                               {"sd", "--config", folder.sDir + "/cfg/engine.cfg"},
                                               {"sd", "--nosuch", sAudio}}) {
        const ToolRun run = RunVrtool(arguments);
        EXPECT_EQ(run.nStatus, 2) << arguments.back();
        EXPECT_EQ(run.sOutput, "");
    }
}

namespace {

std::string EucKr(std::string const& sUtf8) {
    std::string sEuc;
    // A check that ends the function with ASSERT is not possible here, because the function
    // returns a value; a failed conversion is recorded and the caller goes on with whatever text
    // there is.
    EXPECT_TRUE(OSAC::ConvertText("EUC-KR", "UTF-8", sUtf8, &sEuc)) << sUtf8;
    return sEuc;
}

}  // namespace

// Checks ordinary words as well as the limits on what one record and one text can hold.
TEST(VrtoolTest, G2pPrintsEveryWordRecordOfEachText) {
    // Sixty digits, more than a record keeps: the expected record has 49 of them and 48 phones.
    std::string sDigits(60, '2');
    std::string sPhones48;
    for (int i = 0; i < 48; ++i)
        sPhones48 += i == 0 ? "i" : " i";
    std::string sA;
    std::string sPhones50;
    for (int i = 0; i < 50; ++i) {
        // Each syllable takes two bytes in EUC-KR, so the text is 100 bytes long but has only 50
        // phones.
        sA += EucKr("아");
        sPhones50 += i == 0 ? "a" : " a";
    }
    struct Case {
        std::vector<std::string> arguments;
        std::string sOutput;
    };
    // The text of a record is cut at 49 bytes, and at 48 for two-byte syllables, so that none is
    // split; the phones of the fifty syllables are still complete. Letters and digits in one text
    // become separate records, as "x2" shows, and a second pronunciation follows a bar. Of the 20
    // spelled consonants the first 15 come out, up to "s".
    const Case cases[] = {
        {{"g2p", "KR", EucKr("한국"), EucKr("같이"), EucKr("신라"), EucKr("닭이"), EucKr("좋고"), EucKr("계"),
          "3", "KT"},
         EucKr("한국") + "\th a N g u K\n" + EucKr("같이") + "\tg a c i\n" + EucKr("신라") + "\ts i R r a\n" +
             EucKr("닭이") + "\td a R g i\n" + EucKr("좋고") + "\tj o k o\n" + EucKr("계") +
             "\tg e\n3\ts a M\nKT\tk e i t i\n"},
        {{"g2p", "KR", sDigits}, sDigits.substr(0, 49) + "\t" + sPhones48 + "\n"},
        {{"g2p", "KR", sA}, sA.substr(0, 48) + "\t" + sPhones50 + "\n"},
        {{"g2p", "SP", "pall", "llave", "x2"},
         "pall\tp a l\nllave\tj a b e |  l a b e\nx\te k i s |  d e T i m o\n2\td o s\n"},
        {{"g2p", "SP", "bcdfghjklmnpqrstvwxz"},
         "b\tb e\nc\tT e\nd\td e\nf\te f e\ng\th e\nh\ta C e\nj\tH o t a\nk\tk a\nl\te l e\nm\te m e\nn\te n "
         "e\n"
         "p\tp e\nq\tk u\nr\te r e\ns\te s e\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(0, run.nStatus) << c.arguments[2];
        EXPECT_EQ(c.sOutput, run.sOutput) << c.arguments[2];
        EXPECT_EQ("", run.sError) << c.arguments[2];
    }
}

// The converter's code goes to the error output, while words converted before the fault stay on
// standard output.
TEST(VrtoolTest, G2pErrorsPrintTheirCodeAndEndWithStatusOne) {
    std::string sGa;
    // This syllable adds a consonant to the vowel used in the test above, so the same fifty
    // syllables need about twice the phones.
    for (int i = 0; i < 50; ++i)
        sGa += EucKr("가");
    struct Case {
        std::vector<std::string> arguments;
        std::string sOutput;
        std::string sCode;
    };
    // The first text is converted and printed, the second, nothing but punctuation, stops the run,
    // and "KT" after it is not reached. Fifty syllables with a consonant are refused whole, with
    // no cut record printed. English needs its model files, so it fails both without --root and
    // with a folder that does not exist.
    const Case cases[] = {
        {{"g2p", "KR", EucKr("한국"), " .,!", "KT"}, EucKr("한국") + "\th a N g u K\n", "2048"},
        {{"g2p", "KR", sGa}, "", "128"},
        {{"g2p", "EN", "hello"}, "", "32"},
        {{"g2p", "EN", "--root", ScratchPath("no_models"), "hello"}, "", "32"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(1, run.nStatus) << c.arguments[1];
        EXPECT_EQ(c.sOutput, run.sOutput) << c.arguments[1];
        // A missing lexicon is named before the code (the models' failure ends the open).
        const std::string sLast = "vrtool g2p: converter error " + c.sCode + "\n";
        // Without this check, a shorter error text would make the subtraction below wrap round and
        // substr throw.
        ASSERT_GE(run.sError.size(), sLast.size()) << c.arguments[1];
        EXPECT_EQ(sLast, run.sError.substr(run.sError.size() - sLast.size())) << c.arguments[1];
    }
    // No language, an unknown language, and an option without its value: all are refused before
    // any conversion.
    for (std::vector<std::string> const& arguments :
         std::vector<std::vector<std::string>>{{"g2p"}, {"g2p", "FR", "x"}, {"g2p", "EN", "--root"}}) {
        const ToolRun run = RunVrtool(arguments);
        EXPECT_EQ(2, run.nStatus) << arguments.size();
        EXPECT_EQ("", run.sOutput);
    }
}

// Makes one list from a dictionary, reads it in the two ways the command offers, then damages the
// file to see that reading notices.
TEST(VrtoolTest, GmlMakesDumpsAndLooksUpWordLattices) {
    const std::string sList = ScratchPath("vrtool_gml_list");
    const std::string sDict = ScratchPath("vrtool_gml_dict");
    const std::string sSet = ScratchPath("vrtool_gml_set");
    const std::string sMissing = ScratchPath("vrtool_gml_missing");
    WriteBytes(sSet, "5\nsil\ng\no\nh\nm\n");
    // Two numbered pronunciations of "go" make one entry, so the list has three names from four
    // lines.
    WriteBytes(sDict, "go(1)\tg o\ngo(2)\tg o o\nhome\th o m\nhum\tsil\n");
    const ToolRun made = RunVrtool({"gml", "make", "--phoneset", sSet, "--dict", sDict, sList});
    EXPECT_EQ(made.sError, "");
    EXPECT_EQ(made.nStatus, 0);
    // Bytes 4 to 7 fold the joined names into four bytes by exclusive or, each character going to
    // its position modulo 4. For "gohomehum" that is g^m^m = 67, o^e = 0A, h^h = 00 and o^u = 1A,
    // so a changed letter in any name changes the result.
    const std::string sBytes = ReadBytes(sList);
    EXPECT_EQ(sBytes.substr(0, 4), std::string("\x45\x1a\0\0", 4));
    // "gohomehum" folds g^m^u, o^e^m, h^h, o.
    EXPECT_EQ(sBytes.substr(4, 4), std::string("\x67\x0a\x00\x1a", 4));

    // The longer pronunciation of "go" is listed before the shorter one, although the dictionary
    // has them the other way round. Shortest and longest count phones.
    const ToolRun dumped = RunVrtool({"gml", "dump", sList});
    EXPECT_EQ(dumped.sOutput,
              "go\twidth 1\tsize 7\tshortest 2\tlongest 3\n\tg o o\n\tg o\n"
              "home\twidth 1\tsize 5\tshortest 3\tlongest 3\n\th o m\n"
              "hum\twidth 1\tsize 3\tshortest 1\tlongest 1\n\tsil\n");
    EXPECT_EQ(dumped.nStatus, 0);
    // Positions count from 0 in list order and answers come in the order asked. A name that is not
    // there gives 4294967295, all 32 bits set, and is no error.
    const ToolRun found = RunVrtool({"gml", "lookup", sList, "home", "go", "gone"});
    EXPECT_EQ(found.sOutput, "1\n0\n4294967295\n");
    EXPECT_EQ(found.nStatus, 0);

    struct Case {
        std::vector<std::string> arguments;
        std::string sFile;
        std::string sError;
        int nStatus;
    };
    const size_t nHome = sBytes.find("home");
    // The first chain of "go" (after its name, width, scale, offset and length) claims 127 nodes.
    const size_t nChain = sBytes.find("go") + 2 + 16 + 1;
    std::string sLongChain = sBytes;
    sLongChain[nChain] = 0x7f;
    // Three missing bytes at the end stop the reader in the middle of a string. One changed letter
    // leaves the structure intact, so only the checksum over the names can find it. Looking up no
    // name, or making a list without a phone set, is a bad call.
    const Case cases[] = {
        {{"gml", "dump", sList},
         sBytes.substr(0, sBytes.size() - 3),
         "vrtool gml: NFile::readString() - failed to read embedded binary string\n",
         1},
        {{"gml", "dump", sList},
         sBytes.substr(0, nHome) + "x" + sBytes.substr(nHome + 1),
         "vrtool gml: NPatternArray<TYPE>::read() - invalid checksum in " + sList + "\n",
         1},
        {{"gml", "lookup", sMissing, "go"},
         sBytes,
         "vrtool gml: NFile::open() - file " + sMissing + " failed to open (mode r)\n",
         1},
        {{"gml", "lookup", sList},
         sBytes,
         "usage: vrtool gml make --phoneset SET --dict DICT OUT.gml | dump FILE | lookup FILE NAME...\n",
         2},
        {{"gml", "make", "--dict", sDict, sList},
         sBytes,
         "usage: vrtool gml make --phoneset SET --dict DICT OUT.gml | dump FILE | lookup FILE NAME...\n",
         2},
    };
    for (Case const& c : cases) {
        WriteBytes(sList, c.sFile);
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(run.sError, c.sError) << c.arguments[1];
        EXPECT_EQ(run.nStatus, c.nStatus) << c.arguments[1];
    }

    // A word repeated further down is refused by the dictionary, and nothing is written.
    std::remove(sList.c_str());
    WriteBytes(sDict, "go\tg o\nhome\th o m\ngo\tg\n");
    const ToolRun repeated = RunVrtool({"gml", "make", "--phoneset", sSet, "--dict", sDict, sList});
    EXPECT_EQ(repeated.sError, "vrtool gml: NPronDict::readTalemont(): Dictionary File " + sDict +
                                   " not in sorted order, line 3\n\n");
    EXPECT_EQ(repeated.nStatus, 1);
    EXPECT_EQ(ReadBytes(sList), "<missing>");
    for (std::string const& sPath : {sList, sDict, sSet})
        std::remove(sPath.c_str());
}

namespace {

// An engine configuration with a grammar section over the small model set: the words "a", "aa"
// and "sil" and the grammar "a ( aa | a ) [ sil ]".
struct RecnetFiles {
    RecnetFiles() {
        // Only the file contents of AmsetFiles are taken over; its own run() and folder are not
        // used. The [am] section is thereby in engine.cfg, and the sections below are added after
        // it.
        files = AmsetFiles().files;
        files["words.dict"] = "a\ta\naa\ta a\nsil\tsil\n";
        files["engine.cfg"] +=
            "[dict]\nphoneset_file = $(NROOT)/phones.lst\ndict_file = $(NROOT)/words.dict\n"
            "[grammar]\nacoustic_models = am\ndictionary = dict\nwordpenalty = -1.0\nlmscale = 1.0\n"
            "enable_lattice = 0\ngrammar_string: a ( aa | a ) [ sil ]\n";
        dir = ScratchPath("recnet");
        mkdir(dir.c_str(), 0700);
        OSAC::WriteFixedPointModel(SmallModels(), {8, 16}, "small", dir + "/am.gmira", false);
        // Unlike AmsetFiles, the files are written by the constructor, so a later change to the
        // map has no effect on disk; tests change a file by writing to path().
        for (auto const& file : files)
            WriteBytes(dir + "/" + file.first, file.second);
    }
    ToolRun run(std::vector<std::string> arguments) const {
        // The fixed options go in front, so a test gives only what is special to it.
        arguments.insert(arguments.begin(), {"recnet", "--config", dir + "/engine.cfg", "--grammar-section",
                                             "grammar", "--root", dir});
        ToolRun result = RunVrtool(arguments);
        for (size_t at; (at = result.sError.find(dir)) != std::string::npos;)
            result.sError.replace(at, dir.size(), "DIR");
        return result;
    }
    std::string path(std::string const& name) const { return dir + "/" + name; }

    std::map<std::string, std::string> files;
    std::string dir;
};

// The lines after "--".
std::vector<std::string> Sequences(std::string const& output) {
    const std::vector<std::string> lines = Lines(output);
    const auto mark = std::find(lines.begin(), lines.end(), "--");
    // A missing mark gives a text that matches no expected sequence. An empty list would look the
    // same as a grammar that accepts nothing.
    return mark == lines.end() ? std::vector<std::string>{"<no -->"}
                               : std::vector<std::string>(mark + 1, lines.end());
}

}  // namespace

// The grammar can come from the section, a plain expression, a named form, a network file or a
// transcript, and each is judged by the word sequences it accepts instead of by its states.
TEST(VrtoolTest, RecnetBuildsEveryGrammarFormAndListsWhatItAccepts) {
    RecnetFiles files;
    WriteBytes(files.path("grammar.net"),
               "VERSION=1.0\nN=3 L=2\nI=0  W=aa\nI=1  W=a\nI=2  W=a\nJ=0  S=0  E=1  "
               "l=-1.0\nJ=1  S=0  E=2  l=-2.0\n");
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> sequences;
    } cases[] = {
        {{}, {"a a", "a aa", "a a sil", "a aa sil"}},
        {{"--grammar", "aa | a"}, {"a", "aa"}},
        {{"--grammar", "REGEX: a [ aa ] a"}, {"a a", "a aa a"}},
        {{"--grammar", "SLFFILE: " + files.path("grammar.net")}, {"aa a"}},
        {{"--transcript", "a aa"}, {"sil a aa sil", "sil a sil aa sil"}},
        {{"--grammar", "( a ) * sil"}, {"a sil", "a a sil", "a a a sil"}},
    };
    for (auto const& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // At most three sequences are listed. That also ends the listing for the repeated "a",
        // whose grammar has no longest sequence.
        arguments.insert(arguments.end(), {"--words", "3"});
        const ToolRun run = files.run(arguments);
        ASSERT_EQ(run.nStatus, 0) << run.sError;
        const std::vector<std::string> lines = Lines(run.sOutput);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].rfind("states ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("arcs ", 0), 0u) << lines[1];
        std::vector<std::string> expected = c.sequences;
        // The section's own grammar has four sequences; the table gives them in full, and only the
        // first three can be printed.
        if (expected.size() > 3)
            expected.resize(3);
        EXPECT_EQ(Sequences(run.sOutput), expected) << (c.arguments.empty() ? "section" : c.arguments[1]);
    }
    // Without --words only the sizes.
    const ToolRun sizes = files.run({"--grammar", "a"});
    EXPECT_EQ(Lines(sizes.sOutput).size(), 2u);
}

// The smallest useful network, one word of two states, compared in full so that scores, markers
// and numbering are fixed together.
TEST(VrtoolTest, RecnetExportsStatesArcsAndMarkers) {
    RecnetFiles files;
    // The arc scores are natural logarithms times 16384. A duration of 2 gives even chances of
    // staying and leaving: ln(1/2) * 16384 = -11357. A duration of 3 stays with 2/3 and leaves
    // with 1/3: -6643 and -18000.
    const ToolRun run = files.run({"--grammar", "a", "--export", files.path("a.net")});
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    // Two states of the word and the start and end nodes make 4; the way in, two loops and two
    // ways out make 5 arcs.
    EXPECT_EQ(run.sOutput, "states 4\narcs 5\n");
    // The word's two states, mixtures 0 and 1 of "a" (durations 2 and 3), each staying or going on
    // at the models' scale 2^14; the word's marker on its last state; no grammar arc, so no word
    // penalty.
    EXPECT_EQ(
        ReadBytes(files.path("a.net")),
        "#\n# Header\n#\nVERSION=1.0\nSTART=1\nEND=0\nN=4 L=5\n#\n# Nodes\n#\nI=0    G=0\nI=1    G=0\n"
        "I=2    G=0\nI=3    G=1  R=0\n#\n# Arcs\n#\nJ=0     S=1    E=2    a=0\nJ=1     S=2    E=2    "
        "a=-11357\n"
        "J=2     S=2    E=3    a=-11357\nJ=3     S=3    E=0    a=-18000\nJ=4     S=3    E=3    a=-6643\n");
}

// A stored grammar must be indistinguishable from the one it was made from, and must be refused if
// its bytes do not fit the models, the dictionary or its own length.
TEST(VrtoolTest, RecnetPrecompiledGrammarsAnswerAsTheirGrammarAndRefuseDamage) {
    RecnetFiles files;
    const std::string pcg = files.path("g.pcg");
    const ToolRun built = files.run({"--words", "9", "--pcg", pcg, "--export", files.path("built.net")});
    ASSERT_EQ(built.nStatus, 0) << built.sError;
    const ToolRun loaded =
        files.run({"--grammar", "PCGFILE: " + pcg, "--words", "9", "--export", files.path("pcg.net")});
    ASSERT_EQ(loaded.nStatus, 0) << loaded.sError;
    EXPECT_EQ(loaded.sOutput, built.sOutput);
    // Equal listings could hide a different numbering or a lost score; equal exports cannot.
    EXPECT_EQ(ReadBytes(files.path("pcg.net")), ReadBytes(files.path("built.net")));

    const std::string good = ReadBytes(pcg);
    // The first arc follows the 16 bytes of the file's header, the 56 of the record's and the
    // node slots with the sentinel.
    const size_t arcs = 16 + 56 + 12 * (std::stoul(Lines(built.sOutput)[0].substr(7)) + 1);
    // Overwrites four bytes, lowest first, in a copy of the good file. The value 0x3F800000
    // becomes 00 00 80 3F, which is the float 1.0 and appears as such in the message about the
    // scale.
    auto patched = [&](size_t offset, unsigned int value) {
        std::string bytes = good;
        for (unsigned int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    const std::string block = "NStateNetwork::readFromFile() - Problem reading DIR/bad.pcg - ";
    // The counts are each moved by one from the true 4 mixtures, 3 words and 2 phones, the nearest
    // wrong values. Cutting at 12 bytes ends inside the 16-byte file header, and a single byte too
    // many is refused as well. The last case keeps the length right and only points the first arc
    // at node 1000.
    const struct {
        char const* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"mixtures", patched(20, 5), block + "GMM indices do not match acoustic models (5 != 4)"},
        {"words", patched(24, 2), block + "Word indices do not match dictionary (2 != 3)"},
        {"phones", patched(28, 3), block + "Phone indices do not match dictionary (3 != 2)"},
        {"scale", patched(52, 0x3F800000),
         block + "Fixed-point scalings do not match (1.000000 != 16384.000000)"},
        {"12 bytes", good.substr(0, 12),
         "TSRecognitionNetwork::loadPrecompiledGrammar() - could not read reversed flag from DIR/bad.pcg"},
        {"trailing byte", good + std::string(1, '\0'),
         "TSRecognitionNetwork::loadPrecompiledGrammar() - extra junk at end of DIR/bad.pcg"},
        {"not a grammar", "#!NET\n" + good,
         "TSRecognitionNetwork::loadPrecompiledGrammar() - file DIR/bad.pcg is not a precompiled grammar"},
        {"arc destination", patched(arcs, 1000), block + "an arc leads to a node outside the network"},
    };
    for (auto const& c : cases) {
        WriteBytes(files.path("bad.pcg"), c.bytes);
        const ToolRun run = files.run({"--grammar", "PCGFILE: " + files.path("bad.pcg")});
        EXPECT_EQ(run.nStatus, 1) << c.name;
        EXPECT_EQ(run.sOutput, "") << c.name;
        EXPECT_EQ(run.sError, "vrtool recnet: " + c.message + "\n") << c.name;
    }
}

// Bad calls end with 2 and grammars that cannot be built with 1, whether the fault is the
// expression, a word outside the dictionary or a missing file.
TEST(VrtoolTest, RecnetRefusesBadCallsAndGrammars) {
    RecnetFiles files;
    for (std::vector<std::string> const& arguments :
         {std::vector<std::string>{"--grammar", "a", "--transcript", "a"},
          {"--words", "x"},
          {"--words"},
          {"--frobnicate", "1"}}) {
        const ToolRun run = files.run(arguments);
        EXPECT_EQ(run.nStatus, 2) << arguments[0];
        EXPECT_EQ(run.sOutput, "") << arguments[0];
    }
    // Called directly, because files.run would supply the --config that is to be missing here.
    EXPECT_EQ(RunVrtool({"recnet", "--grammar-section", "grammar"}).nStatus, 2);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--grammar", "a ( aa"},
         "TSRecognitionNetwork::setForcedRegex() - failed to parse regular expression"},
        {{"--transcript", "a b"}, "NPronDict::operator() - cannot find word b in dictionary"},
        {{"--grammar", "PCGFILE: " + files.path("missing.pcg")},
         "NFile::open() - file DIR/missing.pcg failed to open (mode r)"},
    };
    for (auto const& c : cases) {
        const ToolRun run = files.run(c.arguments);
        EXPECT_EQ(run.nStatus, 1) << c.arguments[1];
        EXPECT_EQ(run.sError, "vrtool recnet: " + c.message + "\n") << c.arguments[1];
    }
}

namespace {

// The recnet files with the analysis and the beam that decode reads, and feature files whose
// frames sit on the means of the states of "a" (mixture 0, then mixture 1) `words` times over.
struct DecodeFiles : RecnetFiles {
    DecodeFiles() {
        WriteBytes(path("fe.cfg"), "WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\n");
        // The extended text goes to disk only; the map keeps the version without [acanal] and
        // [search]. A later test relies on that to write a configuration that lacks the beam.
        WriteBytes(path("engine.cfg"), files["engine.cfg"] +
                                           "[acanal]\nacanal_file = $(NROOT)/fe.cfg\nsample_rate = 16000\n"
                                           "[search]\nbeam = 1000.0\n");
    }
    std::string features(std::string const& name, unsigned int const& words) const {
        NFrameBuffer frames;
        // These are the means of Gaussians 0 and 2 in the small model, the first component of
        // mixture 0 and the only one of mixture 1. The two states of "a" use these mixtures.
        const std::vector<std::vector<float>> means{{0.0f, 0.0f, 1.0f}, {1.0f, -0.5f, 0.4f}};
        // One word is 2 states * 4 frames = 8 frames, so `words` = 3 gives 24 frames. The segment
        // limits expected later are multiples of 8 for this reason.
        for (unsigned int w = 0; w < words; ++w)
            for (std::vector<float> const& mean : means)
                for (unsigned int f = 0; f < 4; ++f) {
                    NFrame frame;
                    frame.resize(3);
                    for (unsigned int d = 0; d < 3; ++d)
                        frame[d] = mean[d];
                    // Writing at the index equal to the size appends a frame.
                    frames[frames.size()] = frame;
                }
        frames.setSampPeriod100nsUnits(100000);
        frames.saveHTK(path(name).c_str(), false, 9, 3);
        return path(name);
    }
    ToolRun decode(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"decode", "--config", dir + "/engine.cfg", "--root", dir});
        ToolRun result = RunVrtool(arguments);
        // The output is changed as well as the errors, because decode begins each result with the
        // path of its file.
        for (std::string* text : {&result.sError, &result.sOutput})
            for (size_t at; (at = text->find(dir)) != std::string::npos;)
                text->replace(at, dir.size(), "DIR");
        return result;
    }
};

}  // namespace

// One call decodes several files, one of them twice with others in between, so words or scores
// left over from an earlier file would show in the second result.
TEST(VrtoolTest, DecodePrintsTheWordsOfEveryFileInOrder) {
    DecodeFiles files;
    const std::string one = files.features("one.htk", 1), two = files.features("two.htk", 2);
    WriteBytes(files.path("empty.htk"), "");
    const ToolRun run = files.decode(
        {"--grammar-section", "grammar", "--grammar", "a | aa", two, one, files.path("empty.htk"), two});
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    // "aa" is the phone "a" twice, so 16 frames fit it better than a single "a". A file with no
    // bytes at all counts as an utterance without frames: its line has the path and the tab but no
    // words, and the run succeeds.
    EXPECT_EQ(run.sOutput, "DIR/two.htk\taa\nDIR/one.htk\ta\nDIR/empty.htk\t\nDIR/two.htk\taa\n");
    // The section's own grammar "a ( aa | a ) [ sil ]" needs two words at least: three a's.
    const std::string three = files.features("three.htk", 3);
    // With three a's to place, "a aa" is the one way through the section's grammar that uses
    // exactly three phones without a silence.
    const ToolRun section = files.decode({"--grammar-section", "grammar", three});
    EXPECT_EQ(section.sOutput, "DIR/three.htk\ta aa\n") << section.sError;
}

// The grammar is compiled by recnet and decoded by decode, so this also shows that the file passes
// from one command to the other.
TEST(VrtoolTest, DecodeOfAPrecompiledGrammarGivesTheWordsOfItsGrammar) {
    DecodeFiles files;
    const std::string pcg = files.path("either.pcg");
    ASSERT_EQ(files.run({"--grammar", "a | aa", "--pcg", pcg}).nStatus, 0);
    std::vector<std::string> inputs;
    for (unsigned int words : {1u, 2u, 3u})
        inputs.push_back(files.features("w" + std::to_string(words) + ".htk", words));
    std::vector<std::string> fromGrammar{"--grammar-section", "grammar", "--grammar", "a | aa"};
    std::vector<std::string> fromPcg{"--grammar-section", "grammar", "--grammar", "PCGFILE: " + pcg};
    fromGrammar.insert(fromGrammar.end(), inputs.begin(), inputs.end());
    fromPcg.insert(fromPcg.end(), inputs.begin(), inputs.end());
    const ToolRun grammar = files.decode(fromGrammar);
    const ToolRun precompiled = files.decode(fromPcg);
    ASSERT_EQ(grammar.nStatus, 0) << grammar.sError;
    EXPECT_EQ(precompiled.sOutput, grammar.sOutput);
    // Guards against two equal but incomplete outputs: there must be one line for each of the
    // three files.
    EXPECT_EQ(Lines(grammar.sOutput).size(), 3u);
}

// With segments, hypotheses and lattices all asked for, each file's word line comes first, then
// its segments, then its hypotheses.
TEST(VrtoolTest, DecodePrintsSegmentsNBestListsAndWritesLatticesThatReadBack) {
    DecodeFiles files;
    const std::string three = files.features("three.htk", 3), two = files.features("two.htk", 2);
    const std::string lattices = files.path("lattices");
    ASSERT_EQ(mkdir(lattices.c_str(), 0700), 0);
    const ToolRun run = files.decode(
        {"--grammar-section", "grammar", "--segments", "--nbest", "3", "--lattice", lattices, three, two});
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    // Each word's first frame and the frame after its last, at 100 frames a second; the best
    // hypothesis is the file's words with the search's score.
    const std::vector<std::string> lines = Lines(run.sOutput);
    ASSERT_GE(lines.size(), 7u) << run.sOutput;
    EXPECT_EQ(lines[0], "DIR/three.htk\ta aa");
    // In three.htk the words are "a" and "aa": frames 0 to 8, then 8 to 24, as "aa" takes two
    // spans of 8. The end of one segment is the start of the next.
    EXPECT_EQ(lines[1], "seg 0 8 a");
    EXPECT_EQ(lines[2], "seg 8 24 aa");
    EXPECT_EQ(lines[3].rfind("nbest 1 -", 0), 0u) << lines[3];
    EXPECT_EQ(lines[3].substr(lines[3].find('\t')), "\ta aa");
    // The number of hypotheses before the second file is not fixed, so its line is searched for.
    // If it is absent, the position equals the size and the check that follows stops the test
    // before the lines are indexed.
    const size_t next = std::find(lines.begin(), lines.end(), "DIR/two.htk\ta a") - lines.begin();
    ASSERT_LT(next + 3, lines.size()) << run.sOutput;
    EXPECT_EQ(lines[next + 1], "seg 0 8 a");
    EXPECT_EQ(lines[next + 2], "seg 8 16 a");
    EXPECT_EQ(lines[next + 3].substr(0, 8), "nbest 1 ");
    for (char const* name : {"three.lat", "three.nbest.lat", "two.lat", "two.nbest.lat"}) {
        NHTKNetwork lattice;
        lattice.setScale(1024.0f);
        lattice.read(NString((lattices + "/" + name).c_str()));
        EXPECT_GE(lattice.numNodes(), 3u) << name;
        // The lattice names its utterance by the file name without folder or ending. The second
        // letter tells "three" from "two", and both .lat and .nbest.lat carry the same name.
        EXPECT_EQ(Text(lattice.header()[NString("UTTERANCE")]),
                  std::string(name).substr(0, name[1] == 'h' ? 5 : 3))
            << name;
        std::remove((lattices + "/" + name).c_str());
    }
    // An empty file has no words, segments or hypotheses; its lattices hold the start alone.
    WriteBytes(files.path("empty.htk"), "");
    const ToolRun empty = files.decode({"--grammar-section", "grammar", "--segments", "--nbest", "2",
                                        "--lattice", lattices, files.path("empty.htk")});
    EXPECT_EQ(empty.nStatus, 0) << empty.sError;
    EXPECT_EQ(empty.sOutput, "DIR/empty.htk\t\n");
    for (char const* name : {"empty.lat", "empty.nbest.lat"}) {
        NHTKNetwork lattice;
        lattice.setScale(1024.0f);
        lattice.read(NString((lattices + "/" + name).c_str()));
        // Reading back must work even for a lattice without arcs; an empty utterance still gets
        // both its files.
        EXPECT_LE(lattice.numNodes(), 1u) << name;
        EXPECT_EQ(lattice.numArcs(), 0u) << name;
        std::remove((lattices + "/" + name).c_str());
    }
    rmdir(lattices.c_str());

    // A lattice folder that is missing or not a folder, and counts that are not counts.
    for (std::string const& folder : {files.path("missing"), three}) {
        const ToolRun refused = files.decode({"--grammar-section", "grammar", "--lattice", folder, two});
        EXPECT_EQ(refused.nStatus, 1) << folder;
        EXPECT_EQ(refused.sOutput, "") << folder;
        EXPECT_EQ(refused.sError.rfind("vrtool decode: decode - the lattice folder DIR/", 0), 0u)
            << refused.sError;
    }
    // The count must be a positive number of moderate size: zero, text, a negative number and
    // 12345678 are all treated as bad calls.
    for (char const* count : {"0", "x", "-2", "12345678"})
        EXPECT_EQ(files.decode({"--grammar-section", "grammar", "--nbest", count, two}).nStatus, 2) << count;
}

// The good file stands first in the case with a missing one, so output before the check of all the
// files would be seen.
TEST(VrtoolTest, DecodeRefusesBadCallsFilesAndSettingsBeforePrintingAnything) {
    DecodeFiles files;
    const std::string one = files.features("one.htk", 1);
    for (std::vector<std::string> const& arguments :
         {std::vector<std::string>{"--grammar-section", "grammar"}, {one}, {"--frobnicate", one}}) {
        const ToolRun run = files.decode(arguments);
        EXPECT_EQ(run.nStatus, 2) << arguments[0];
        EXPECT_EQ(run.sOutput, "") << arguments[0];
    }
    WriteBytes(files.path("text.htk"), "not features at all");
    // 3200 bytes are 1600 samples, enough for 1 + (1600 - 401) / 160 = 8 frames by the count used
    // earlier, so the run gets as far as comparing dimensions.
    WriteBytes(files.path("short.raw"), std::string(3200, '\0'));
    // The messages in angle brackets are marks and not real texts: for those cases only the status
    // and the command's prefix are compared.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--grammar-section", "grammar", one, files.path("missing.htk")},
         "NFile::open() - file DIR/missing.htk failed to open (mode r)"},
        {{"--grammar-section", "grammar", files.path("notes.txt")},
         "DIR/notes.txt is neither a .raw audio file nor a .htk feature file"},
        {{"--grammar-section", "nosuch", one}, "<section>"},
        {{"--grammar-section", "grammar", files.path("text.htk")}, "<htk>"},
        // Audio analysed into 39 values per frame for models of 3.
        {{"--grammar-section", "grammar", files.path("short.raw")},
         "NSHRTimeSyncSearch::processFrame() - dimensions do not match (modeldim=3, featuredim=39)"},
    };
    for (auto const& c : cases) {
        const ToolRun run = files.decode(c.arguments);
        EXPECT_EQ(run.nStatus, 1) << c.message;
        EXPECT_EQ(run.sOutput, "") << c.message;
        if (c.message[0] == '<')
            EXPECT_EQ(run.sError.rfind("vrtool decode: ", 0), 0u) << run.sError;
        else
            EXPECT_EQ(run.sError, "vrtool decode: " + c.message + "\n");
    }
    // Without the beam's section nothing is decoded.
    WriteBytes(
        files.path("engine.cfg"),
        files.files.at("engine.cfg") + "[acanal]\nacanal_file = $(NROOT)/fe.cfg\nsample_rate = 16000\n");
    // The file written just above comes from the map, whose text ends before [search]. The error
    // has to name that section, or the user could not tell what is lacking.
    const ToolRun unset = files.decode({"--grammar-section", "grammar", one});
    EXPECT_EQ(unset.nStatus, 1);
    EXPECT_NE(unset.sError.find("search"), std::string::npos) << unset.sError;
}

// The compact form must carry everything the text form has, since decoding it has to give the
// original file to the byte. The second half damages one string in several ways.
TEST(VrtoolTest, LatstrTurnsDecodedLatticesIntoCompactStringsAndBackByteForByte) {
    DecodeFiles files;
    const std::string lattices = files.path("latstr");
    ASSERT_EQ(mkdir(lattices.c_str(), 0700), 0);
    // The lattices come from real decoding, which leaves two files for each utterance: the
    // search's own and that of the hypotheses.
    const ToolRun run = files.decode({"--grammar-section", "grammar", "--nbest", "3", "--lattice", lattices,
                                      files.features("three.htk", 3), files.features("two.htk", 2)});
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    size_t twoArcs = 0;
    for (char const* stem : {"three", "three.nbest", "two", "two.nbest"}) {
        const std::string lattice = lattices + "/" + stem + ".lat", compact = lattice + ".cls",
                          back = lattice + ".back";
        const ToolRun encoded = RunVrtool({"latstr", "encode", lattice, compact});
        ASSERT_EQ(encoded.nStatus, 0) << encoded.sError;
        EXPECT_EQ(ReadBytes(compact).substr(0, 4), "\x51\xAA\x73\x82") << stem;
        const ToolRun decoded = RunVrtool({"latstr", "decode", compact, back});
        ASSERT_EQ(decoded.nStatus, 0) << decoded.sError;
        const std::string text = ReadBytes(lattice);
        EXPECT_EQ(ReadBytes(back), text) << stem;
        if (std::string(stem) == "two")
            for (size_t at = 0; (at = text.find("\nJ=", at)) != std::string::npos; ++at)
                ++twoArcs;
        EXPECT_EQ(decoded.sOutput + encoded.sOutput, "") << stem;
        std::remove(back.c_str());
        // The compact form of "two" is kept as the good string for the damage below, and its arcs
        // are counted from the text so that positions in it can be worked out.
        if (std::string(stem) != "two")
            std::remove(compact.c_str());
        std::remove(lattice.c_str());
    }

    // Strings cut short, or counting more arcs than their bytes hold, end with status 1 and write
    // nothing; calls that are not calls of the command with status 2.
    const std::string good = ReadBytes(lattices + "/two.lat.cls");
    // The arc records take 16 bytes each at the end of the string, with their 4-byte count in
    // front. These two checks make sure the position computed from that does not fall before the
    // beginning.
    ASSERT_GE(twoArcs, 2u);
    ASSERT_GT(good.size(), 4 + 16 * twoArcs);
    // The arc count, the word before the arc records, raised far beyond them.
    std::string counted = good;
    // The count becomes 0x0FFFFFFF, over 268 million arcs. It must be held against the bytes that
    // remain before anything is sized by it.
    counted.replace(good.size() - 4 - 16 * twoArcs, 4, std::string("\xFF\xFF\xFF\x0F", 4));
    // Losing one byte hits the last value of the last arc, 20 bytes end within the header, and an
    // empty string lacks even the opening bytes.
    const struct {
        std::string bytes, message;
    } refused[] = {
        {good.substr(0, good.size() - 1), "failed to unpack lmScore from string"},
        {good.substr(0, 20), "invalid header hash size in string"},
        {counted, "invalid number of arcs in string"},
        {"", "string does not contain encoded lattice"},
    };
    const std::string cut = lattices + "/cut.cls", out = lattices + "/cut.lat";
    for (auto const& r : refused) {
        WriteBytes(cut, r.bytes);
        const ToolRun decoded = RunVrtool({"latstr", "decode", cut, out});
        EXPECT_EQ(decoded.nStatus, 1) << r.message;
        // Only the beginning of the message is compared, as the library may add details after it.
        EXPECT_EQ(decoded.sError.rfind("vrtool latstr: NHTKNetwork::fromString() - " + r.message, 0), 0u)
            << decoded.sError;
        EXPECT_EQ(ReadBytes(out), "<missing>") << r.message;
    }
    // Cut at every byte: refused each time, nothing written, never a crash.
    for (size_t length = 0; length < good.size(); ++length) {
        // The good string is cut afresh each time, so each length from 0 to one less than the
        // whole is tried on its own.
        WriteBytes(cut, good.substr(0, length));
        const ToolRun decoded = RunVrtool({"latstr", "decode", cut, out});
        EXPECT_EQ(decoded.nStatus, 1) << length;
        EXPECT_EQ(decoded.sError.rfind("vrtool latstr: ", 0), 0u) << length << decoded.sError;
        EXPECT_EQ(ReadBytes(out), "<missing>") << length;
    }
    const ToolRun missing = RunVrtool({"latstr", "encode", lattices + "/none.lat", cut});
    EXPECT_EQ(missing.nStatus, 1);
    EXPECT_NE(missing.sError.find("none.lat"), std::string::npos) << missing.sError;
    // --scale belongs to encode and must be a positive number, so decode refuses it even with the
    // valid value 2.
    for (std::vector<std::string> const& call : {std::vector<std::string>{"latstr"},
                                                 {"latstr", "encode", cut},
                                                 {"latstr", "squash", cut, out},
                                                 {"latstr", "encode", "--scale", "0", cut, out},
                                                 {"latstr", "encode", "--scale", "x", cut, out},
                                                 {"latstr", "decode", "--scale", "2", cut, out}})
        EXPECT_EQ(RunVrtool(call).nStatus, 2) << call.size();
    std::remove(cut.c_str());
    std::remove((lattices + "/two.lat.cls").c_str());
    // rmdir succeeds only on an empty folder, so this also shows that no refused run left a file
    // behind, whatever its name.
    EXPECT_EQ(rmdir(lattices.c_str()), 0);
}

namespace {

// The decode files with a decode section over the grammar section: every key, no prepass.
struct ConfiguredDecodeFiles : DecodeFiles {
    ConfiguredDecodeFiles() {
        // The base class has already written engine.cfg with the analysis and the beam, and that
        // text is read back from disk because the map does not hold those sections.
        WriteBytes(path("engine.cfg"), ReadBytes(path("engine.cfg")) + kDecodeSection);
    }
    static constexpr char const* kDecodeSection =
        "[decode]\ngrammar = grammar\ninit_histsize = 1000\ntraceback_interval = 0\nnbestsize = 3\n"
        "nbesttries = 10\nprune_margin = 1000.0\nfree_histmem = false\nprepass = false\npostmin = false\n"
        "revprune = 1000.0\ncombprune = 1000.0\nlatprune = 1000.0\nprior_mean = 0.5,-0.25,1\n"
        "prior_weight = 10.0\ncount_decay = 0.99\nstatic_start = 0\nstatic_num = 1\nfirst_pass_frames = 3\n"
        "initial_first_pass_frames = 5\nupdate_in_second_pass = true\nupdate_from_start_again = true\n"
        "recnorm = false\n";
};

// The lines of a run without its "nbest" lines, whose scores are the searches' own.
std::vector<std::string> WordsAndSegments(std::string const& output) {
    std::vector<std::string> kept;
    for (std::string const& line : Lines(output))
        if (line.rfind("nbest ", 0) != 0)
            kept.push_back(line);
    return kept;
}

}  // namespace

// The output of the plain grammar form is the reference, and the section form must give the same
// words and segments under each set of settings.
TEST(VrtoolTest, DecodeThroughADecodeSectionPrintsWhatTheGrammarSectionFormPrints) {
    ConfiguredDecodeFiles files;
    const std::string three = files.features("three.htk", 3), two = files.features("two.htk", 2);
    WriteBytes(files.path("empty.htk"), "");
    // three.htk comes first and last, so anything the decoder carries from one utterance to the
    // next would change its second result.
    const std::vector<std::string> inputs{three, two, files.path("empty.htk"), three};
    // The section as it stands and with single keys replaced for the run: a narrower beam, a
    // first pass of every frame, partial tracebacks with histories released.
    const std::vector<std::vector<std::string>> forms = {
        {"--section", "decode"},
        {"--section", "decode", "--set", "prune_margin=200", "--set", "first_pass_frames=0"},
        {"--section", "decode", "--set", "initial_first_pass_frames=100", "--set", "traceback_interval=5",
         "--set", "free_histmem=true"},
    };
    // Once with the words alone and once with segments and hypotheses, since asking for more
    // output must not change the words.
    for (bool outputs : {false, true}) {
        std::vector<std::string> extra;
        if (outputs)
            extra = {"--segments", "--nbest", "2"};
        std::vector<std::string> plain{"--grammar-section", "grammar"};
        plain.insert(plain.end(), extra.begin(), extra.end());
        plain.insert(plain.end(), inputs.begin(), inputs.end());
        const ToolRun expected = files.decode(plain);
        ASSERT_EQ(expected.nStatus, 0) << expected.sError;
        // Taken by value, because the options and files are appended to it and the table is needed
        // again for the second round.
        for (std::vector<std::string> form : forms) {
            // The number of arguments names the form in a failure message: 2, 6 and 8 for the
            // three of them.
            SCOPED_TRACE(form.size());
            form.insert(form.end(), extra.begin(), extra.end());
            form.insert(form.end(), inputs.begin(), inputs.end());
            const ToolRun run = files.decode(form);
            ASSERT_EQ(run.nStatus, 0) << run.sError;
            EXPECT_EQ(run.sError, "");
            EXPECT_EQ(WordsAndSegments(run.sOutput), WordsAndSegments(expected.sOutput));
            if (outputs) {
                // The comparison above leaves these lines out, so their presence needs a check of
                // its own.
                EXPECT_NE(run.sOutput.find("nbest 1 "), std::string::npos) << run.sOutput;
            }
        }
    }
    const std::string lattices = files.path("section_lattices");
    ASSERT_EQ(mkdir(lattices.c_str(), 0700), 0);
    ASSERT_EQ(files.decode({"--section", "decode", "--lattice", lattices, three}).nStatus, 0);
    for (char const* name : {"three.lat", "three.nbest.lat"}) {
        NHTKNetwork lattice;
        lattice.setScale(1024.0f);
        lattice.read(NString((lattices + "/" + name).c_str()));
        EXPECT_GE(lattice.numNodes(), 3u) << name;
        std::remove((lattices + "/" + name).c_str());
    }
    rmdir(lattices.c_str());
}

// Settings are read before input files, so a fault in them is reported at once and not after the
// first utterance.
TEST(VrtoolTest, DecodeThroughADecodeSectionRefusesItsConfigurationBeforeReadingAnyFile) {
    ConfiguredDecodeFiles files;
    const std::string one = files.features("one.htk", 1);
    // Calls that mix the two forms or set nothing are bad calls.
    for (std::vector<std::string> const& arguments :
         {std::vector<std::string>{"--section", "decode", "--grammar-section", "grammar", one},
          {"--section", "decode", "--grammar", "a", one},
          {"--grammar-section", "grammar", "--set", "prepass=true", one},
          {"--section", "decode", "--set", "prepass", one},
          {"--section", "decode", "--set", "=true", one},
          {"--section", "decode"}}) {
        const ToolRun run = files.decode(arguments);
        EXPECT_EQ(run.nStatus, 2) << arguments[2];
        EXPECT_EQ(run.sOutput, "") << arguments[2];
    }
    // A missing file comes after the configuration: what is refused is the configuration.
    const std::string missing = files.path("missing.htk");
    // Each case also names a file that does not exist, and all but the last must report the
    // setting instead. The last changes no setting and gets as far as the file, which shows that
    // the section itself is sound. --set can only replace a key that the section has, so "beam" is
    // refused although [search] has one.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--set", "prior_mean=1,2", missing}, "TalRec: incorrect dimensions 2 for prior mean (should be 3)"},
        {{"--set", "prior_mean=1,2,y", missing}, "TalRec: cannot parse float from prior mean value"},
        {{"--set", "prepass=true", missing},
         "TSWordDecoder::enablePrepass() - no prepass acoustic models available in acoustic models"},
        {{"--set", "recnorm=maybe", missing},
         "NConfigSection::bOpt() - Cannot extract bool from 'maybe' option decode.recnorm"},
        {{"--set", "beam=400", missing}, "decode - --set beam: the section decode has no key beam"},
        {{"--set", "prune_margin=-5", missing}, "TSWordDecoder::setPruneMargin() - prune margin must be +ve"},
        {{missing}, "NFile::open() - file DIR/missing.htk failed to open (mode r)"},
    };
    for (auto const& c : cases) {
        std::vector<std::string> arguments{"--section", "decode"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = files.decode(arguments);
        EXPECT_EQ(run.nStatus, 1) << c.message;
        EXPECT_EQ(run.sOutput, "") << c.message;
        EXPECT_EQ(run.sError, "vrtool decode: " + c.message + "\n");
    }
    // Here the feature file exists, so the missing section is the only thing that can be refused.
    const ToolRun noSection = files.decode({"--section", "nosuch", one});
    EXPECT_EQ(noSection.nStatus, 1);
    EXPECT_EQ(noSection.sError, "vrtool decode: NConfigSection::section() - Section 'nosuch' not found\n");
}
