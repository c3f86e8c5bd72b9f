// The slicer over tracked records: levels by the boundaries above each record's own levels.
#include "frontend/nsdslice.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"
#include "frontend/nsd_test_util.h"

namespace {

// Init runs inside this helper, so a refused option throws from here.
NSDSlicer Slicer(char const* options = "") {
    NSDSlicer slicer;
    slicer.init(options, true);
    return slicer;
}

// The default levels are 10.0 and 30.0 in Q16. The threshold argument merely repeats the lower
// level, since the slicer does not read it.
void AppendTracked(NLinkedList<NSDFrame>& frames, int amplitude, int lower = 655360, int upper = 1966080) {
    AppendRecord(frames, amplitude);
    frames.tail().addTrack(lower, upper, lower, 0);
}

// The span above the minimum signal is 1966080 - 504627 - 655360 = 806093, and weighted by 51 /
// 256 it adds 160589. The first boundary is then 655360 + 229376 + 160589 = 1045325, and the
// second, with 504627 as its offset, 1320576. With the first offset at 0 the lower one drops to
// 815949.
TEST(NSDSlicerTest, AmplitudesOnABoundaryGoToTheHigherLevel) {
    struct Case {
        char const* options;
        int amplitude;
        unsigned int level;
    };
    // Lower 10.0 and upper 30.0 put the boundaries at 1045325 and 1320576 by default.
    const Case cases[] = {
        {"", 884736, 0},
        {"", 1045324, 0},
        {"", 1045325, 1},
        {"", 1179648, 1},
        {"", 1320575, 1},
        {"", 1320576, 2},
        {"SLICE_OFFSET1 = 0\n", 815948, 0},
        {"SLICE_OFFSET1 = 0\n", 815949, 1},
    };
    for (Case const& c : cases) {
        // A fresh slicer for each case is needed because init refuses a second call and the index
        // of the last sliced frame would carry over.
        NSDSlicer slicer = Slicer(c.options);
        NLinkedList<NSDFrame> frames;
        AppendTracked(frames, c.amplitude);
        EXPECT_TRUE(slicer.run(frames));
        EXPECT_EQ(frames.tail().getQuantizedLevel(), c.level) << c.options << c.amplitude;
    }
}

TEST(NSDSlicerTest, RecordsAreSlicedInOrderUpToTheFirstUntrackedOne) {
    NSDSlicer slicer = Slicer();
    NLinkedList<NSDFrame> frames;
    AppendRecord(frames, 0);
    EXPECT_FALSE(slicer.run(frames));
    frames.tail().addTrack(0, 0, 0, 0);
    AppendTracked(frames, 2000000);
    AppendRecord(frames, 0);
    // Frame 3 is tracked but lies behind the untracked frame 2, so it must wait; once frame 2 gets
    // its levels, one run slices both.
    AppendTracked(frames, 0, 0, 0);
    EXPECT_TRUE(slicer.run(frames));
    EXPECT_TRUE(frames[1].isSliced());
    EXPECT_FALSE(frames[3].isSliced());
    EXPECT_FALSE(slicer.run(frames));
    frames[2].addTrack(0, 0, 0, 0);
    EXPECT_TRUE(slicer.run(frames));
    EXPECT_TRUE(frames[3].isSliced());
    EXPECT_FALSE(slicer.run(frames));
    // After a reset the slicer starts again at the head of a fresh list.
    slicer.reset();
    NLinkedList<NSDFrame> fresh;
    AppendTracked(fresh, 0);
    EXPECT_TRUE(slicer.run(fresh));
}

TEST(NSDSlicerTest, RefusalsGiveTheirTexts) {
    // Zero is refused for this real option, whereas the integer option SLICE_OFFSET1 accepts 0 in
    // the boundary cases.
    EXPECT_EQ(ThrownText([] { Slicer("SLICE_ALPHA = 0\n"); }),
              "NSDSlicer::loadOptions() - alpha (=0.000000) cannot be negative");
    EXPECT_EQ(ThrownText([] { Slicer("SLICE_OFFSET2 = -2\n"); }),
              "NSDSlicer::loadOptions() - offset2 (=-2) cannot be negative");
    NSDSlicer slicer;
    NLinkedList<NSDFrame> frames;
    EXPECT_EQ(ThrownText([&] { slicer.run(frames); }), "NSDSlicer::run() - slicer not initialised");
    EXPECT_EQ(ThrownText([&] { slicer.finish(frames); }), "NSDSlicer::finish() - slicer not initialised");
    slicer.init("", true);
    EXPECT_EQ(ThrownText([&] { slicer.init("", true); }), "NSDSlicer::init() - slicer already initialised");
    // An empty list has no tail to check, so finish returns quietly.
    slicer.finish(frames);
    for (int i = 0; i < 3; ++i)
        AppendTracked(frames, 0);
    slicer.run(frames);
    NLinkedList<NSDFrame> shorter;
    // This list ends at index 0 while the slicer has already reached index 2.
    AppendTracked(shorter, 0);
    EXPECT_EQ(ThrownText([&] { slicer.run(shorter); }),
              "NSDSlicer::run() - tail index inferior to memorised index");
    // The new tail has no levels, so the run inside finish cannot slice it and the check on the
    // tail fails.
    AppendRecord(frames, 0);
    EXPECT_EQ(
        ThrownText([&] { slicer.finish(frames); }),
        "NSDSlicer::finish() - last frame in the queue not sliced; it should not be possible at that point.");
}

}  // namespace
