// The speech detector as the recogniser drives it, over frames of chosen amplitudes at 100
// frames a second: its modes, what it releases, its decisions and its refusals.
#include "frontend/tssdetec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// Coefficient 0 carries a tag that identifies the frame when it comes out again, and coefficient 1
// the amplitude the detector judges.
constexpr unsigned int kDimension = 2;
constexpr unsigned int kAmpIndex = 1;

NFrame Frame(float amplitude, float tag = 0.0f) {
    NFrame frame;
    frame.resize(kDimension);
    frame[0] = tag;
    frame[kAmpIndex] = amplitude;
    return frame;
}

struct Options {
    bool active = true;
    bool oneShot = false;
    std::string config;
};

// The configuration is passed as text and not as a path, at 100 frames a second, so 0.3 s in an
// option is 30 frames.
void Init(TSSpeechDetector& detector, Options const& options) {
    detector.init(N(options.config), 100, kAmpIndex, options.active, options.oneShot, true, false,
                  kDimension);
}

// Quiet, speech, quiet: levels 10.0 and 40.0.
std::vector<float> Utterance(unsigned int before, unsigned int speech, unsigned int after) {
    std::vector<float> amplitudes(before, 10.0f);
    amplitudes.insert(amplitudes.end(), speech, 40.0f);
    amplitudes.insert(amplitudes.end(), after, 10.0f);
    return amplitudes;
}

struct Outcome {
    std::vector<float> tags;  // frames handed out, by their tags
    int sosAfter = -1;        // frames fed when the start was first reported
    int eosAfter = -1;
    std::string report;
};

// The recogniser's calling order: feed, ask, take every released frame; then endfeed and drain.
Outcome Drive(TSSpeechDetector& detector, std::vector<float> const& amplitudes) {
    Outcome run;
    // Makes the run independent of whatever the detector was fed before, and lifts an earlier
    // switchOff().
    detector.reset();
    auto drain = [&](int fed) {
        // The test for a negative value keeps the first report only; -1 means the decision never
        // came.
        if (run.sosAfter < 0 && detector.isSOS())
            run.sosAfter = fed;
        if (run.eosAfter < 0 && detector.isEOS())
            run.eosAfter = fed;
        while (detector.isAvailable())
            run.tags.push_back(detector.getframe()[0]);
    };
    for (size_t i = 0; i < amplitudes.size(); ++i) {
        detector.feed(Frame(amplitudes[i], static_cast<float>(i)));
        drain(static_cast<int>(i + 1));
    }
    detector.endfeed();
    // Catches decisions that only endfeed() brings; they are noted with the full number of frames.
    drain(static_cast<int>(amplitudes.size()));
    // An active detector throws its message as an NString when no end was decided; the message
    // then takes the place of the report.
    try {
        run.report = Text(detector.getReport());
    } catch (NString const& message) {
        run.report = Text(message);
    }
    return run;
}

// Half open: Tags(40, 230) is 40 to 229.
std::vector<float> Tags(unsigned int first, unsigned int end) {
    std::vector<float> tags;
    for (unsigned int i = first; i < end; ++i)
        tags.push_back(static_cast<float>(i));
    return tags;
}

// Takes the value out of "name:: [value]". For "reason:: [maxPause]" the start is 6 + 4 characters
// on, just past the bracket, and the value runs to the next closing one.
std::string Field(std::string const& report, std::string const& name) {
    const size_t at = report.find(name + ":: [");
    if (at == std::string::npos)
        return "<none>";
    const size_t start = at + name.size() + 4;
    return report.substr(start, report.find(']', start) - start);
}

