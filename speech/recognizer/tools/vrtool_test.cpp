// Runs vrtool as a user would and checks what it prints and how it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"

namespace {

struct ToolRun {
    std::string sOutput;
    int nStatus;
    std::string sError;
};

std::string Drain(int nFd) {
    std::string sText;
    char acBuffer[256];
    ssize_t n;
    while ((n = read(nFd, acBuffer, sizeof(acBuffer))) > 0)
        sText.append(acBuffer, static_cast<size_t>(n));
    close(nFd);
    return sText;
}

// Arguments are passed without a shell, so any byte reaches the tool as it is. The error output
// is small, so reading it after the standard output cannot block the tool.
ToolRun RunVrtool(std::vector<std::string> const& arguments) {
    int anOut[2];
    int anErr[2];
    if (pipe(anOut) != 0)
        return {"", -1, ""};
    if (pipe(anErr) != 0)
        return {"", -1, ""};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(anOut[1], 1);
        dup2(anErr[1], 2);
        for (int nFd : {anOut[0], anOut[1], anErr[0], anErr[1]})
            close(nFd);
        std::vector<char*> argv{const_cast<char*>(VRTOOL_PATH)};
        for (std::string const& s : arguments)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(VRTOOL_PATH, argv.data());
        _exit(127);
    }
    close(anOut[1]);
    close(anErr[1]);
    ToolRun run{Drain(anOut[0]), -1, Drain(anErr[0])};
    int nWaitStatus = 0;
    waitpid(pid, &nWaitStatus, 0);
    run.nStatus = WIFEXITED(nWaitStatus) ? WEXITSTATUS(nWaitStatus) : -1;
    return run;
}

}  // namespace

TEST(VrtoolTest, CommandsPrintTheirResultsOnePerLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::string sOutput;
    };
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

TEST(VrtoolTest, BadCallsEndWithStatusTwoAndPrintNothing) {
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
        EXPECT_EQ(run.nStatus, 2) << (arguments.empty() ? "" : arguments.back());
        EXPECT_EQ(run.sOutput, "");
    }
}

TEST(VrtoolTest, ConfigPrintsEveryOptionSortedOrItsLoadError) {
    const std::string sDir = ScratchPath("vrtool_config");
    ASSERT_EQ(RunProgram({"mkdir", "-p", sDir + "/inc", sDir + "/root"}), 0);
    WriteBytes(sDir + "/main.cfg",
               "[search]\nbeam = 200.5\nnbest: 5\n#include \"inc/models.cfg\"\n[main]\nstart = 12:30\n"
               "data = $(NROOT)/am # where\n[search]\nbeam = 180\n");
    WriteBytes(sDir + "/inc/models.cfg", "[models]\nhmm = h.bin\n#include \"$(NROOT)/extra.cfg\"\n");
    WriteBytes(sDir + "/root/extra.cfg", "[main]\nactive = yes\n");
    const ToolRun run = RunVrtool({"config", "--root", sDir + "/root", sDir + "/main.cfg"});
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
        EXPECT_EQ(failed.sOutput, "");
        EXPECT_EQ(failed.sError, "vrtool config: " + c.sError + "\n");
        EXPECT_EQ(failed.nStatus, 1);
    }
}

TEST(VrtoolTest, KeyValueAndTokenFilesPrintSortedOrTheirError) {
    struct Case {
        std::vector<std::string> arguments;
        std::string sFile;
        std::string sOutput;
        std::string sError;
        int nStatus;
    };
    const std::string sPath = ScratchPath("vrtool_file");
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
        WriteBytes(sPath, c.sFile);
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(run.sOutput, c.sOutput) << c.sFile;
        EXPECT_EQ(run.sError, c.sError) << c.sFile;
        EXPECT_EQ(run.nStatus, c.nStatus) << c.sFile;
    }

    std::string sNames = "65534\n";
    for (int i = 0; i < 65534; ++i)
        sNames += "n" + std::to_string(i) + "\n";
    WriteBytes(sPath, sNames);
    const ToolRun many = RunVrtool({"tokens", sPath});
    EXPECT_EQ(many.nStatus, 0);
    EXPECT_EQ(many.sOutput.substr(many.sOutput.size() - 13), "65533 n65533\n");
}

