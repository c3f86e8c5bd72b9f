// The engine's set-up: configuration errors, the text form of the configuration, a second
// initialisation, the setters' and operations' state checks, one initialised engine per process
// and the stage line of the destructor.
#include <regex>

#include "api/inttalrec_test_util.h"

using namespace inttalrec_test;

namespace {

// Turns a set-up into a comparable text: what initialize() threw, or "" when it returned. The
// return code is dropped, and only a thrown NString is caught, so an exception of another type
// fails the running test.
std::string Initialise(IntTalRec& engine, std::string const& config, std::string const& folder) {
    return Thrown([&] { engine.initialize(config.c_str(), folder.c_str()); });
}

}  // namespace

// Each row spoils an otherwise loadable configuration and pins the exact text thrown. The engine
// must then still be in its first state, as if initialize() had not been called.
TEST(IntTalRecTest, ConfigurationErrorsAreThrownAndLeaveTheEngineCreated) {
    CModelFolder folder;
    const std::string root = folder.Path();
    // A lexicon whose template is missing.
    std::filesystem::copy_file(root + "/lex/commands.dic", root + "/cfg/alone.dic");
    // `main` goes to MainSection(), where "-" drops a key and "" keeps it with an empty value. "no
    // remote" needs the first form, because the default empty remote is accepted. `extra` is
    // written after the main section, so its [search] keys come later than the "active = true"
    // there and have to override it.
    struct Case {
        char const* name;
        Changes main;
        std::string extra;
        std::string thrown;
    } const cases[] = {
        {"no remote",
         {{"remote", "-"}},
         "",
         "NConfigSection::sOpt() - Option 'remote' not found in section 'main'"},
        {"remote set",
         {{"remote", "host"}, {"search", ""}},
         "",
         "TalRec: main.remote not supported by this build"},
        {"remote and search", {{"remote", "host"}}, "", "TalRec: main.searchname and main.remote both set"},
        {"no decode", {{"decode", ""}}, "", "TalRec: main.decode option compulsory"},
        {"no detector", {{"detector", ""}}, "", "TalRec: main.detector option compulsory"},
        {"no acanal", {{"acanal", ""}}, "", "TalRec: main.acanal option compulsory"},
        {"rescore without search",
         {{"search", ""}},
         "",
         "TalRec: main.rescore set without main.search or main.remote"},
        {"no rescore", {{"rescore", ""}}, "", "TalRec: Caching module must be activated with rescorer"},
        {"inactive search",
         {},
         "[search]\nactive = false\n",
         "TalRec: searching is inactive but not defined 'predefined_result'"},
        {"phone map",
         {},
         "[search]\nphonomap_file = $(NROOT)/lex/none.map\n",
         "TalRec: cannot initialise the lexicon search from phone map '" + root +
             "/lex/none.map' (G2P language 'KR', root '" + root + "')"},
        {"lexicon",
         {},
         "[search]\nsearchtree_ofile = $(NROOT)/lex/none.xml\n",
         "TalRec: cannot load the lexicon database '" + root + "/lex/none.xml'"},
        {"template",
         {},
         "[search]\nsearchtree_ofile = $(NROOT)/cfg/alone.xml\n",
         "TalRec: cannot load the lexicon database '" + root + "/cfg/alone.xml'"},
    };
    // A new engine for each row, destroyed at the end of the pass, so no row can inherit the state
    // of an earlier one.
    for (Case const& c : cases) {
        IntTalRec engine;
        EXPECT_EQ(Initialise(engine, folder.Config(c.extra, MainSection(c.main)), root), c.thrown) << c.name;
        EXPECT_EQ(engine.state(), IntTalRec::kCreated) << c.name;
        // A refused start() confirms by behaviour what state() reports.
        EXPECT_EQ(Thrown([&] { engine.start(); }),
                  "TalRec: start() can only be called after initialize() or done()");
    }
    // None of the failed engines kept the score cache.
    IntTalRec engine;
    // One engine per process may hold the score cache, so a claim left behind by a failed row
    // would make this valid set-up throw.
    EXPECT_EQ(Initialise(engine, folder.Config(), root), "");
}

