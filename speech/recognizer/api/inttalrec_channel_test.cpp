// The channel normalisation carried across restarts: with logging on every start leaves a complete
// three-line file, which the next initialisation restores; a file that is missing or holds two
// lines fails it.
#include "api/inttalrec_test_util.h"

using namespace inttalrec_test;

namespace {

constexpr char kLogging[] = "[decode]\nprior_mean_logging = true\n";

// Counts line ends plus one, so the three-line text must come without a final line end: "a\nb\nc"
// gives 3, "a\nb\nc\n" would give 4, and empty text gives 0.
unsigned int Lines(std::string const& text) {
    unsigned int lines = text.empty() ? 0 : 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

}  // namespace

TEST(IntTalRecChannelTest, EveryStartStoresTheChannelAndTheNextEngineRestoresIt) {
    CModelFolder folder;
    const std::string cnf = folder.Path("cfg/cnf.txt");
    std::string prior;
    {
        // With logging on, initialize() needs the file to exist, so an engine without logging
        // supplies the text that seeds it.
        IntTalRec engine;
        ASSERT_EQ(Thrown([&] { engine.initialize(folder.Config().c_str(), folder.Path().c_str()); }), "");
        prior = ToStdString(engine.getchannorm());
    }
    EXPECT_EQ(Lines(prior), 3u) << prior;
    WriteFile(cnf, prior);
    const std::string config = folder.Config(kLogging);
    std::string adapted;
    {
        IntTalRec engine;
        ASSERT_EQ(Thrown([&] { engine.initialize(config.c_str(), folder.Path().c_str()); }), "");
        EXPECT_EQ(ToStdString(engine.getchannorm()), prior);
        for (int index : {0, 1}) {
            CRun run;
            ASSERT_EQ(Thrown([&] { run = Recognise(engine, Samples(TestRecording(index))); }), "");
            // getchannorm() is refused outside idle, so the adapted text is taken between done()
            // and the start() that stores it.
            engine.done();
            adapted = ToStdString(engine.getchannorm());
            engine.start();
            // The state the last run reached, whole, and no temporary file beside it.
            EXPECT_EQ(ReadFile(cnf), adapted) << index;
            EXPECT_FALSE(std::filesystem::exists(cnf + ".tmp"));
            // Back to idle without audio, so that the next recording can start; the file keeps
            // what start() wrote.
            engine.done();
        }
        // Had the runs left the normalisation unchanged, the comparisons above would also pass
        // with a file that is never rewritten.
        EXPECT_NE(adapted, prior);
    }
    {
        IntTalRec engine;
        ASSERT_EQ(Thrown([&] { engine.initialize(config.c_str(), folder.Path().c_str()); }), "");
        EXPECT_EQ(ToStdString(engine.getchannorm()), adapted);
    }
    struct Case {
        char const* name;
        // Damages the file before the engine starts up. Cutting three lines at their last line end
        // leaves two, the count the message reports.
        std::function<void()> spoil;
        std::string thrown;
    } const cases[] = {
        {"two lines", [&] { WriteFile(cnf, adapted.substr(0, adapted.rfind('\n'))); },
         "TalRec: Incorrect channel normalisation format used (# lines=2)"},
        {"missing", [&] { std::filesystem::remove(cnf); },
         "NFile::open() - file " + cnf + " failed to open (mode r)"},
    };
    for (Case const& c : cases) {
        c.spoil();
        IntTalRec engine;
        EXPECT_EQ(Thrown([&] { engine.initialize(config.c_str(), folder.Path().c_str()); }), c.thrown)
            << c.name;
        EXPECT_EQ(engine.state(), IntTalRec::kIdle) << c.name;
    }
}

TEST(IntTalRecChannelTest, AFolderThatCannotBeWrittenFailsTheStartAndKeepsTheEngineIdle) {
    CModelFolder folder;
    IntTalRec engine;
    {
        // Only supplies a valid file, which the engine under test reads when it initialises with
        // logging on.
        IntTalRec probe;
        ASSERT_EQ(Thrown([&] { probe.initialize(folder.Config().c_str(), folder.Path().c_str()); }), "");
        WriteFile(folder.Path("cfg/cnf.txt"), ToStdString(probe.getchannorm()));
    }
    ASSERT_EQ(Thrown([&] { engine.initialize(folder.Config(kLogging).c_str(), folder.Path().c_str()); }), "");
    // The temporary name taken by a folder stops the file from being written.
    std::filesystem::create_directory(folder.Path("cfg/cnf.txt.tmp"));
    // The store throws before start() sets the recognising state, and start() stops the decoder it
    // had already started.
    EXPECT_NE(Thrown([&] { engine.start(); }), "");
    EXPECT_EQ(engine.state(), IntTalRec::kIdle);
    // Writing goes to the temporary name first, so the failure comes before the rename could touch
    // this file.
    EXPECT_EQ(Lines(ReadFile(folder.Path("cfg/cnf.txt"))), 3u) << "the old file stays whole";
    std::filesystem::remove(folder.Path("cfg/cnf.txt.tmp"));
    // The same engine starts once the name is free, which shows that the failed start left nothing
    // running.
    EXPECT_EQ(Thrown([&] { engine.start(); }), "");
    EXPECT_EQ(engine.done(), 0);
}
