// The level tracker over lists of records of chosen amplitudes, at 100 frames a second.
#include "frontend/nsdtrack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/nerror_test_util.h"
#include "frontend/nsd_test_util.h"

namespace {

// One amplitude unit in Q16, so 20 * kOne reads as 20.0.
constexpr int kOne = 65536;

NSDTracker Tracker(bool oneShot = false, char const* options = "") {
    NSDTracker tracker;
    tracker.init(oneShot, 100, options, true);
    return tracker;
}

// The preset window of 0.3 s is 30 frames at this rate. Up to frame 29 nothing is tracked; frame
// 30 releases the whole backlog in one call, and a further run finds nothing new.
TEST(NSDTrackerTest, TheStartUpWindowFillsOnItsThirtiethFrame) {
    NSDTracker tracker = Tracker();
    NLinkedList<NSDFrame> frames;
    for (int i = 1; i <= 29; ++i) {
        AppendRecord(frames, 20 * kOne);
        EXPECT_FALSE(tracker.run(frames)) << i;
    }
    EXPECT_FALSE(frames.tail().isTracked());
    AppendRecord(frames, 20 * kOne);
    EXPECT_TRUE(tracker.run(frames));
    for (auto* p = frames.firstElement(); p != nullptr; p = p->m_pNext)
        EXPECT_TRUE(p->m_tValue.isTracked());
    EXPECT_FALSE(tracker.run(frames));
}

// The upper level starts at 0, which makes the first weighted part negative. For 50.0 the first
// threshold is 3276800 + 137626 - 753331 = 2661095, about 40.6; for 80.0 it is about 56.6. Either
// way the first frame counts as above, and setUpper leaves the lower level alone.
TEST(NSDTrackerTest, TheStartUpMedianLowersButNeverRaisesTheFirstLowerLevel) {
    struct Case {
        int amplitude;
        int firstLower;
    };
    // Below 70.0 the median becomes the lower level; above it the lower level stays at 70.0. The
    // first frame lies above the threshold the empty upper level gives, so the lower level keeps.
    const Case cases[] = {{50 * kOne, 50 * kOne}, {80 * kOne, 4587520}};
    for (Case const& c : cases) {
        NSDTracker tracker = Tracker();
        NLinkedList<NSDFrame> frames;
        for (int i = 0; i < 30; ++i)
            AppendRecord(frames, c.amplitude);
        ASSERT_TRUE(tracker.run(frames));
        EXPECT_EQ(frames.head().getLower(), c.firstLower) << c.amplitude;
    }
    // The median of an even count is the upper of the two middle values.
    NSDTracker tracker = Tracker();
    NLinkedList<NSDFrame> frames;
    // Sorted, elements 0 to 14 are 10.0 and 15 to 29 are 40.0, so element 30 / 2 = 15 is the first
    // of the loud ones. The median is asked for directly, without a run.
    for (int i = 0; i < 30; ++i)
        AppendRecord(frames, (i < 15 ? 10 : 40) * kOne);
    int median = 0;
    ASSERT_TRUE(tracker.medianN(frames, median));
    EXPECT_EQ(median, 40 * kOne);
}

// The comparison is strict. Each amplitude is built from the tracker's current threshold, which is
// the one the appended frame will be judged by, so it has to be read anew after the run that moved
// it.
TEST(NSDTrackerTest, AnAmplitudeOnTheThresholdCountsAsBelowIt) {
    NSDTracker tracker = Tracker();
    NLinkedList<NSDFrame> frames;
    for (int i = 0; i < 30; ++i)
        AppendRecord(frames, 30 * kOne);
    tracker.run(frames);
    AppendRecord(frames, tracker.threshold() + 1);
    tracker.run(frames);
    EXPECT_EQ(frames.tail().getAboveCount(), 1u);
    AppendRecord(frames, tracker.threshold());
    tracker.run(frames);
    EXPECT_EQ(frames.tail().getAboveCount(), 0u);
}

// The preset timeout of 2 s is 200 frames. The loud stretch starts at index 30, so frames[29 + k]
// is its k-th frame. The lower level holds still while k is below 200 and then climbs by 6560 a
// frame, which is 14.3 * 0.7 / 100 in Q16.
TEST(NSDTrackerTest, TheLowerLevelFollowsFromTheTwoHundredthFrameAboveTheThreshold) {
    NSDTracker tracker = Tracker();
    ASSERT_EQ(tracker.timeOut(), 200u);
    NLinkedList<NSDFrame> frames;
    for (int i = 0; i < 30; ++i)
        AppendRecord(frames, 10 * kOne);
    for (int i = 0; i < 210; ++i)
        AppendRecord(frames, 60 * kOne);
    tracker.run(frames);
    for (unsigned int k = 1; k <= 210; ++k) {
        NSDFrame const& record = frames[29 + k];
        NSDFrame const& before = frames[28 + k];
        ASSERT_EQ(record.getAboveCount(), k);
        if (k < 200)
            EXPECT_EQ(record.getLower(), before.getLower()) << k;
        else
            EXPECT_EQ(record.getLower(), before.getLower() + 6560) << k;
    }
}

// The extremes 12.0 and 40.0 are further apart than the minimum signal of 7.7, so they become the
// levels unchanged, and the threshold is their midpoint, 26.0. Run reports false in this mode, as
// tracking waits for finish.
TEST(NSDTrackerTest, OneShotModeTracksTheWholeUtteranceAtTheEnd) {
    NSDTracker tracker = Tracker(true);
    NLinkedList<NSDFrame> frames;
    for (int amplitude : {12, 40, 25, 31})
        AppendRecord(frames, amplitude * kOne);
    EXPECT_FALSE(tracker.run(frames));
    tracker.finish(frames);
    for (auto* p = frames.firstElement(); p != nullptr; p = p->m_pNext) {
        EXPECT_EQ(p->m_tValue.getLower(), 12 * kOne);
        EXPECT_EQ(p->m_tValue.getUpper(), 40 * kOne);
        EXPECT_EQ(p->m_tValue.getThreshold(), 26 * kOne);
        EXPECT_EQ(p->m_tValue.getAboveCount(), 0u);
    }
    // One-shot tracking starts again from the head on a second finish, and a frame refuses to be
    // tracked twice.
    EXPECT_EQ(ThrownText([&] { tracker.finish(frames); }), "NSDFrame::AddTrack() - frame already tracked");

    // With equal amplitudes the span would be 0, so the upper level is set the minimum signal
    // above the lower.
    NSDTracker flat = Tracker(true);
    NLinkedList<NSDFrame> same;
    AppendRecord(same, 5 * kOne);
    AppendRecord(same, 5 * kOne);
    flat.finish(same);
    EXPECT_EQ(same.tail().getUpper(), 5 * kOne + 504627);
}

TEST(NSDTrackerTest, TheEndOfInputTracksAShortUtteranceAndAnEmptyListAlike) {
    NSDTracker tracker = Tracker();
    NLinkedList<NSDFrame> frames;
    tracker.finish(frames);
    EXPECT_EQ(frames.size(), 0u);
    // The finish above left the tracker in its end-of-input state. Without this reset, the run
    // below would accept the window of five frames and track them at once instead of waiting.
    tracker.reset();
    for (int i = 0; i < 5; ++i)
        AppendRecord(frames, 20 * kOne);
    EXPECT_FALSE(tracker.run(frames));
    // At the end of input the median is taken over the five frames there are, and the run that
    // follows finds no frame left.
    tracker.finish(frames);
    EXPECT_TRUE(frames.tail().isTracked());
    EXPECT_FALSE(tracker.run(frames));
}

// The second case shows that an option equal to its default keeps the preset: 504627 stays,
// although 11 at scale 1.0 would be 720896. With 12 the option counts as changed and gives 12 *
// 65536 = 786432. The starting levels can be read through upper() and lower() because init copies
// them there; 50 * 0.7 * 65536 = 2293760.
TEST(NSDTrackerTest, OptionsAreScaledAndRangeChecked) {
    struct Case {
        char const* options;
        std::function<int(NSDTracker const&)> field;
        int expected;
    };
    auto minSig = [](NSDTracker const& t) { return t.minSig(); };
    const Case cases[] = {
        {"", minSig, 504627},
        {"TRACK_AMPSCALE = 1.0\nTRACK_MINSIG = 11\n", minSig, 504627},
        {"TRACK_AMPSCALE = 1.0\nTRACK_MINSIG = 12\n", minSig, 786432},
        {"TRACK_MINSIG = 0\n", minSig, 0},
        {"TRACK_SNIFFTIME = 0.5\n", [](NSDTracker const& t) { return static_cast<int>(t.sniffSize()); }, 50},
        {"TRACK_TIMEOUT = 1\n", [](NSDTracker const& t) { return static_cast<int>(t.timeOut()); }, 100},
        {"TRACK_INITUPPER = 0\n", [](NSDTracker const& t) { return t.upper(); }, 0},
        {"TRACK_INITLOWER = 50\n", [](NSDTracker const& t) { return t.lower(); }, 2293760},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.field(Tracker(false, c.options)), c.expected) << c.options;
    // Real options refuse zero as well as negative values, while the integer TRACK_MINSIG accepts
    // 0 above and refuses -1.
    const std::pair<char const*, char const*> refused[] = {
        {"TRACK_ALPHA = 0\n", "NSDTracker::loadOptions() - m_alpha (=0.000000) cannot be negative"},
        {"TRACK_UDECAY = 0\n", "NSDTracker::loadOptions() - uDecay (=0.000000) cannot be negative"},
        {"TRACK_MINSIG = -1\n", "NSDTracker::loadOptions() - minSig (=-1) cannot be negative"},
        {"TRACK_SNIFFTIME = -0.1\n", "NSDTracker::loadOptions() - sniffsize (=-0.100000) cannot be negative"},
    };
    for (auto const& r : refused)
        EXPECT_EQ(ThrownText([&] { Tracker(false, r.first); }), r.second);
}

TEST(NSDTrackerTest, CallsOutOfOrderAreRefused) {
    NSDTracker tracker;
    NLinkedList<NSDFrame> frames;
    EXPECT_EQ(ThrownText([&] { tracker.run(frames); }),
              "NSDTracker::run() - NSDTracker::init() has to be called before running");
    EXPECT_EQ(ThrownText([&] { tracker.finish(frames); }),
              "NSDTracker::finish() - NSDTracker::init() has to be called before running");
    EXPECT_EQ(ThrownText([&] { tracker.init(false, 0, "", true); }),
              "NSDTracker::init() - time scale (=0) has to be strictly positive");
    // This init succeeds because the refused one before it threw before marking the tracker as
    // initialised.
    tracker.init(true, 100, "", true);
    EXPECT_EQ(ThrownText([&] { tracker.init(true, 100, "", true); }),
              "NSDTracker::init() - tracker already initialised");
    AppendRecord(frames, 1);
    // Even in one-shot mode and with a frame waiting, the direct call is refused, since finish has
    // not yet declared the end of input.
    EXPECT_EQ(
        ThrownText([&] { tracker.runOneShot(frames); }),
        "NSDTracker::runOneShot - this method can only be called if there will be no more frames fed to the  "
        "detector. Therefore, it can only be used by  NSDTracker::finish().");
}

}  // namespace