// Follows one engine from created to idle and shows that the setters split in two groups: share()
// and setNBest() work only before initialize(), setLanguage(), synchronize() and setgrammar() only
// after it.
TEST(IntTalRecTest, ConfigurationTextInitialisesOnceAndSetUpIsRefusedAfterwards) {
    CModelFolder folder;
    IntTalRec engine;
    EXPECT_EQ(Thrown([&] { engine.setLanguage("KOR"); }),
              "TalRec: setLanguage() can only be called after initialize() or done()");
    engine.share(1);
    engine.setNBest(5);
    // With this prefix the first argument is the configuration itself instead of a file name. The
    // model folder is still passed separately.
    const std::string text = "CONFIGSTR: " + folder.Text();
    ASSERT_EQ(Initialise(engine, text, folder.Path()), "");
    EXPECT_EQ(engine.state(), IntTalRec::kIdle);
    EXPECT_EQ(ToStdString(engine.error()), "all ok");
    // An idle engine ignores a second set-up, even one that could not load.
    EXPECT_EQ(engine.initialize("/nonexistent.cfg", ""), 0);
    // The ignored call must neither throw nor move the engine out of idle.
    EXPECT_EQ(engine.state(), IntTalRec::kIdle);
    EXPECT_EQ(Thrown([&] { engine.setNBest(5); }),
              "TalRec: setgNBest() can only be called before initialize()");
    EXPECT_EQ(Thrown([&] { engine.share(0); }), "TalRec: share() can only be called before initialize()");
    // The same call was refused above. It runs outside Thrown(), so a throw here would fail the
    // test.
    engine.setLanguage("KOR");
    engine.synchronize();
    // The set's template names no tree to switch to.
    EXPECT_EQ(Thrown([&] { engine.setgrammar("no such tree"); }),
              "TalRec: No such label 'no such tree' exists in the search space");
}