TEST(TSSpeechDetectorTest, ModesReleaseDecideAndReportAsConfigured) {
    struct Case {
        char const* what;
        Options options;
        std::vector<float> amplitudes;
        std::vector<float> released;
        int sosAfter;
        int eosAfter;
        std::string reason;
        std::string start;
        std::string stop;
    };
    const std::string shortSpeech = "LABEL_MINSPEECH = 0.3\nLABEL_FILTERFRAMES = T\n";
    // With 60 quiet and 120 speech frames, speech fills 60 to 179. The start is set 20 frames
    // earlier, at 40, and the stop 50 frames after the speech, at 230. The start is reported after
    // 60 + 30 + 1 = 91 frames with a minimum of 0.3 s, or 161 without that option. The end comes
    // at 180 + 150 + 1 = 331. The one-shot case reports both at the end of input, frame 280, and
    // 20 speech frames are below the minimum of 30, so nothing is released.
    const Case cases[] = {
        {"inactive", {false, false, ""}, Utterance(40, 60, 40), Tags(0, 140), -1, -1, "", "<none>", "<none>"},
        {"silence only", {}, Utterance(600, 0, 0), Tags(0, 600), -1, 501, "initialTimeout", "0", "0"},
        {"speech, every frame released",
         {},
         Utterance(60, 120, 200),
         Tags(0, 380),
         161,
         331,
         "maxPause",
         "40",
         "230"},
        {"speech, only good frames",
         {true, false, shortSpeech},
         Utterance(60, 120, 200),
         Tags(40, 230),
         91,
         331,
         "maxPause",
         "40",
         "230"},
        {"one shot, only good frames",
         {true, true, shortSpeech},
         Utterance(60, 120, 100),
         Tags(40, 230),
         280,
         280,
         "endOfInput",
         "40",
         "230"},
        {"too little speech",
         {true, false, shortSpeech},
         Utterance(60, 20, 100),
         {},
         -1,
         180,
         "endOfInput",
         "0",
         "0"},
    };
    for (Case const& c : cases) {
        TSSpeechDetector detector;
        Init(detector, c.options);
        const Outcome run = Drive(detector, c.amplitudes);
        EXPECT_EQ(run.tags, c.released) << c.what;
        EXPECT_EQ(run.sosAfter, c.sosAfter) << c.what;
        EXPECT_EQ(run.eosAfter, c.eosAfter) << c.what;
        if (!c.options.active) {
            EXPECT_EQ(run.report, "speech detector inactive");
        }
        EXPECT_EQ(Field(run.report, "reason"), c.reason.empty() ? "<none>" : c.reason) << c.what;
        EXPECT_EQ(Field(run.report, "startAfterFrames"), c.start) << c.what;
        EXPECT_EQ(Field(run.report, "stopAfterFrames"), c.stop) << c.what;
    }
}

TEST(TSSpeechDetectorTest, SilenceEndsOnItsFiveHundredthFrameWithEveryFrameRejected) {
    TSSpeechDetector detector;
    Init(detector, {});
    // Every frame is quiet, so the end comes from the initial timeout after 500 settled frames.
    // With exactly 500 fed, the last one is still open.
    for (int i = 0; i < 500; ++i)
        detector.feed(Frame(10.0f));
    EXPECT_FALSE(detector.isEOS());
    // The marker settles a frame when the next one arrives.
    detector.feed(Frame(10.0f));
    EXPECT_TRUE(detector.isEOS());
    const std::string table = Text(detector.getFrameBuffer());
    // The decision counts settled frames: 501 have been fed, but the newest is not among them.
    EXPECT_EQ(Field(Text(detector.getReport()), "eosDecideFrame"), "500");
    size_t rejected = 0;
    // Counts the labels in the status column. Searching on from at + 1 moves past the match just
    // found.
    for (size_t at = table.find("rejected"); at != std::string::npos; at = table.find("rejected", at + 1))
        ++rejected;
    EXPECT_EQ(rejected, 500u);
}

