// The marker over sliced records at 100 frames a second: clicks, breaths and gaps by their
// lengths, and when frames are marked.
#include "frontend/nsdmark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "frontend/nsd_test_util.h"

namespace {

// The options go in as configuration text, as the true flag tells init, and the rate of 100 makes
// one frame 10 ms.
NSDMarker Marker(char const* options = "") {
    NSDMarker marker;
    marker.init(100, options, true);
    return marker;
}

// Feeds the levels one record at a time, finishes, and gives the marks.
std::vector<bool> MarksOf(std::vector<unsigned int> const& levels) {
    // The result of each run is ignored here, because frames may be marked late; the marks are
    // read after finish has settled the frames still waiting.
    NSDMarker marker = Marker();
    NLinkedList<NSDFrame> frames;
    for (unsigned int level : levels) {
        AppendSliced(frames, {level});
        marker.run(frames);
    }
    marker.finish(frames);
    std::vector<bool> marks;
    for (auto* p = frames.firstElement(); p != nullptr; p = p->m_pNext)
        marks.push_back(p->m_tValue.getMark());
    return marks;
}

// The three costs fit one total of 15360, 60.0 in Q8, divided by a length in frames: 15360 / 5 =
// 3072 for a click, 15360 / 50 = 307 for a breath, cut from 307.2, and 15360 / 20 = 768 for a gap.
// A cost is indexed by slice level.
TEST(NSDMarkerTest, TheDefaultCostsFollowFromTheDurations) {
    NSDMarker marker = Marker();
    auto row = [](NArray<int> const& costs) { return std::vector<int>(&costs[0], &costs[0] + costs.size()); };
    EXPECT_EQ(row(marker.nonSpeechCost()), (std::vector<int>{0, 307, 3072}));
    EXPECT_EQ(row(marker.speechCost()), (std::vector<int>{768, 0, 0}));
}

// Each pair of cases sits on both sides of the same total. Five frames of level 2 cost 5 * 3072 =
// 15360 outside speech and stay unmarked, while six cost 18432 and become speech; for breaths it
// is 50 * 307 = 15350 against 51 * 307 = 15657. A gap of 19 costs 19 * 768 = 14592 inside speech
// and is bridged, while 20 reach 15360 and split the speech. Input that ends in speech leaves its
// last frame unmarked.
TEST(NSDMarkerTest, RunsTurnIntoSpeechOnceLongerThanTheirDuration) {
    struct Case {
        char const* what;
        std::vector<unsigned int> levels;
        std::vector<bool> marks;
    };
    const Case cases[] = {
        {"click of 5", Levels(0, 20) + Levels(2, 5) + Levels(0, 30), Marks(false, 55)},
        {"click of 6", Levels(0, 20) + Levels(2, 6) + Levels(0, 30),
         Marks(false, 20) + Marks(true, 6) + Marks(false, 30)},
        {"breath of 50", Levels(0, 20) + Levels(1, 50) + Levels(0, 30), Marks(false, 100)},
        {"breath of 51", Levels(0, 20) + Levels(1, 51) + Levels(0, 30),
         Marks(false, 20) + Marks(true, 51) + Marks(false, 30)},
        {"gap of 19", Levels(0, 20) + Levels(2, 30) + Levels(0, 19) + Levels(2, 30) + Levels(0, 30),
         Marks(false, 20) + Marks(true, 79) + Marks(false, 30)},
        {"gap of 20", Levels(0, 20) + Levels(2, 30) + Levels(0, 20) + Levels(2, 30) + Levels(0, 30),
         Marks(false, 20) + Marks(true, 30) + Marks(false, 20) + Marks(true, 30) + Marks(false, 30)},
        {"end inside speech", Levels(0, 20) + Levels(2, 30),
         Marks(false, 20) + Marks(true, 29) + Marks(false, 1)},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MarksOf(c.levels), c.marks) << c.what;
}

// A frame's mark is held back until its successor has been seen, so the newest frame stays open,
// and a run without new sliced frames reports false.
TEST(NSDMarkerTest, QuietFramesAreMarkedWhenTheNextOneArrives) {
    NSDMarker marker = Marker();
    NLinkedList<NSDFrame> frames;
    AppendSliced(frames, {0});
    EXPECT_FALSE(marker.run(frames));
    for (unsigned int i = 1; i < 5; ++i) {
        AppendSliced(frames, {0});
        EXPECT_TRUE(marker.run(frames)) << i;
        EXPECT_TRUE(frames[i - 1].isMarked());
        EXPECT_FALSE(frames[i].isMarked());
    }
    EXPECT_FALSE(marker.run(frames));
    // A record not sliced yet waits.
    AppendRecord(frames, 0);
    EXPECT_FALSE(marker.run(frames));
}

TEST(NSDMarkerTest, RefusalsGiveTheirTexts) {
    EXPECT_EQ(ThrownText([] { Marker("MARK_GAP = 0\n"); }),
              "NSDMarker::loadOptions() - gap (=0.000000) cannot be negative");
    EXPECT_EQ(ThrownText([] { Marker("MARK_CLICK = -1\n"); }),
              "NSDMarker::loadOptions() - click (=-1.000000) cannot be negative");
    NSDMarker marker;
    NLinkedList<NSDFrame> frames;
    EXPECT_EQ(ThrownText([&] { marker.run(frames); }),
              "NSDMarker::run() - NSDMarker::init() has to be called before running");
    EXPECT_EQ(ThrownText([&] { marker.finish(frames); }),
              "NSDMarker::finish() - NSDTracker::init() has to be called before running");
    // The refused time scale leaves the marker uninitialised, so the init below still succeeds on
    // the same object.
    EXPECT_EQ(ThrownText([&] { marker.init(0, "", true); }),
              "NSDMarker::init() - time scale (=0) has to be strictly positive");
    // A breath of 0.25 s is 25 frames, and 15360 / 25 = 614.4 is cut to 614.
    marker.init(100, "MARK_BREATH = 0.25\n", true);
    EXPECT_EQ(marker.nonSpeechCost()[1], 614);
    EXPECT_EQ(ThrownText([&] { marker.init(100, "", true); }),
              "NSDMarker::init() - marker already initialised");
    AppendRecord(frames, 0);
    EXPECT_EQ(ThrownText([&] { marker.finish(frames); }),
              "NSDMarker::finish() - last frame un-marked. All frames should be marked at that point");
    // A tie goes to the first argument.
    EXPECT_EQ(NSDMarker::argMin(3, 2), 2);
    EXPECT_EQ(NSDMarker::argMin(2, 2), 1);
}

}  // namespace