// Takes one engine through created, idle and recognising, with a table of refused calls for each
// state. The tables depend on the order of the steps between them.
TEST(IntTalRecTest, OperationsAreRefusedOutsideTheirStates) {
    CModelFolder folder;
    IntTalRec engine;
    // Zeroed input with room for 39 floats of 4 bytes. The calls that receive it are all expected
    // to throw.
    const char frame[156] = {};
    const short samples[4] = {};
    // The calls capture the engine and the buffers by reference, so those must outlive the tables.
    struct Case {
        std::function<void()> call;
        char const* thrown;
    };
    const std::vector<Case> created = {
        {[&] { engine.done(); },
         "TalRec: done() can only be called after initialisation (usually when recognition started or just "
         "finished)"},
        {[&] { engine.reset(); }, "TalRec: reset() can only be called after initialize() or done()"},
        {[&] { engine.synchronize(); },
         "TalRec: synchronize() can only be called after initialize() or done()"},
        {[&] { engine.getchannorm(); },
         "TalRec: getchannorm() can only be called after initialize() or done()"},
        {[&] { engine.advanceRecognition(); }, "TalRec: no grammar set"},
    };
    for (Case const& c : created)
        EXPECT_EQ(Thrown(c.call), c.thrown);
    ASSERT_EQ(Initialise(engine, folder.Config(), folder.Path()), "");
    const std::vector<Case> idle = {
        {[&] { engine.mfccdata(frame, 156); },
         "TalRec: mfccdata() can only be called when recognition started"},
        {[&] { engine.wavedata(samples, 4); },
         "TalRec: wavedata() can only be called when recognition started"},
        {[&] { engine.wavedata2(frame, 8); },
         "TalRec: wavedata2() can only be called when recognition started"},
        {[&] { engine.mfccdata_for_caching(frame, 156); },
         "TalRec: mfccdata_for_caching() can only be called when recognition started"},
        {[&] { engine.endofspeech(); }, "TalRec: endofspeech() can only be called when recognition started"},
        {[&] { engine.startofspeech(); },
         "TalRec: startofspeech() can only be called when recognition started"},
        {[&] { engine.preresults(); }, "TalRec: preresults() can only be called when recognition started"},
        {[&] { engine.results(); },
         "TalRec: results() can only be called when recognition started or just finished"},
        {[&] { engine.verification(); }, "TalRec: verification() can only be called after result()"},
    };
    for (Case const& c : idle)
        EXPECT_EQ(Thrown(c.call), c.thrown);
    // The same call threw "no grammar set" before initialize(). On an idle engine it returns
    // quietly, which is why the idle table leaves it out.
    engine.advanceRecognition();
    ASSERT_EQ(engine.start(), 0);
    // wavedata() is now allowed by state, so the negative count gets as far as its own check and
    // its own message.
    const std::vector<Case> recognising = {
        {[&] { engine.start(); }, "TalRec: start() can only be called after initialize() or done()"},
        {[&] { engine.reset(); }, "TalRec: reset() can only be called after initialize() or done()"},
        {[&] { engine.setgrammar("main"); },
         "TalRec: setgrammar() can only be called after initialize() or done()"},
        {[&] { engine.setchannorm("0\n0\n0"); },
         "TalRec: setchannorm() can only be called after initialize() or done()"},
        {[&] { engine.wavedata(samples, -1); }, "TalRec: wavedata() - negative byte count -1"},
        {[&] { engine.verification(); }, "TalRec: verification() can only be called after result()"},
    };
    for (Case const& c : recognising)
        EXPECT_EQ(Thrown(c.call), c.thrown);
    // None of the refused calls may have ended or disturbed the run.
    EXPECT_EQ(engine.state(), IntTalRec::kRecognising);
    // No samples have been fed, so both queries about the speech answer 0.
    EXPECT_EQ(engine.endofspeech(), 0);
    EXPECT_EQ(engine.startofspeech(), 0);
    EXPECT_EQ(engine.done(), 0);
    // The run above ended without results being read. A second start() succeeds only if done()
    // brought the engine back to a state that allows it.
    EXPECT_EQ(engine.start(), 0) << "done() stopped the first pass";
    EXPECT_EQ(engine.done(), 0);
}

// `second` is declared outside the block, so the same object is tried while `first` holds the
// cache and again after the destructor of `first` has run.
TEST(IntTalRecTest, ASecondEngineIsRefusedWhileTheFirstLives) {
    CModelFolder folder;
    const std::string config = folder.Config();
    IntTalRec second;
    {
        IntTalRec first;
        ASSERT_EQ(Initialise(first, config, folder.Path()), "");
        EXPECT_EQ(Initialise(second, config, folder.Path()),
                  "TalRec: initialize() - another engine of this process holds the score cache");
        // The refusal leaves it created, not half set up, which is what allows the second attempt
        // at the end.
        EXPECT_EQ(second.state(), IntTalRec::kCreated);
        // The refused engine's end leaves the first one's cache alone.
        { IntTalRec third; }
        CRun run;
        // A full recognition proves that `first` still has a working cache. The assertion stops
        // the test on a throw, before the unfilled run is compared.
        ASSERT_EQ(Thrown([&] { run = Recognise(first, Samples(TestRecording(0))); }), "");
        EXPECT_EQ(FirstWords(run.final), Transcript(TestRecording(0)));
    }
    // Succeeds only because the end of `first` gave up the process-wide claim.
    EXPECT_EQ(Initialise(second, config, folder.Path()), "");
}

// The inner scope makes the destructor run between the start and the end of the capture.
// regex_match() must fit the whole output, so an extra line on stderr would fail the test too. The
// engine was never initialised and still has to print its line.
TEST(IntTalRecTest, TheDestructorPrintsTheThreeStageSums) {
    testing::internal::CaptureStderr();
    { IntTalRec engine; }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(
        std::regex_match(printed, std::regex("1st stage: [0-9]+\\.[0-9]{2} sec, 2nd stage: [0-9]+\\.[0-9]{2} "
                                             "sec, 3rd stage: [0-9]+\\.[0-9]{2} sec\n")))
        << printed;
}
