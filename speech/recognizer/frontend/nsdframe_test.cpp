// The detector's frame record: each stage's result is written once, in stage order, and every
// step out of order is refused with its text, leaving the record as it was.
#include "frontend/nsdframe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/nerror_test_util.h"
#include "frontend/nsd_test_util.h"

namespace {

// Declared in the order a record passes through them, because RecordAt() compares stages with >=.
enum class Stage { Default, Initialised, Tracked, Sliced, Marked, Labelled };

// Builds a record by running every step up to `stage`, so Sliced means initialised, tracked and
// sliced. The expected texts depend on the values used here: the refused relabelling names index 7
// and the label "good".
NSDFrame RecordAt(Stage stage) {
    NSDFrame record;
    // The default stage stops before init(), leaving a record without a frame.
    if (stage == Stage::Default)
        return record;
    record.init(AmplitudeFrame(65536), 65536, 7);
    if (stage >= Stage::Tracked)
        record.addTrack(10, 30, 20, 1);
    if (stage >= Stage::Sliced)
        record.addSlice(2);
    if (stage >= Stage::Marked)
        record.addMark(true);
    if (stage >= Stage::Labelled)
        record.addLabel("good");
    return record;
}

// Each row names the stage a record has reached, one step that must be refused there, and the
// exact text. Where a step has several checks, the stage and arguments are chosen so that the
// earlier ones pass: the second addTrack() uses equal, valid levels because levels are checked
// before the tracked flag, and addSlice(3) runs on a tracked record to get as far as the range
// check.
TEST(NSDFrameTest, StepsOutOfOrderAreRefusedWithTheirTexts) {
    struct Case {
        Stage stage;
        std::function<void(NSDFrame&)> step;
        std::string expected;
    };
    const Case cases[] = {
        {Stage::Initialised, [](NSDFrame& r) { r.init(AmplitudeFrame(1), 1, 0); },
         "NSDFrame::init() - frame already initialised"},
        {Stage::Default, [](NSDFrame& r) { r.init(NFrame(), 1, 0); }, "NSDFrame::init() - empty data frame"},
        {Stage::Default, [](NSDFrame& r) { r.addTrack(0, 0, 0, 0); },
         "NSDFrame::checkInitialised() - frame not initialised"},
        {Stage::Initialised, [](NSDFrame& r) { r.addTrack(20, 10, 20, 0); },
         "NSDFrame::addTrack() - lower track (=20.000000) is higher than upper track (=10.000000)"},
        {Stage::Initialised, [](NSDFrame& r) { r.addTrack(20, 30, 10, 0); },
         "NSDFrame::addTrack() - lower track (=20.000000) is higher than threshold (=10.000000)"},
        {Stage::Tracked, [](NSDFrame& r) { r.addTrack(5, 5, 5, 0); },
         "NSDFrame::AddTrack() - frame already tracked"},
        {Stage::Initialised, [](NSDFrame& r) { r.addSlice(0); }, "SDSFrame::addSlice() - frame not tracked"},
        {Stage::Tracked, [](NSDFrame& r) { r.addSlice(3); },
         "NSDFrame::addSlice() - quantized level (=3) can only be 0, 1 or 2"},
        {Stage::Sliced, [](NSDFrame& r) { r.addSlice(2); }, "NSDFrame::addSlice() - frame already sliced"},
        {Stage::Tracked, [](NSDFrame& r) { r.addMark(true); }, "SDSFrame::addMark() - frame not sliced"},
        {Stage::Marked, [](NSDFrame& r) { r.addMark(false); }, "NSDFrame::addMark() - frame already marked"},
        {Stage::Sliced, [](NSDFrame& r) { r.addLabel("good"); }, "SDSFrame::addLabel() - frame not marked"},
        {Stage::Labelled, [](NSDFrame& r) { r.addLabel("trailing"); },
         "NSDFrame::addLabel() - tried labeling (label: good) frame (7) already labelled (: trailing), not "
         "with '?'"},
        {Stage::Marked, [](NSDFrame& r) { r.addLabel("speech"); },
         "NSDFrame::addLabel() - label (=speech) not supported (must be one of: "
         "good/?/initial/rejected/superfluous/trailing"},
        {Stage::Initialised, [](NSDFrame& r) { r.getLower(); }, "SDSFrame::getLower() - frame not tracked"},
        {Stage::Initialised, [](NSDFrame& r) { r.getUpper(); }, "SDSFrame::getUpper() - frame not tracked"},
        {Stage::Initialised, [](NSDFrame& r) { r.getThreshold(); },
         "SDSFrame::getThreshold() - frame not tracked"},
        {Stage::Initialised, [](NSDFrame& r) { r.getAboveCount(); },
         "SDSFrame::getAboveCount() - frame not tracked"},
        {Stage::Tracked, [](NSDFrame& r) { r.getQuantizedLevel(); },
         "SDSFrame::getQuantizedLevel() - frame not sliced"},
        {Stage::Sliced, [](NSDFrame& r) { r.getMark(); }, "SDSFrame::getMark() - frame not marked"},
        {Stage::Marked, [](NSDFrame& r) { r.getLabel(); }, "NSDFrame::getLabel() - frame not labelled"},
        {Stage::Default, [](NSDFrame& r) { r.isTracked(); },
         "NSDFrame::checkInitialised() - frame not initialised"},
        {Stage::Default, [](NSDFrame& r) { r.setToReturn(); },
         "NSDFrame::checkInitialised() - frame not initialised"},
        {Stage::Default, [](NSDFrame& r) { r.getDataFrame(); },
         "NSDFrame::checkInitialised() - frame not initialised"},
        {Stage::Default, [](NSDFrame& r) { r.getIndex(); },
         "NSDFrame::checkInitialised() - frame not initialised"},
    };
    for (Case const& c : cases) {
        // A fresh record for each row keeps the steps independent of one another.
        NSDFrame record = RecordAt(c.stage);
        EXPECT_EQ(ThrownText([&] { c.step(record); }), c.expected);
    }
}

// Walks one record through its stages and makes copies wherever a step would close off a later
// one.
TEST(NSDFrameTest, RecordsTakeEachResultOnceInStageOrder) {
    NSDFrame record = RecordAt(Stage::Initialised);
    EXPECT_EQ(record.getAmplitude(), 65536);
    EXPECT_EQ(record.getIndex(), 7u);
    // Asking is allowed as soon as the frame is stored; the answer is false until a label has been
    // added.
    EXPECT_FALSE(record.isLabelled());
    // Equal levels pass.
    record.addTrack(5, 5, 5, 3);
    EXPECT_EQ(record.getAboveCount(), 3u);
    // The levels are the same valid ones as before, so only the tracked flag can cause the
    // refusal.
    EXPECT_EQ(ThrownText([&] { record.addTrack(5, 5, 5, 3); }),
              "NSDFrame::AddTrack() - frame already tracked");
    record.addSlice(2);
    EXPECT_EQ(record.getQuantizedLevel(), 2u);
    // A record without a mark takes a label only through the form for the voice-activity path.
    NSDFrame unmarked = record;
    // The label goes to the copy; `record` stays unlabelled and can still take its mark and the
    // labels tried below.
    unmarked.addLabelVAD("good");
    EXPECT_EQ(Text(unmarked.getLabel()), "good");
    record.addMark(false);
    // The waiting label may be replaced by any of the six, itself included.
    for (char const* label : {"?", "good", "?", "initial", "rejected", "superfluous", "trailing"}) {
        // Each label needs its own copy, since once "good" has replaced "?" no further label would
        // be accepted.
        NSDFrame copy = record;
        copy.addLabel("?");
        copy.addLabel(label);
        EXPECT_EQ(Text(copy.getLabel()), label);
    }
    EXPECT_FALSE(record.isReturned());
    // The frame was built from 65536, which AmplitudeFrame() divides by 65536, hence 1.0. The call
    // also sets the flag, so isReturned() is asked once before it and once after.
    EXPECT_EQ(record.getDataFrame()[0], 1.0f);
    EXPECT_TRUE(record.isReturned());
}

// A label given before the frame is readable at first, as getLabel() checks only the labelled
// flag. init() then starts the record afresh.
TEST(NSDFrameTest, ADefaultRecordWaitsWithTheWaitingLabelUntilItsFrameArrives) {
    NSDFrame record;
    record.addLabelVAD("good");
    EXPECT_EQ(Text(record.getLabel()), "good");
    record.init(AmplitudeFrame(3), 3, 0);
    // Had init() kept the early label, this would be true and the record would refuse its real
    // label later, because "good" cannot be replaced.
    EXPECT_FALSE(record.isLabelled());
    EXPECT_EQ(ThrownText([&] { record.getLabel(); }), "NSDFrame::getLabel() - frame not labelled");
}

}  // namespace