TEST(TSSpeechDetectorTest, FramesLeaveOnceEachInOrderAndAResetStartsAgain) {
    TSSpeechDetector detector;
    // An inactive detector releases a frame as soon as it is fed, so the hand-out can be tested
    // without any labels.
    Init(detector, {false, false, ""});
    EXPECT_EQ(ThrownText([&] { detector.getframe(); }),
              "NLinkedList::head() - cannot access head of empty list");
    detector.feed(Frame(1.5f, 7.0f));
    EXPECT_TRUE(detector.isAvailable());
    EXPECT_EQ(detector.getframe()[0], 7.0f);
    EXPECT_FALSE(detector.isAvailable());
    EXPECT_EQ(ThrownText([&] { detector.getframe(); }), "TSSpeechDetector::getframe() - no frame available");
    EXPECT_FALSE(detector.isSOS());
    EXPECT_FALSE(detector.isEOS());
    EXPECT_EQ(detector.getFramesDone(), 0u);
    // The stages never touched this record, hence the -1 columns. Both flags are 1: the release
    // flag stays set after the frame has been taken. The status is padded to eight characters,
    // which gives the trailing blanks.
    EXPECT_EQ(Text(detector.getFrameBuffer()),
              "# i amplitude lower thresh upper quantizedLevel mark toRet isRet status\n"
              "0       1.500   -1.000  -1.000  -1.000  -1      -1      1       1       <none>  ");
    detector.reset();
    EXPECT_EQ(Text(detector.getFrameBuffer()),
              "# i amplitude lower thresh upper quantizedLevel mark toRet isRet status");
    EXPECT_EQ(TSSpeechDetector::amplitude(Frame(1.5f), kAmpIndex), 98304);
    // -0.99999 * 65536 is about -65535.3. Truncation gives -65535, where rounding down would give
    // -65536.
    EXPECT_EQ(TSSpeechDetector::amplitude(Frame(-0.99999f), kAmpIndex), -65535);
}

TEST(TSSpeechDetectorTest, SwitchingOffHidesTheDecisionsUntilTheNextReset) {
    TSSpeechDetector detector;
    Init(detector, {true, false, "LABEL_MINSPEECH = 0.3\n"});
    const std::vector<float> amplitudes = Utterance(60, 120, 200);
    // 150 frames lie past the start report at 91 and still inside the speech, which ends at 180.
    // Switching off therefore falls between the two decisions.
    for (size_t i = 0; i < 150; ++i)
        detector.feed(Frame(amplitudes[i]));
    ASSERT_TRUE(detector.isSOS());
    detector.switchOff();
    EXPECT_FALSE(detector.isSOS());
    // The remaining frames run past 331, where the end is decided, but the decision stays hidden.
    for (size_t i = 150; i < amplitudes.size(); ++i)
        detector.feed(Frame(amplitudes[i]));
    EXPECT_FALSE(detector.isEOS());
    // No filtering is configured, so frames are released whether or not the decisions are hidden.
    EXPECT_TRUE(detector.isAvailable());
    // After the end was decided, switching off changes nothing.
    const Outcome run = Drive(detector, amplitudes);
    EXPECT_TRUE(detector.isEOS());
    detector.switchOff();
    EXPECT_TRUE(detector.isEOS());
    EXPECT_EQ(Field(run.report, "reason"), "maxPause");
}

TEST(TSSpeechDetectorTest, ThePollingFormWantsOneMoreRunAfterTheEnd) {
    TSSpeechDetector detector;
    Init(detector, {});
    // With no frame fed there is nothing to process, and run() reports false.
    EXPECT_FALSE(detector.run());
    EXPECT_EQ(ThrownText([&] { detector.eos(); }),
              "TSSpeechDetector::eos() - TSSpeechDetector::endfeed() has to be called before checking if "
              "there won't "
              "be any more available frames");
    for (float amplitude : Utterance(40, 0, 0))
        detector.feed(Frame(amplitude));
    EXPECT_EQ(ThrownText([&] { detector.getReport(); }),
              "TSSpeechDetector::getReport() - report not made yet");
    detector.endfeed();
    // endfeed() alone is not enough for eos(); the polling caller must also have made its last
    // run().
    EXPECT_EQ(ThrownText([&] { detector.eos(); }),
              "TSSpeechDetector::eos() - TSSpeechDetector::run() has to be called one more time after "
              "endfeed() has "
              "been called");
    EXPECT_TRUE(detector.run());
    // The 40 frames have final labels and are flagged, but none has been taken yet.
    EXPECT_FALSE(detector.eos());
    while (detector.isAvailable())
        detector.getframe();
    EXPECT_TRUE(detector.eos());
}

