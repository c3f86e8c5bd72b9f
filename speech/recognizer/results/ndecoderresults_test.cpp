// The decoder results of a best path: per-frame scores and their totals, the word, phone and
// state segmentations, the word string, the printouts, what a new best path keeps or discards,
// the refused histories, and the results of real searches adding up to the search's score.
#include "results/ndecoderresults.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "results/ndecoderresults_test_util.h"
#include "search/nshrtimesyncsearch.h"

namespace {

using Fixture = CYesNoFixture;

// Writes each segment as (start length label pron acoustic duration lm), so one string comparison
// covers every field. "(0 3 0 1 10 0 0)" is frames 0-2, label 0, pronunciation 1 and score 10.
std::string Segments(NSegmentation const& segments) {
    std::string text;
    for (auto* p = segments.firstElement(); p != nullptr; p = p->m_pNext) {
        NLabelItem const& s = p->m_tValue;
        text += "(" + std::to_string(s.start) + " " + std::to_string(s.length) + " " +
                std::to_string(s.label) + " " + std::to_string(s.pron) + " " + std::to_string(s.acoustic) +
                " " + std::to_string(s.duration) + " " + std::to_string(s.lm) + ")";
    }
    return text;
}

// The duration and lm vectors hold one expected value per frame, and the length of duration also
// tells how many frames the path covers.
struct FrameCase {
    const char* name;
    bool nodeExit;
    unsigned int records;
    bool complete;
    std::vector<int> duration, lm;
};

// With node exit a transition counts on the last frame of the state it leaves, with node entry on
// the first frame of the state it enters. The arc from A to B scores -3, of which -1 is LM, so -2
// and -1 land on frame 2 or on frame 3. For the complete path the duration total is -11 either
// way.
TEST(DecoderResultsFrames, TransitionsGoOnTheFramesTheNodeExitSwitchNames) {
    // A takes frames 0-2 (mixture 0), B frames 3-4 (mixture 1).
    const FrameCase cases[] = {
        {"node exit, complete", true, 4, true, {-1, -1, -2, -2, -5}, {0, 0, -1, 0, 0}},
        {"node exit, only A so far", true, 1, false, {-1, -1, 0}, {0, 0, 0}},
        {"node exit, partial: the exit arc is not yet taken",
         true,
         4,
         false,
         {-1, -1, -2, -2, 0},
         {0, 0, -1, 0, 0}},
        {"node entry, complete", false, 4, true, {0, -1, -1, -2, -7}, {0, 0, 0, -1, 0}},
    };
    const Fixture f;
    for (FrameCase const& c : cases) {
        SCOPED_TRACE(c.name);
        NDecoderResults results;
        f.configure(results);
        results.putNodeExitScoresOnFrames() = c.nodeExit;
        if (c.complete)
            results.setStateResults(Fixture::YesNo(c.records));
        else
            results.setPartialStateResults(Fixture::YesNo(c.records));
        const unsigned int n = static_cast<unsigned int>(c.duration.size());
        int acoustic = 0, duration = 0, lm = 0;
        for (unsigned int t = 0; t < n; ++t) {
            // The fixture's score for the row and mixture: frame 3 in B gives -(400 + 10) = -410.
            const int expected = Fixture::Table()[t][t < 3 ? 0 : 1];
            EXPECT_EQ(results.segmentAcousticScore(t, t + 1), expected) << t;
            EXPECT_EQ(results.segmentDurationScore(t, t + 1), c.duration[t]) << t;
            EXPECT_EQ(results.segmentLMScore(t, t + 1), c.lm[t]) << t;
            acoustic += expected;
            duration += c.duration[t];
            lm += c.lm[t];
        }
        EXPECT_EQ(results.segmentAcousticScore(0, n), acoustic);
        // The totals come back as floats, the integer sums divided by 1024; a duration of -11
        // becomes about -0.0107.
        EXPECT_FLOAT_EQ(results.acousticScore(), acoustic / 1024.0f);
        EXPECT_FLOAT_EQ(results.durationScore(), duration / 1024.0f);
        EXPECT_FLOAT_EQ(results.languageScore(), lm / 1024.0f);
        // The end of a range is exclusive, so n is the largest one allowed and n + 1 asks for a
        // frame the path does not have.
        EXPECT_EQ(ThrownText([&] { results.segmentDurationScore(0, n + 1); }),
                  "NDecoderResults::segmentDurationScore() - not enough frames processed");
    }
}

// Covers an object never configured, one configured but given no path, and a frame index just past
// the buffer.
TEST(DecoderResultsFrames, EmptyAndUnboundObjectsAndBufferLimits) {
    const Fixture f;
    NDecoderResults unbound;
    // The score accessors reach the per-frame assignment first, so its name stands in the message
    // whichever was called, even for the empty range (0, 0).
    for (auto const& call : std::vector<std::function<void()>>{[&] { unbound.acousticScore(); },
                                                               [&] { unbound.segmentLMScore(0, 0); },
                                                               [&] { unbound.doFrameLevelAssignments(); }})
        EXPECT_EQ(ThrownText(call),
                  "NDecoderResults::doFrameLevelAssignments() - results object not configured");
    EXPECT_EQ(ThrownText([&] { unbound.getWordSegmentation(); }),
              "NDecoderResults::getWordSegmentation() - results object not configured");
    // The lattice is built from the word segmentation, so the error carries that getter's name.
    EXPECT_EQ(ThrownText([&] { unbound.getSkinnyLattice(); }),
              "NDecoderResults::getWordSegmentation() - results object not configured");
    EXPECT_EQ(ThrownText([&] { unbound.bufferFrame(0); }),
              "NDecoderResults::bufferFrame() - frame buffer not set");

    NDecoderResults results;
    f.configure(results);
    // Having no path is not an error: the totals are 0 and an empty range scores 0. Only a range
    // that needs a frame is refused.
    EXPECT_EQ(results.acousticScore(), 0.0f);
    EXPECT_EQ(results.segmentAcousticScore(0, 0), 0);
    EXPECT_EQ(ThrownText([&] { results.segmentAcousticScore(0, 1); }),
              "NDecoderResults::segmentAcousticScore() - not enough frames processed");
    EXPECT_EQ(ThrownText([&] { results.bufferFrame(Fixture::kFrames); }),
              "NDecoderResults::bufferFrame() - Frame buffer has only 8 frames (requested 8)");
}

// Each path breaks one rule that a walk through the network must keep: a path has frames,
// neighbouring states are joined by an arc, only a state with a self-loop lasts more than one
// frame, and a state that takes frames ends later than the one before it.
TEST(DecoderResultsFrames, RefusesHistoriesTheNetworkCannotHaveWalked) {
    struct Case {
        const char* name;
        // Records are state, running score and end frame; {3, 20, 3} after {2, 10, 1} puts W on
        // frames 1 and 2.
        std::vector<NHistoryRecord> records;
        const char* message;
    } const cases[] = {
        {"no frames kept",
         {{2, 10, 0}},
         "NDecoderResults::doFrameLevelAssignments() - internal error - timing info enabled?"},
        {"B back to A: no such arc",
         {{2, 10, 3}, {4, 25, 5}, {2, 30, 7}},
         "NDecoderResults::doFrameLevelAssignments() - no arc from state 4 to state 2"},
        {"W has no self-loop: A then W for frames",
         {{2, 10, 1}, {3, 20, 3}},
         "NDecoderResults::doFrameLevelAssignments() - state 3 lasts 2 frames without a self-loop"},
        {"a state ending where the last one ended",
         {{2, 10, 3}, {4, 25, 3}},
         "NDecoderResults::doFrameLevelAssignments() - state 4 ends at frame 3, not after frame 3"},
    };
    // W is given a mixture and an arc from A here, but no self-loop.
    Fixture f;
    // State 4 has arcs only to itself and to the end, which makes the second path impossible.
    // State 3 gets a mixture here because the third path needs it to take frames.
    LayOut(f.network, {State(0, 2), State(1, 3), State(1, 4), State(Fixture::kNone, 5)},
           {{1, 2, 0}, {2, 2, -1}, {2, 3, -1}, {2, 4, -3}, {4, 4, -2}, {4, 0, -5}});
    for (auto const& c : cases) {
        NDecoderResults results;
        f.configure(results);
        NLinkedList<NHistoryRecord> path;
        for (NHistoryRecord const& r : c.records)
            path.append(r);
        // The path is stored outside the checked call, so it must be accepted here and refused
        // only when its frames are assigned.
        results.setStateResults(path);
        EXPECT_EQ(ThrownText([&] { results.doFrameLevelAssignments(); }), c.message) << c.name;
    }
}

// Runs one path through both ways of scoring. Score differences give 10 and 25 - 10 = 15. Full
// results add up the frames: A has -100 - 200 - 300 = -600 with duration -1 - 1 - 2 = -4, and B
// has -410 - 510 = -920 with duration -2 - 5 = -7.
TEST(DecoderResultsSegments, WordsPhonesAndStatesOfTheYesNoPath) {
    const Fixture f;
    struct Case {
        const char* name;
        bool full;
        const char* words;
        const char* phones;
        const char* states;
    } const cases[] = {
        {"score differences", false, "(0 3 0 1 10 0 0)(3 2 1 2 15 0 0)", "(0 3 0 0 10 0 0)(3 2 1 0 15 0 0)",
         "(0 3 0 0 10 0 0)(3 2 1 0 15 0 0)"},
        {"full results", true, "(0 3 0 1 -600 -4 -1)(3 2 1 2 -920 -7 0)",
         "(0 3 0 0 -600 -4 -1)(3 2 1 0 -920 -7 0)", "(0 3 0 0 -600 -4 -1)(3 2 1 0 -920 -7 0)"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        NDecoderResults results;
        f.configure(results);
        // Set before the path and before the first getter, so that the segments are built with
        // this kind of score from the start.
        results.setFullResults(c.full);
        results.setStateResults(Fixture::YesNo());
        EXPECT_EQ(Segments(results.getWordSegmentation()), c.words);
        EXPECT_EQ(Segments(results.getPhoneSegmentation()), c.phones);
        EXPECT_EQ(Segments(results.getStateSegmentation()), c.states);
        // The end is exclusive: frames 0-4 are resolved.
        EXPECT_EQ(results.lastResolvedFrame(), 5u);
        EXPECT_EQ(Text(results.getWordList()), "YES NO(2) ");
        // Asked twice on purpose: the second call finds no new segment and must not append the
        // words again.
        EXPECT_EQ(Text(results.getWordList()), "YES NO(2) ");
    }
}

// Feeds one object a growing, a rescored, a moved and a shortened path in turn, so each step
// depends on what the step before it left stored.
TEST(DecoderResultsSegments, PartialPathsHoldBackTheOpenStateAndKeepOrDiscardByWhatChanged) {
    const Fixture f;
    NDecoderResults results;
    f.configure(results);
    results.setFullResults(true);
    results.setPartialStateResults(Fixture::YesNo(2));
    // The record at frame 3 waits for its exit transition.
    EXPECT_EQ(results.getWordSegmentation().size(), 0u);
    EXPECT_EQ(results.lastResolvedFrame(), 0u);
    // B's record shows which arc A left by, so the records at frame 3 are now final and YES comes
    // out. B itself stays open.
    results.setPartialStateResults(Fixture::YesNo(3));
    EXPECT_EQ(Text(results.getWordList()), "YES ");
    // Kept to compare addresses later: the same first element means that the list was extended and
    // not built anew.
    NSegmentation::NElement const* first = results.getWordSegmentation().firstElement();

    // A changed score of a stored record keeps everything, the stored score included.
    NLinkedList<NHistoryRecord> rescored = Fixture::YesNo(4);
    rescored[0].score = 99;
    results.setStateResults(rescored);
    EXPECT_EQ(results.getWordSegmentation().firstElement(), first);
    EXPECT_EQ(Text(results.getWordList()), "YES NO(2) ");

    // A changed frame, or a shorter path, discards the derived results.
    NLinkedList<NHistoryRecord> moved = Fixture::YesNo(4);
    moved[0].frame = 2;
    // W takes no frames, so its record has to move together with A's; left at frame 3 it would
    // claim a frame of its own.
    moved[1].frame = 2;
    results.setStateResults(moved);
    // A now has frames 0-1: -100 - 200 = -300, with duration -1 - 2 = -3. B has frames 2-4: -310 -
    // 410 - 510 = -1230, with duration -2 - 2 - 5 = -9.
    EXPECT_EQ(Segments(results.getStateSegmentation()), "(0 2 0 0 -300 -3 -1)(2 3 1 0 -1230 -9 0)");
    // A alone ends no word, so the word string must become empty again. A has no arc to the end
    // either, so its duration is just the two self-loops, -2.
    results.setStateResults(Fixture::YesNo(1));
    EXPECT_EQ(Text(results.getWordList()), "");
    EXPECT_EQ(Segments(results.getStateSegmentation()), "(0 3 0 0 -600 -2 0)");
}

TEST(DecoderResultsSegments, PosteriorMeanNeedsAResolvedFrame) {
    const Fixture f;
    NDecoderResults results;
    f.configure(results);
    results.setStateResults(Fixture::YesNo());
    // Frame 4 is the last one resolved. The point is that it is accepted; the mean expected from
    // the table models is empty.
    EXPECT_EQ(results.posteriorWeightedMean(4).size(), 0u);
    EXPECT_EQ(ThrownText([&] { results.posteriorWeightedMean(5); }),
              "NDecoderResults::posteriorWeightedMean() - Result resolved only to frame 4 (requested 5)");
}

// Compares whole printouts, tabs and padding included. Scores are printed divided by 1024: 10
// gives 0.010 and 15 gives 0.015.
TEST(DecoderResultsPrint, PrintoutsInTheirColumns) {
    const Fixture f;
    NDecoderResults results;
    f.configure(results);
    results.setStateResults(Fixture::YesNo());
    EXPECT_EQ(Text(results.printWordSegmentation()),
              "0\t3\tYES     \t    0.010\n3\t2\tNO(2)   \t    0.015\n");
    EXPECT_EQ(Text(results.printPhoneSegmentation()), "0\t3\ta\t    0.010\n3\t2\tb\t    0.015\n");
    EXPECT_EQ(Text(results.printStateSegmentation()), "0\t3\tGMM_0\t    0.010\n3\t2\tGMM_1\t    0.015\n");
    EXPECT_EQ(Text(results.printVerboseStateSegmentation()),
              "0\t3\tGMM_0\ta\tYES     \t    0.010\n3\t2\tGMM_1\tb\tNO(2)   \t    0.015\n");
    // Without full results there are no scores per frame, so a segment's whole score stands on its
    // first frame (10 / 1024 = 0.009766) and its other frames show 0.
    EXPECT_EQ(
        Text(results.printFrameAssignment()),
        "0\t1\tGMM_0\ta\tYES\t 0.009766\n1\t1\tGMM_0\ta\tYES\t 0.000000\n2\t1\tGMM_0\ta\tYES\t 0.000000\n"
        "3\t1\tGMM_1\tb\tNO(2)\t 0.014648\n4\t1\tGMM_1\tb\tNO(2)\t 0.000000\n");
    results.setFullResults(true);
    // The shorter path discards the segments built from score differences above. The full path set
    // next is then printed with acoustic, duration and LM columns, such as -600 / 1024 = -0.586.
    results.setStateResults(Fixture::YesNo(3));
    results.setStateResults(Fixture::YesNo());
    EXPECT_EQ(Text(results.printWordSegmentation()),
              "0\t3\tYES     \t   -0.586\t -0.004\t -0.001\n3\t2\tNO(2)   \t   -0.898\t -0.007\t  0.000\n");
    const std::string frames = Text(results.printFrameAssignment());
    // Only the first line is compared: frame 0 has the acoustic score -100 / 1024 and the
    // self-loop -1 / 1024.
    EXPECT_EQ(frames.substr(0, frames.find('\n')), "0\t1\tGMM_0\ta\tYES\t-0.097656\t-0.000977\t0.000000");
    // A phone but no word ends: the word column shows "????", then "." on the lines after the first.
    Fixture bare;
    for (unsigned int i = 0; i < 6; ++i) {
        bare.network.wordIds()[i] = NStateNetwork::kNone;
        // Only state 4 ends a phone, so phone b spans frames 0-4. Its name therefore stands on the
        // first line, beside A's mixture, and the second line shows ".".
        bare.network.phoneIds()[i] = i == 4 ? 1 : NStateNetwork::kNone;
    }
    NDecoderResults plain;
    bare.configure(plain);
    plain.setStateResults(Fixture::YesNo());
    EXPECT_EQ(Text(plain.printVerboseStateSegmentation()),
              "0\t3\tGMM_0\tb\t????    \t    0.010\n3\t2\tGMM_1\t.\t.       \t    0.015\n");
    // Configured but without a path, the printouts are empty strings and not errors.
    NDecoderResults empty;
    bare.configure(empty);
    EXPECT_EQ(Text(empty.printWordSegmentation()), "");
    EXPECT_EQ(Text(empty.printFrameAssignment()), "");
}

// The same lookup is tried with labels as dictionary indices and then, after configuring with an
// empty dictionary, with labels as network states.
TEST(DecoderResultsWords, WordLabelsReadThroughTheDictionaryOrTheNetworksTexts) {
    Fixture f;
    NDecoderResults results;
    f.configure(results);
    EXPECT_EQ(Text(results.lookupWord(NStateNetwork::kNone)), "!NULL");
    EXPECT_EQ(Text(results.lookupWord(1)), "NO");
    // Labels count from 0, so 2 is the first one outside a dictionary of two words.
    EXPECT_EQ(ThrownText([&] { results.lookupWord(2); }),
              "NDecoderResults::lookupWord() - word 2 outside the dictionary of 2 words");
    // A dictionary of no words: labels are states named by their texts.
    NPronDict none(&f.phones);
    NArray<NString> texts(6);
    // Only state 3 has a text. State 5 on the same path then ends no word, which is why the word
    // list below is "ja " alone.
    texts[3] = NString("ja");
    f.network.resultStrings().build(texts);
    results.configure(&f.phones, &none, &f.network, &f.models, &f.frames);
    EXPECT_EQ(Text(results.lookupWord(3)), "ja");
    EXPECT_EQ(Text(results.lookupWord(2)), "!NULL");
    results.setStateResults(Fixture::YesNo());
    EXPECT_EQ(Text(results.getWordList()), "ja ");
}

// Random networks of words whose states all record themselves, searched with a wide beam.
TEST(DecoderResultsSearch, TotalsAddUpToTheSearchScoreAndSegmentsCoverEveryFrameOnce) {
    NFrameScoreStore::destroy();
    unsigned int seed = 777;
    // A fixed seed and unsigned arithmetic, which wraps at 32 bits, repeat the same networks on
    // every run. The upper bits are used because the low bits of such a generator have short
    // periods.
    auto next = [&](unsigned int range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (unsigned int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        // Each trial draws new score tables, so the shared store is emptied before the trial
        // builds its models.
        NFrameScoreStore::destroy();
        // Between 2 and 7 states, numbered from 2; arcs use 1 as the start and 0 as the end.
        const unsigned int states = 2 + next(6);
        std::vector<NStateNetNode> nodes;
        std::vector<StateArc> arcs;
        for (unsigned int s = 0; s < states; ++s)
            nodes.push_back(State(next(3), 2 + s));
        // Kept apart because the results put this score on no frame, so the sums below have to add
        // it back.
        const int entry = -static_cast<int>(next(50));
        arcs.push_back({1, 2, entry});
        // Indexed by state number, so the first two places stay unused.
        std::vector<bool> exits(2 + states, false);
        for (unsigned int s = 2; s < 2 + states; ++s) {
            // With a self-loop on each state, a path can stretch over any number of frames from
            // its shortest length up.
            arcs.push_back({s, s, -static_cast<int>(next(40))});
            if (s + 1 < 2 + states)
                arcs.push_back({s, s + 1, -static_cast<int>(next(40))});
            if (s + 2 < 2 + states && next(2) == 0)
                arcs.push_back({s, s + 2, -static_cast<int>(next(80))});
            // The last state always gets an exit, so the end can be reached from every state.
            if (next(3) == 0 || s + 1 == 2 + states) {
                arcs.push_back({s, 0, -static_cast<int>(next(30))});
                exits[s] = true;
            }
        }
        NStateNetwork network;
        LayOut(network, nodes, arcs);
        network.setStateResults(true);
        // If a path could end in a state without a word, the word segments would stop short of the
        // last frame and the coverage check below would fail. The label (s / 2) % 2 stays within
        // the two-word dictionary.
        for (unsigned int s = 0; s < 2 + states; ++s) {
            // Every second state ends a word, and so does every state a path may end in.
            network.wordIds()[s] = s >= 2 && (s % 2 == 1 || exits[s]) ? (s / 2) % 2 : NStateNetwork::kNone;
            network.phoneIds()[s] = s >= 2 ? s % 2 : NStateNetwork::kNone;
        }
        // The LM part is a share of the arc's score, not an addition to it: -3 with LM -1 splits
        // into duration -2 and LM -1. It moves cost between two totals and leaves their sum alone.
        for (unsigned int a = 0; a < network.numArcs(); ++a)
            network.lmScores()[a] = a % 3 == 0 ? -1 : 0;
        // At least one frame for each state, so that even the path through all of them can finish.
        const unsigned int frames = states + next(10);
        std::vector<std::vector<int>> table(frames, std::vector<int>(3));
        for (auto& row : table)
            for (int& v : row)
                v = -static_cast<int>(next(500));
        TableModels models(table);
        NFrameBuffer buffer;
        for (unsigned int t = 0; t < frames; ++t)
            buffer[t] = TableFrame(t);
        NSHRTimeSyncSearch search;
        search.configure(&models, &network, 1 << 29, 0, 64, false);
        search.configureHistories(true, true);
        search.start();
        for (unsigned int t = 0; t < frames; ++t)
            search.processFrame(TableModels::Frame(t), NCompletionVector(), 0);
        search.stop();
        // ASSERT and not EXPECT: without a path the comparisons below would mean nothing, so the
        // test ends here.
        ASSERT_GT(search.bestPath().size(), 0u);
        NTokenMap phones;
        BuildPhones(phones, "p q");
        NPronDict dictionary(&phones);
        BuildWords(dictionary, "ONE=p;TWO=q");
        // The switch only moves transitions to a neighbouring frame, so the sums must match the
        // search's score in both positions.
        for (bool nodeExit : {true, false}) {
            SCOPED_TRACE(nodeExit);
            NDecoderResults results;
            results.configure(&phones, &dictionary, &network, &models, &buffer);
            results.setFullResults(true);
            results.putNodeExitScoresOnFrames() = nodeExit;
            results.setStateResults(search.bestPath());
            // The first entry into the path is not put on a frame.
            const long long sum = static_cast<long long>(results.segmentAcousticScore(0, frames)) +
                                  results.segmentDurationScore(0, frames) + results.segmentLMScore(0, frames);
            EXPECT_EQ(sum + entry, search.score());
            // The three totals are floats rounded separately, hence a tolerance where the integer
            // sum above is compared exactly.
            EXPECT_NEAR(results.acousticScore() + results.durationScore() + results.languageScore(),
                        (search.score() - entry) / 1024.0f, 1e-3);
            for (NSegmentation const* segments :
                 {&results.getStateSegmentation(), &results.getPhoneSegmentation(),
                  &results.getWordSegmentation()}) {
                unsigned int covered = 0;
                long long scores = 0;
                for (auto* p = segments->firstElement(); p != nullptr; p = p->m_pNext) {
                    // A segment starting exactly where the covered frames end rules out gaps and
                    // overlaps; the total after the loop rules out a missing tail.
                    EXPECT_EQ(p->m_tValue.start, covered);
                    covered += p->m_tValue.length;
                    scores += p->m_tValue.acoustic + p->m_tValue.duration + p->m_tValue.lm;
                }
                EXPECT_EQ(covered, frames);
                // Each of the three segmentations divides the same path, so each must add up to
                // the same score by itself.
                EXPECT_EQ(scores + entry, search.score());
            }
        }
    }
}

}  // namespace