namespace {

// n samples of a noisy two-tone signal as 16-bit little-endian bytes.
std::string Audio(size_t n) {
    std::string sBytes;
    unsigned int seed = 99;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(3000 * std::sin(0.05 * i) + 1500 * std::sin(0.4 * i)) +
                      static_cast<int>((seed >> 16) & 0xFF) - 128;
        sBytes.push_back(static_cast<char>(x & 0xFF));
        sBytes.push_back(static_cast<char>((x >> 8) & 0xFF));
    }
    return sBytes;
}

std::string WriteSpeechConfig() {
    const std::string sPath = ScratchPath("fe.cfg");
    WriteBytes(sPath, "WINDOWSIZE = 250000.0\nTARGETRATE = 100000.0\nTARGETKIND = MFCC_D_A_0\n");
    return sPath;
}

}  // namespace

TEST(VrtoolTest, FeatWritesTheSameFileWhateverTheChunking) {
    const std::string sConfig = WriteSpeechConfig();
    const std::string sAudio = ScratchPath("a.raw");
    WriteBytes(sAudio, Audio(3000));
    const std::string sWhole = ScratchPath("whole.htk");
    ASSERT_EQ(RunVrtool({"feat", "--config", sConfig, sAudio, sWhole}).nStatus, 0);
    const std::string sBytes = ReadBytes(sWhole);
    // 3000 samples: 1 + (3000 - 401) / 160 = 17 frames of 39 floats, kind MFCC_D_A_0.
    ASSERT_EQ(sBytes.size(), 12u + 17u * 156u);
    EXPECT_EQ(sBytes.substr(0, 12), std::string("\0\0\0\x11\0\x01\x86\xa0\0\x9c\x23\x06", 12));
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
    EXPECT_EQ(std::count(printed.sOutput.begin(), printed.sOutput.end(), '\n'), 18);
    const std::string sShort = ScratchPath("short.raw");
    WriteBytes(sShort, Audio(1040));
    ASSERT_EQ(RunVrtool({"feat", "--config", sConfig, sShort, sWhole}).nStatus, 0);
    EXPECT_EQ(ReadBytes(sWhole).size(), 12u);
}

TEST(VrtoolTest, FeatAndHtkRefuseBadInputWithStatusOne) {
    const std::string sAudio = ScratchPath("b.raw");
    WriteBytes(sAudio, Audio(2000));
    const std::string sOut = ScratchPath("never.htk");
    for (std::string sConfig : {"TARGETRATE = 0.0\n", "WINDOWSIZE = 250000.0\nTARGETRATE = 300000.0\n",
                                "LOFREQ = 4000\nHIFREQ = 300\n", "TARGETKIND = MFCC_D\n"}) {
        const std::string sPath = ScratchPath("bad.cfg");
        WriteBytes(sPath, sConfig);
        const ToolRun run = RunVrtool({"feat", "--config", sPath, sAudio, sOut});
        EXPECT_EQ(run.nStatus, 1) << sConfig;
        EXPECT_NE(run.sError.find("vrtool feat: "), std::string::npos) << sConfig;
        EXPECT_NE(access(sOut.c_str(), F_OK), 0) << sConfig;
        EXPECT_NE(access((sOut + ".part").c_str(), F_OK), 0) << sConfig;
    }
    EXPECT_EQ(RunVrtool({"feat", ScratchPath("missing.raw"), sOut}).nStatus, 1);
    EXPECT_NE(access(sOut.c_str(), F_OK), 0);
    const std::string sGood = ScratchPath("good.htk");
    ASSERT_EQ(RunVrtool({"feat", sAudio, sGood}).nStatus, 0);
    const std::string sBytes = ReadBytes(sGood);
    const std::string sBad = ScratchPath("bad.htk");
    WriteBytes(sBad, sBytes.substr(0, sBytes.size() - 1));
    EXPECT_EQ(RunVrtool({"htk", sBad}).nStatus, 1);
    std::string sOdd = sBytes;
    sOdd[9] = static_cast<char>(155);
    WriteBytes(sBad, sOdd);
    const ToolRun odd = RunVrtool({"htk", sBad});
    EXPECT_EQ(odd.nStatus, 1);
    EXPECT_EQ(odd.sOutput, "");
    for (std::vector<std::string> arguments :
         std::vector<std::vector<std::string>>{{"feat"},
                                               {"feat", sAudio},
                                               {"feat", "--chunk", "0", sAudio, sOut},
                                               {"feat", "--rate", "x", sAudio, sOut},
                                               {"htk"},
                                               {"htk", sGood, sGood}})
        EXPECT_EQ(RunVrtool(arguments).nStatus, 2) << arguments.size();
}

