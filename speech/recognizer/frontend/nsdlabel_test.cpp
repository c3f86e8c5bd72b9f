// The labeller over marked records at 100 frames a second: its counts, the start and end of
// speech with the time limits, the labels and the report.
#include "frontend/nsdlabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "frontend/nsd_test_util.h"

namespace {

// Short limits keep the cases small: start after 10 speech frames, 3 before the first kept,
// an end after 20 quiet frames with 5 of them kept.
constexpr char kShort[] =
    "LABEL_MINSPEECH = 0.1\nLABEL_SOSEXTRATIME = 0.03\nLABEL_MAXPAUSE = 0.2\nLABEL_EOSEXTRATIME = 0.05\n";

// A time scale of 100 makes 0.01 s one frame, so the option values read directly as frame counts.
NSDLabeller Labeller(std::string const& options) {
    NSDLabeller labeller;
    labeller.init(100, N(options), true);
    return labeller;
}

struct Outcome {
    // The letter r stands for "rejected" and t for "trailing".
    std::string labels;  // one letter a frame: i g s t r, ? waiting, - none
    std::string report;
};

// Feeds the marks one record at a time (and finishes when asked).
Outcome Label(std::string const& options, std::vector<bool> const& marks, bool finish) {
    NSDLabeller labeller = Labeller(options);
    NLinkedList<NSDFrame> frames;
    for (bool mark : marks) {
        // Running after every single frame makes decisions fall at the earliest possible frame, as
        // with live input.
        AppendMarked(frames, {mark});
        labeller.run(frames);
    }
    if (finish)
        labeller.finish(frames);
    Outcome outcome;
    for (auto* p = frames.firstElement(); p != nullptr; p = p->m_pNext)
        outcome.labels += p->m_tValue.isLabelled() ? Text(p->m_tValue.getLabel()).substr(0, 1) : "-";
    // getReport throws before the end is decided, so an open utterance keeps an empty report.
    if (labeller.isEOS())
        outcome.report = Text(labeller.getReport());
    return outcome;
}

std::string Letters(char letter, size_t count) {
    return std::string(count, letter);
}

// Builds the exact report text, so the field order has to follow NSDLabeller::report. In marks,
// each number is preceded by a space.
std::string Report(char const* reason, char const* marks, int start, int stop, int decide, int speech,
                   int first, int last) {
    return std::string("reason:: [") + reason + "]\nmarks:: [" + marks + "]\nstartAfterFrames:: [" +
           std::to_string(start) + "]\nstopAfterFrames:: [" + std::to_string(stop) + "]\neosDecideFrame:: [" +
           std::to_string(decide) + "]\nspeechFrames:: [" + std::to_string(speech) +
           "]\nfirstSpeechTransitionFrames:: [" + std::to_string(first) +
           "]\nlastSpeechTransitionFrames:: [" + std::to_string(last) + "]\n";
}

TEST(NSDLabellerTest, OptionsBecomeFrameCounts) {
    struct Case {
        std::string options;
        std::vector<unsigned int> counts;
    };
    // The counts follow the order of the configuration keys. 0.2005 is too close to the default
    // 0.2 to change it. -0.00005 becomes 0.00005 after the offset and gives 0 frames, which init
    // raises to 1 for the minimum speech but not for the extra time.
    const Case cases[] = {
        {"", {500, 150, 1500, 100, 1000, 20, 50}},
        {"LABEL_SOSEXTRATIME = 0.3\n", {500, 150, 1500, 100, 1000, 30, 50}},
        {"LABEL_SOSEXTRATIME = 0.2005\n", {500, 150, 1500, 100, 1000, 20, 50}},
        {"LABEL_SOSEXTRATIME = -0.00005\nLABEL_MINSPEECH = -0.00005\n", {500, 150, 1500, 1, 1000, 0, 50}},
        {"LABEL_INITTIMEOUT = 2\nLABEL_MAXPAUSE = 0.8\nLABEL_MAXTIME = 4\nLABEL_MAXSPEECH = 3\n",
         {200, 80, 400, 100, 300, 20, 50}},
    };
    for (Case const& c : cases) {
        NSDLabeller l = Labeller(c.options);
        EXPECT_EQ((std::vector<unsigned int>{l.initTimeoutFrames(), l.maxPauseFrames(), l.maxTimeFrames(),
                                             l.minSpeechFrames(), l.maxSpeechFrames(), l.sosExtraFrames(),
                                             l.eosExtraFrames()}),
                  c.counts)
            << c.options;
        EXPECT_FALSE(l.isFiltering());
    }
    EXPECT_TRUE(Labeller("LABEL_FILTERFRAMES = T\n").isFiltering());
    // The messages show the value after 0.0001 was added, so -1 appears as -0.999900. A maximum
    // pause of 0 passes the sign check, but then fails against the 50 extra frames at the end.
    const std::pair<char const*, char const*> refused[] = {
        {"LABEL_SOSEXTRATIME = -0.0002\n",
         "NSDLabeller::loadOptions() - SOSExtraTime (=-0.000100) cannot be negative"},
        {"LABEL_MAXPAUSE = -1\n", "NSDLabeller::loadOptions() - MaxPause (=-0.999900) cannot be negative"},
        {"LABEL_MAXPAUSE = 0\n",
         "NSDLabeller::loadOptions() - EOSExtraFrames (=50) cannot be superior to MaxPause (=0)"},
        {"LABEL_EOSEXTRATIME = 2\n",
         "NSDLabeller::loadOptions() - EOSExtraFrames (=200) cannot be superior to MaxPause (=150)"},
        {"LABEL_FILTERFRAMES = yes\n",
         "NConfigFile::bOpt() - 'yes' is not a bool ('T', '1' or 'true', or 'F', '0' or 'false')\n"},
    };
    for (auto const& r : refused)
        EXPECT_EQ(ThrownText([&] { Labeller(r.first); }), r.second);
}

// Compares the label of every frame and the whole report text, so a shift of one frame in any
// decision shows up.
TEST(NSDLabellerTest, UtterancesEndByTheirLimitsWithTheirLabelsAndReports) {
    struct Case {
        char const* what;
        std::string options;
        std::vector<bool> marks;
        bool finish;
        Outcome expected;
    };
    // In "pause ends speech", the 10th speech frame starts speech at frame 20. 10 - 3 = 7 frames
    // are "initial", and the 20th quiet frame ends it at 22 + 20 = 42 with the stop at 22 + 5 =
    // 27. That leaves 15 "superfluous" frames and 5 "trailing" ones. In "scattered speech", 4 + 6
    // speech frames reach the minimum together despite the pause between them. In "too much
    // speech", the 15th speech frame is frame 4 + 15 = 19.
    const Case cases[] = {
        {"silence only",
         "",
         Marks(false, 520),
         false,
         {Letters('r', 500) + Letters('t', 20), Report("initialTimeout", " 500", 0, 0, 500, 0, 0, 0)}},
        {"pause ends speech",
         kShort,
         Marks(false, 10) + Marks(true, 12) + Marks(false, 25),
         false,
         {Letters('i', 7) + Letters('g', 3 + 12 + 5) + Letters('s', 15) + Letters('t', 5),
          Report("maxPause", " 10 22 42", 7, 27, 42, 12, 10, 22)}},
        {"scattered speech",
         kShort,
         Marks(false, 6) + Marks(true, 4) + Marks(false, 3) + Marks(true, 6) + Marks(false, 20),
         false,
         {Letters('i', 3) + Letters('g', 3 + 13 + 5) + Letters('s', 15),
          Report("maxPause", " 6 10 13 19 39", 3, 24, 39, 10, 6, 19)}},
        {"speech from the first frame",
         kShort,
         Marks(true, 1) + Marks(false, 2) + Marks(true, 9) + Marks(false, 20),
         false,
         {Letters('g', 12 + 5) + Letters('s', 15), Report("maxPause", " 1 3 12 32", 0, 17, 32, 10, 3, 12)}},
        {"end of input in speech",
         kShort,
         Marks(false, 10) + Marks(true, 12) + Marks(false, 3),
         true,
         {Letters('i', 7) + Letters('g', 18), Report("endOfInput", " 10 22 25", 7, 25, 25, 12, 10, 22)}},
        {"end of input before speech",
         kShort,
         Marks(false, 10) + Marks(true, 5),
         true,
         {Letters('r', 15), Report("endOfInput", " 10 15", 0, 0, 15, 5, 10, 15)}},
        {"too much speech",
         kShort + std::string("LABEL_MAXSPEECH = 0.15\n"),
         Marks(false, 4) + Marks(true, 20),
         false,
         {Letters('i', 1) + Letters('g', 18) + Letters('t', 5),
          Report("maxSpeech", " 4 19", 1, 19, 19, 15, 4, 19)}},
        {"too much time",
         kShort + std::string("LABEL_MAXTIME = 0.3\n"),
         Marks(false, 5) + Marks(true, 30),
         false,
         {Letters('i', 2) + Letters('g', 28) + Letters('t', 5),
          Report("maxTime", " 5 30", 2, 30, 30, 25, 5, 30)}},
        {"still open",
         kShort,
         Marks(false, 10) + Marks(true, 12) + Marks(false, 3),
         false,
         {Letters('i', 7) + Letters('g', 15) + Letters('?', 3), ""}},
    };
    for (Case const& c : cases) {
        // "still open" is not finished, so its last 3 quiet frames keep "?": they may yet turn out
        // "good" or "superfluous".
        const Outcome outcome = Label(c.options, c.marks, c.finish);
        EXPECT_EQ(outcome.labels, c.expected.labels) << c.what;
        EXPECT_EQ(outcome.report, c.expected.report) << c.what;
    }
}

// Frame 4 is sliced but has no mark, so the marked frames behind it must not be read before it.
TEST(NSDLabellerTest, EachFrameIsReadOnceAndAnUnmarkedFrameStopsTheReading) {
    NSDLabeller labeller = Labeller(kShort);
    NLinkedList<NSDFrame> frames;
    AppendMarked(frames, Marks(false, 4));
    AppendSliced(frames, {0});
    AppendMarked(frames, Marks(true, 3));
    EXPECT_FALSE(labeller.run(frames));
    // Frames 0 to 3 were read but only carry "?", and getFramesDone counts final labels alone.
    EXPECT_EQ(labeller.getFramesDone(), 0u);
    EXPECT_TRUE(frames[3].isLabelled());
    EXPECT_FALSE(frames[4].isLabelled());
    // The mark closes the gap, so the next run reads frames 4 to 7. Their 3 speech frames are
    // below the minimum of 10, so they only wait.
    frames[4].addMark(false);
    EXPECT_FALSE(labeller.run(frames));
    EXPECT_EQ(Text(frames[7].getLabel()), "?");
    // A run with nothing new to read returns false and counts no frame twice.
    EXPECT_FALSE(labeller.run(frames));
    EXPECT_EQ(ThrownText([&] { labeller.getReport(); }), "NSDLabeller::getReport() - report not ready");
    // Speech never started, so finish rejects all 8 frames: the end is set without a start.
    labeller.finish(frames);
    EXPECT_EQ(labeller.getFramesDone(), 8u);
    EXPECT_TRUE(labeller.isEOS());
    EXPECT_FALSE(labeller.isSOS());
}

TEST(NSDLabellerTest, CallsOutOfOrderAreRefused) {
    NSDLabeller labeller;
    NLinkedList<NSDFrame> frames;
    // The check for init comes before the one for an empty list, so run throws even without
    // frames.
    EXPECT_EQ(ThrownText([&] { labeller.run(frames); }),
              "NSDLabeller::run() - NSDLabeller::init() has to be called before running");
    EXPECT_EQ(ThrownText([&] { labeller.isSOS(); }), "NSDLabeller::isSOS() - labeller not initialised");
    // The refused time scale leaves the labeller uninitialised, which is why the next init
    // succeeds and only the one after it is refused.
    EXPECT_EQ(ThrownText([&] { labeller.init(0, "", true); }),
              "NSDLabeller::init() - time scale (=0) has to be strictly positive");
    labeller.init(100, "", true);
    EXPECT_EQ(ThrownText([&] { labeller.init(100, "", true); }),
              "NSDLabeller::init() - labeller already initialised");
}

}  // namespace