TEST(TSSpeechDetectorTest, RefusalsGiveTheirTexts) {
    struct Case {
        char const* what;
        std::function<void(TSSpeechDetector&)> call;
        std::string expected;
    };
    // Builds a call with one argument wrong. The inner lambda captures by value because it runs
    // after these parameters are gone.
    auto init = [](unsigned int rate, unsigned int ampIndex, bool useVAD, char const* config) {
        return [=](TSSpeechDetector& d) {
            d.init(config, rate, ampIndex, true, false, true, useVAD, kDimension);
        };
    };
    // An index of 2 is the first one outside a frame of dimension 2. The "stage option" case fails
    // inside the marker, whose message passes through init() unchanged. The remaining cases call a
    // method before init(), and the message names that method.
    const Case cases[] = {
        {"frame rate", init(0, 1, false, ""),
         "TSSpeechDetector::init() - frame rate (0) must be strictly positive"},
        {"sdparam", init(100, 2, false, ""),
         "TSSpeechDetector::init() - sdparam (=2) must be below the frame dimension (=2)"},
        {"advancedvad", init(100, 1, true, ""),
         "TSSpeechDetector::init() - advancedvad is not supported: the voice activity detector takes no "
         "frames, so no "
         "utterance could end"},
        {"stage option", init(100, 1, false, "MARK_GAP = 0\n"),
         "NSDMarker::loadOptions() - gap (=0.000000) cannot be negative"},
        {"feed", [](TSSpeechDetector& d) { d.feed(Frame(1.0f)); },
         "TSSpeechDetector::feed() - process non initialised"},
        {"endfeed", [](TSSpeechDetector& d) { d.endfeed(); },
         "TSSpeechDetector::endfeed() - process non initialised"},
        {"isAvailable", [](TSSpeechDetector& d) { d.isAvailable(); },
         "TSSpeechDetector::isAvailable() - process non initialised"},
        {"getframe", [](TSSpeechDetector& d) { d.getframe(); },
         "TSSpeechDetector::getframe() - process non initialised"},
        {"isSOS", [](TSSpeechDetector& d) { d.isSOS(); },
         "TSSpeechDetector::isSOS() - process non initialised"},
        {"isEOS", [](TSSpeechDetector& d) { d.isEOS(); },
         "TSSpeechDetector::isEOS() - process non initialised"},
        {"switchOff", [](TSSpeechDetector& d) { d.switchOff(); },
         "TSSpeechDetector::switchOff() - process non initialised"},
        {"getReport", [](TSSpeechDetector& d) { d.getReport(); },
         "TSSpeechDetector::getReport() - process non initialised"},
        {"getFramesDone", [](TSSpeechDetector& d) { d.getFramesDone(); },
         "TSSpeechDetector::getFramesDone() - process non initialised"},
        {"run", [](TSSpeechDetector& d) { d.run(); }, "TSSpeechDetector::run() - process non initialised"},
        {"eos", [](TSSpeechDetector& d) { d.eos(); }, "TSSpeechDetector::eos() - process non initialised"},
    };
    for (Case const& c : cases) {
        // A new detector for each case, since those after the init() cases rely on one that was
        // never initialised.
        TSSpeechDetector detector;
        EXPECT_EQ(ThrownText([&] { c.call(detector); }), c.expected) << c.what;
    }
    TSSpeechDetector detector;
    Init(detector, {});
    // The refusal comes before any argument is looked at and leaves the first initialisation in
    // place, so the feeds below get as far as their frame checks.
    EXPECT_EQ(ThrownText([&] { Init(detector, {}); }),
              "TSSpeechDetector::init() - processor already initialised");
    EXPECT_EQ(ThrownText([&] { detector.feed(NFrame()); }), "TSSpeechDetector::feed() - empty data frame");
    NFrame narrow;
    // One coefficient is not enough for index 1; the frame is not empty, so it passes the first
    // check and fails the second.
    narrow.resize(1);
    EXPECT_EQ(ThrownText([&] { detector.feed(narrow); }),
              "TSSpeechDetector::feed() - frame of dimension 1 has no coefficient 1");
}

}  // namespace