TEST(VrtoolTest, NetReadsChangesAndWritesANetworkFile) {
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
    const std::string sChain = "I=0 W=go\nI=1 W=\nI=2 W=home\nJ=0 S=0 E=1 l=-0.5\nJ=1 S=1 E=2 l=-0.25\n";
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
        std::remove(sOut.c_str());
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(ReadBytes(sOut), c.sWritten) << c.arguments[1] << " " << c.sFile;
        EXPECT_EQ(run.sError, c.sError) << c.arguments[1] << " " << c.sFile;
        EXPECT_EQ(run.nStatus, c.nStatus) << c.arguments[1] << " " << c.sFile;
        if (run.nStatus != 0)
            continue;
        // What the tool writes reads back to the same network.
        const std::string sAgain = ScratchPath("vrtool_net_again");
        const ToolRun again = RunVrtool({"net", "copy", sOut, sAgain});
        EXPECT_EQ(again.nStatus, 0) << again.sError;
        EXPECT_EQ(ReadBytes(sAgain), c.sWritten) << c.arguments[1];
    }
}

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
    const std::string sGoHome = "go\tg o\nhome\th o m\n";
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
        std::remove(sOut.c_str());
        std::remove(sPhones.c_str());
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(ReadBytes(sOut), c.sWritten) << c.arguments[1];
        EXPECT_EQ(ReadBytes(sPhones), c.sPhoneFile) << c.arguments[1];
        EXPECT_EQ(run.sError, c.sError) << c.arguments[1];
        EXPECT_EQ(run.nStatus, c.nStatus) << c.arguments[1];
    }
    for (std::string const& sPath : {sOut, sPhones, sDict, sSet})
        std::remove(sPath.c_str());
}

TEST(VrtoolTest, GmlMakesDumpsAndLooksUpWordLattices) {
    const std::string sList = ScratchPath("vrtool_gml_list");
    const std::string sDict = ScratchPath("vrtool_gml_dict");
    const std::string sSet = ScratchPath("vrtool_gml_set");
    const std::string sMissing = ScratchPath("vrtool_gml_missing");
    WriteBytes(sSet, "5\nsil\ng\no\nh\nm\n");
    WriteBytes(sDict, "go(1)\tg o\ngo(2)\tg o o\nhome\th o m\nhum\tsil\n");
    const ToolRun made = RunVrtool({"gml", "make", "--phoneset", sSet, "--dict", sDict, sList});
    EXPECT_EQ(made.sError, "");
    EXPECT_EQ(made.nStatus, 0);
    const std::string sBytes = ReadBytes(sList);
    EXPECT_EQ(sBytes.substr(0, 4), std::string("\x45\x1a\0\0", 4));
    // "gohomehum" folds g^m^u, o^e^m, h^h, o.
    EXPECT_EQ(sBytes.substr(4, 4), std::string("\x67\x0a\x00\x1a", 4));

    const ToolRun dumped = RunVrtool({"gml", "dump", sList});
    EXPECT_EQ(dumped.sOutput,
              "go\twidth 1\tsize 7\tshortest 2\tlongest 3\n\tg o o\n\tg o\n"
              "home\twidth 1\tsize 5\tshortest 3\tlongest 3\n\th o m\n"
              "hum\twidth 1\tsize 3\tshortest 1\tlongest 1\n\tsil\n");
    EXPECT_EQ(dumped.nStatus, 0);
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
