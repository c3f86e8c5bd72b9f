// The word decoder over a small network: its refusals, margins through the models' scale, the
// frames and their two buffers, the running channel estimate through its first pass and catch-up,
// the prepass with its reversed pass, and its results and lattices.
#include "search/tsworddecoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nstring_std.h"
#include "networks/tsrecognitionnetwork_test_util.h"
#include "results/nlatticestring.h"

namespace {

// One Gaussian per state, the same for every state of a phone: "a" scores best at (40, -40), "b"
// at (-40, 40), "sil" at (-40, -40), each by about three natural-log units (scale 2^10).
std::string PhoneModels() {
    Fixture model;
    const std::vector<int> centres[3] = {{4, 0}, {0, 4}, {-4, -4}};
    for (unsigned int m = 0; m < 9; ++m) {
        model.gaussians.push_back({0, centres[m / 3], {60, 60}});
        model.mixtures.push_back({{m, 0}});
    }
    return model.text();
}

NFrame Frame(float x, float y) {
    NFrame frame;
    frame.resize(2);
    frame[0] = x;
    frame[1] = y;
    return frame;
}

NFrame PhoneFrame(char phone) {
    return phone == 'a' ? Frame(40, -40) : phone == 'b' ? Frame(-40, 40) : Frame(-40, -40);
}

// A network over the words of `regex` and a decoder on it.
struct DecoderSet {
    explicit DecoderSet(std::string const& tag, std::string const& regex = "( ab | ba | aa )",
                        unsigned int histories = 0, bool prepass = false, bool stateResults = false)
        : inputs(tag, prepass, "aa\ta a\nab\ta b\nba\tb a\nsil\tsil\n", PhoneModels()),
          network(inputs.builder()) {
        if (histories != 0)
            network->enableLatticeOutput(histories);
        network->enableStateResults(stateResults);
        network->setForcedRegex(NString(regex.c_str()), true, false);
        decoder.useRecognitionNetwork(network.get());
    }

    // Four frames of each phone named.
    std::vector<NFrame> frames(std::string const& phones) const {
        std::vector<NFrame> out;
        for (char phone : phones)
            for (int k = 0; k < 4; ++k)
                out.push_back(PhoneFrame(phone));
        return out;
    }
    void push(std::string const& phones) {
        for (NFrame const& frame : frames(phones))
            decoder.pushFrame(frame);
    }
    std::string words() { return decoder.results().getWordList().pointer(); }

    BuilderInputs inputs;
    std::unique_ptr<TSRecognitionNetwork> network;
    TSWordDecoder decoder;
};

std::string Header(NHTKNetwork& lattice, char const* key) {
    return lattice.header().contains(NString(key)) ? lattice.header()[NString(key)].pointer() : "<none>";
}

}  // namespace

TEST(TSWordDecoderTest, RefusesWhatNeedsANetworkOrARunningDecode) {
    TSWordDecoder decoder;
    const struct {
        std::function<void()> call;
        std::string thrown;
    } cases[] = {
        {[&] { decoder.setPruneMargin(10.0f); },
         "TSWordDecoder::setPruneMargin() - recognition network has not been set (need fix-point scaling)"},
        {[&] { decoder.setLatticePruneMargin(10.0f); },
         "TSWordDecoder::setLatticePruneMargin() - recognition network has not been set (need fix-point "
         "scaling)"},
        {[&] { decoder.setReversePruneMargins(10.0f, 5.0f); },
         "TSWordDecoder::setReversePruneMargins() - recognition network has not been set (need fix-point "
         "scaling)"},
        {[&] { decoder.setPruneMargin(-1.0f); },
         "TSWordDecoder::setPruneMargin() - prune margin must be +ve"},
        {[&] { decoder.setLatticePruneMargin(-1.0f); },
         "TSWordDecoder::setLatticePruneMargin() - prune margin must be +ve"},
        {[&] { decoder.setReversePruneMargins(-1.0f, 5.0f); },
         "TSWordDecoder::setReversePruneMargin() - prune margin must be +ve"},
        {[&] { decoder.enablePrepass(false); },
         "TSWordDecoder::enablePrepass() - recognition network has not been set"},
        {[&] { decoder.enableResultDetail(false); },
         "TSWordDecoder::enableResultDetail() - recognition network has not been set"},
        {[&] { decoder.setChannelNormalisation(Frame(0, 0), 1, 1, 0, 2, 0, true, true, false); },
         "TSWordDecoder::setChannelNormalisation() - recognition network has not been set"},
        {[&] { decoder.pushFrame(Frame(0, 0)); },
         "TSWordDecoder::pushFrame() - recognition network has not been set"},
        {[&] { decoder.start(); }, "TSWordDecoder::start() - recognition network has not been set"},
        {[&] { decoder.setSearchType(TSSTATEMATRIX); },
         "TSWordDecoder::setSearchType() - TSSTATEMATRIX not supported"},
        {[&] { decoder.setSearchType(static_cast<TSDecoderSearchType>(2)); },
         "TSWordDecoder::setSearchType() - unknown type"},
        {[&] { decoder.setSearchType(TSTIMESYNC); }, "<nothing thrown>"},
        {[&] { decoder.stepFrame(); }, "TSWordDecoder::stepFrame() - recognition not started"},
        {[&] { decoder.restart(); }, "TSWordDecoder::restart() - recognition not started"},
        {[&] { decoder.restartAndCatchup(); }, "TSWordDecoder::restart() - recognition not started"},
        {[&] { decoder.stop(); }, "TSWordDecoder::stop() - recognition not started"},
        {[&] { decoder.stop_step1(); }, "TSWordDecoder::stop() - recognition not started"},
        {[&] { decoder.stop2(); }, "TSWordDecoder::stop() - recognition not started"},
        {[&] { decoder.results(); }, "TSWordDecoder::results() - decode has not been started"},
        {[&] { decoder.score(); }, "TSWordDecoder::score() - decode has not been started"},
        {[&] { decoder.resultsOneBestLattice(); },
         "TSWordDecoder::resultsOneBestLattice() - decode has not been started"},
        {[&] { decoder.resultsOneBestLatticeNodes(); },
         "TSWordDecoder::resultsOneBestLatticeNodes() - decode has not been started"},
        {[&] { decoder.resultsNBestLattice(); },
         "TSWordDecoder::resultsNBestLattice() - decode is not complete"},
        {[&] { decoder.getChannelNormalisationMean(); },
         "TSWordDecoder::getChannelNormalisationMean() - channel normalisation is switched off"},
        {[&] { decoder.getChannelNormalisationWeight(); },
         "TSWordDecoder::getChannelNormalisationWeight() - channel normalisation is switched off"},
        {[&] { decoder.getUserTime(); }, "NTimer::elapsed(): timer not started, cannot call elapsed"},
        {[&] { decoder.calculateFrameForCaching(Frame(0, 0)); },
         "TSWordDecoder::calculateFrameForCaching() - decoder has never been started (no models or score "
         "cache "
         "yet)"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(ThrownText(c.call), c.thrown);
}

TEST(TSWordDecoderTest, SetUpIsRefusedWhileDecodingAndOnceTheNetworkIsSet) {
    DecoderSet set("tswd_started");
    TSWordDecoder& decoder = set.decoder;
    EXPECT_EQ(ThrownText([&] { decoder.useRecognitionNetwork(set.network.get()); }),
              "TSWordDecoder::useRecognitionNetwork() - recognition network already set");
    set.push("ab");
    decoder.start();
    const struct {
        std::function<void()> call;
        char const* method;
    } cases[] = {
        {[&] { decoder.setPruneMargin(10.0f); }, "setPruneMargin"},
        {[&] { decoder.setReversePruneMargins(10.0f, 5.0f); }, "setReversePruneMargin"},
        {[&] { decoder.setSearchType(TSTIMESYNC); }, "setSearchType"},
        {[&] { decoder.enablePrepass(false); }, "enablePrepass"},
        {[&] { decoder.enableSegmentScores(true); }, "enableSegmentScores"},
        {[&] { decoder.enableSegmentTiming(true); }, "enableSegmentTiming"},
        {[&] { decoder.enableResultDetail(false); }, "enableResultDetail"},
        {[&] { decoder.setChannelNormalisation(Frame(0, 0), 1, 1, 0, 2, 0, true, true, false); },
         "setChannelNormalisation"},
        {[&] { decoder.loadData(NString("none.htk")); }, "loadData"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(ThrownText(c.call),
                  std::string("TSWordDecoder::") + c.method + "() - recognition has started");
    EXPECT_EQ(ThrownText([&] { decoder.start(); }), "TSWordDecoder::start() - recognition already started");
    // The lattice margin, the only one without a started check, and the cache once started.
    EXPECT_EQ(ThrownText([&] { decoder.setLatticePruneMargin(3.0f); }), "<nothing thrown>");
    EXPECT_EQ(ThrownText([&] { decoder.calculateFrameForCaching(Frame(1, 1)); }), "<nothing thrown>");
    // Results are readable while the decode runs; the N-best lattice only once it is complete.
    EXPECT_EQ(ThrownText([&] { decoder.results(); }), "<nothing thrown>");
    EXPECT_EQ(ThrownText([&] { decoder.resultsNBestLattice(); }),
              "TSWordDecoder::resultsNBestLattice() - decode is not complete");
    decoder.finish();
    decoder.stop();
    EXPECT_EQ(ThrownText([&] { decoder.stop(); }), "TSWordDecoder::stop() - recognition not started");
    EXPECT_EQ(set.words(), "ab ");
    EXPECT_EQ(ThrownText([&] { decoder.resultsNBestLattice(); }),
              "TSWordDecoder::resultsNBestLattice() - nbest lattice output is not enabled");
}

TEST(TSWordDecoderTest, MarginsAreRoundedThroughTheModelsScale) {
    // Scale 2^10: a margin m is held as lrintf(m * 1024) and reported as that times 2^-10.
    const struct {
        float margin;
        char const* latprune;
    } cases[] = {
        {0.0f, "0.000000"}, {0.0004f, "0.000000"}, {0.0005f, "0.000977"},
        {1.0f, "1.000000"}, {2.3f, "2.299805"},    {1000.0f, "1000.000000"},
    };
    for (auto const& c : cases) {
        DecoderSet set("tswd_margins");
        set.decoder.setLatticePruneMargin(c.margin);
        set.decoder.setPruneMargin(c.margin);
        set.push("ba");
        set.decoder.decode();
        NHTKNetwork& lattice = set.decoder.resultsOneBestLattice();
        EXPECT_EQ(Header(lattice, "lattype"), "ONEBEST");
        EXPECT_EQ(Header(lattice, "latprune"), c.latprune) << c.margin;
        // The forward margin's header entry is the value as given.
        EXPECT_EQ(Header(lattice, "prune"), std::string(NString(static_cast<double>(c.margin)).pointer()));
    }
    DecoderSet set("tswd_margins_default");
    set.push("ab");
    set.decoder.decode();
    EXPECT_EQ(Header(set.decoder.resultsOneBestLattice(), "prune"), "1000.000000");
    EXPECT_EQ(Header(set.decoder.resultsOneBestLattice(), "latprune"), "1000.000000");
    EXPECT_EQ(ThrownText([&] { set.decoder.setReversePruneMargins(5.0f, -1.0f); }), "<nothing thrown>");
}

TEST(TSWordDecoderTest, FramesAreTakenAsTheyComeAndAWrongSizeIsRefused) {
    DecoderSet set("tswd_frames");
    TSWordDecoder& decoder = set.decoder;
    NFrame wide;
    wide.resize(3);
    EXPECT_EQ(ThrownText([&] { decoder.pushFrame(wide); }),
              "TSWordDecoder::pushFrame() - dimensions do not match (modeldim=2, framedim=3)");
    decoder.start();
    EXPECT_EQ(ThrownText([&] { decoder.stepFrame(); }),
              "TSWordDecoder::stepFrame() - data has not been loaded");
    std::vector<NFrame> frames = set.frames("ba");
    for (size_t k = 0; k + 1 < frames.size(); ++k)
        decoder.pushFrame(frames[k]);
    for (size_t k = 0; k + 1 < frames.size(); ++k)
        EXPECT_TRUE(decoder.stepFrame()) << k;
    EXPECT_FALSE(decoder.stepFrame());
    EXPECT_FALSE(decoder.stepFrame());
    // A frame pushed during the decode is taken by the next step.
    decoder.pushFrame(frames.back());
    EXPECT_TRUE(decoder.stepFrame());
    EXPECT_FALSE(decoder.stepFrame());
    const float score = decoder.stop();
    EXPECT_EQ(set.words(), "ba ");
    EXPECT_FLOAT_EQ(decoder.score(), score);
    EXPECT_LT(score, 0.0f);
    EXPECT_GE(decoder.getUserTime(), 0.0f);

    // The buffers outlive the decode: the same frames decode again, until they are reset.
    EXPECT_FLOAT_EQ(decoder.decode(), score);
    decoder.resetFrameBuffer();
    decoder.start();
    EXPECT_EQ(ThrownText([&] { decoder.stepFrame(); }),
              "TSWordDecoder::stepFrame() - data has not been loaded");
    decoder.stop2();
}

TEST(TSWordDecoderTest, FramesLoadFromParameterFiles) {
    DecoderSet set("tswd_load");
    const std::string path = ScratchPath("tswd_load.htk");
    const std::string wide = ScratchPath("tswd_load_wide.htk");
    NFrameBuffer buffer;
    for (NFrame const& frame : set.frames("aa"))
        buffer[buffer.size()] = frame;
    buffer.setSampPeriod100nsUnits(100000);
    buffer.saveHTK(path.c_str(), false, 6, 2);
    NFrameBuffer three;
    NFrame frame3;
    frame3.resize(3);
    three[0] = frame3;
    three.saveHTK(wide.c_str(), false, 6, 3);

    set.decoder.loadData(NString(path.c_str()));
    set.decoder.decode();
    EXPECT_EQ(set.words(), "aa ");
    EXPECT_FLOAT_EQ(set.decoder.results().getFrameLen(), 0.01f);
    // Frames the models cannot score are refused and the loaded ones kept.
    EXPECT_EQ(ThrownText([&] { set.decoder.loadData(NString(wide.c_str())); }),
              "TSWordDecoder::loadData() - dimensions do not match (modeldim=2, framedim=3)");
    set.decoder.decode();
    EXPECT_EQ(set.words(), "aa ");
    // With the channel estimate on, the file goes to the raw frames and its period to the others.
    DecoderSet normalised("tswd_load_normalised");
    normalised.decoder.setChannelNormalisation(Frame(0, 0), 1.0, 1.0, 0, 2, 3, true, true, false);
    normalised.decoder.loadData(NString(path.c_str()));
    normalised.decoder.decode();
    EXPECT_EQ(normalised.words(), "aa ");
    EXPECT_FLOAT_EQ(normalised.decoder.results().getFrameLen(), 0.01f);
    EXPECT_DOUBLE_EQ(normalised.decoder.getChannelNormalisationWeight(), 1.0 + 3 + 8);
    // Pushed frames take the period set for them.
    DecoderSet pushed("tswd_load_pushed");
    pushed.decoder.setFramePeriod100nsUnits(200000);
    pushed.push("aa");
    pushed.decoder.decode();
    EXPECT_FLOAT_EQ(pushed.decoder.results().getFrameLen(), 0.02f);
    std::remove(path.c_str());
    std::remove(wide.c_str());
}

TEST(TSWordDecoderTest, ChannelEstimateCountsTheFirstPassAsConfigured) {
    // Eight frames (two words of four frames per phone: "ab"); prior weight 2 at (1, -0.5).
    struct Case {
        unsigned firstPass;
        bool updateInSecondPass, updateFromStartAgain;
        // How often each frame index went into the estimate.
        std::vector<int> counted;
    };
    const Case cases[] = {
        {0, true, true, {1, 1, 1, 1, 1, 1, 1, 1}},    {0, false, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {5, true, true, {2, 2, 2, 2, 2, 1, 1, 1}},    {5, true, false, {1, 1, 1, 1, 1, 1, 1, 1}},
        {5, false, false, {1, 1, 1, 1, 1, 0, 0, 0}},  {20, true, true, {2, 2, 2, 2, 2, 2, 2, 2}},
        {20, false, false, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (Case const& c : cases) {
        DecoderSet set("tswd_cnorm");
        set.decoder.setChannelNormalisation(Frame(1.0f, -0.5f), 2.0, 1.0, 0, 2, c.firstPass,
                                            c.updateInSecondPass, c.updateFromStartAgain, false);
        const std::vector<NFrame> frames = set.frames("ab");
        for (size_t k = 0; k < 8; ++k)
            set.decoder.pushFrame(frames[k]);
        set.decoder.decode();
        EXPECT_EQ(set.words(), "ab ") << c.firstPass;
        double weight = 2.0, sums[2] = {2.0, -1.0};
        for (size_t k = 0; k < 8; ++k) {
            weight += c.counted[k];
            for (int d = 0; d < 2; ++d)
                sums[d] += c.counted[k] * frames[k][d];
        }
        EXPECT_DOUBLE_EQ(set.decoder.getChannelNormalisationWeight(), weight) << c.firstPass;
        const NFrame mean = set.decoder.getChannelNormalisationMean();
        for (int d = 0; d < 2; ++d)
            EXPECT_FLOAT_EQ(mean[d], static_cast<float>(sums[d] / weight)) << c.firstPass << " " << d;
        // The estimate carries over to the next utterance: it is only reset by a new set-up.
        set.decoder.decode();
        EXPECT_GE(set.decoder.getChannelNormalisationWeight(), weight);
    }
}

TEST(TSWordDecoderTest, FirstPassFramesAreDecodedByTheCatchUp) {
    // The estimate's weight after each step shows when frames are taken and when decoded again.
    // Prior weight 1, the frames counted again from the start after the first pass.
    auto begin = [](DecoderSet& set, unsigned firstPass, char const* phones) {
        set.decoder.setChannelNormalisation(Frame(0, 0), 1.0, 1.0, 0, 2, firstPass, true, true, false);
        set.push(phones);
        set.decoder.start();
    };
    DecoderSet set("tswd_catchup");
    begin(set, 5, "ab");
    std::vector<double> weights;
    while (set.decoder.stepFrame())
        weights.push_back(set.decoder.getChannelNormalisationWeight());
    EXPECT_EQ(weights, (std::vector<double>{2, 3, 4, 5, 6, 12, 13, 14}));
    set.decoder.stop();
    EXPECT_EQ(set.words(), "ab ");

    // Stopped after three frames, the catch-up decodes those three before the search stops.
    DecoderSet early("tswd_catchup_early");
    begin(early, 5, "ab");
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(early.decoder.stepFrame());
    early.decoder.stop();
    EXPECT_DOUBLE_EQ(early.decoder.getChannelNormalisationWeight(), 7.0);

    // Exactly F frames pushed: the step after them ends the first pass, decodes them and says so.
    DecoderSet exact("tswd_catchup_exact");
    begin(exact, 8, "ba");
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(exact.decoder.stepFrame());
    EXPECT_FALSE(exact.decoder.stepFrame());
    EXPECT_DOUBLE_EQ(exact.decoder.getChannelNormalisationWeight(), 17.0);
    exact.decoder.stop();
    EXPECT_EQ(exact.words(), "ba ");
    EXPECT_DOUBLE_EQ(exact.decoder.getChannelNormalisationWeight(), 17.0);
}

TEST(TSWordDecoderTest, CatchUpDecodesWhatAPlainPassDecodes) {
    for (std::string const phones : {"ab", "ba", "aa"}) {
        DecoderSet plain("tswd_plain");
        plain.push(phones);
        const float score = plain.decoder.decode();
        for (unsigned firstPass : {0u, 1u, 5u, 7u, 8u, 30u}) {
            DecoderSet normalised("tswd_normalised");
            normalised.decoder.setChannelNormalisation(Frame(3, 3), 4.0, 0.9, 0, 2, firstPass, true, false,
                                                       false);
            normalised.decoder.setPartialTracebackInterval(3);
            normalised.push(phones);
            EXPECT_FLOAT_EQ(normalised.decoder.decode(), score) << phones << " " << firstPass;
            EXPECT_EQ(normalised.words(), plain.words()) << phones << " " << firstPass;
        }
    }
}

TEST(TSWordDecoderTest, ChannelNormalisationSetUpRefusals) {
    DecoderSet set("tswd_cnorm_refusals");
    DecoderSet timed("tswd_cnorm_timed", "( ab | ba | aa )", 0, false, true);
    const struct {
        TSWordDecoder* decoder;
        NFrame prior;
        double weight, decay;
        unsigned start, count;
        bool update, fromStart, recog;
        std::string thrown;
    } cases[] = {
        {&set.decoder, Frame(0, 0), 1, 1, 0, 2, false, true, false,
         "TSWordDecoder::setChannelNormalisation() - cannot update from start in 2nd pass if there is no "
         "update in "
         "2nd pass!"},
        {&set.decoder, Frame(0, 0), 1, 1, 0, 2, true, true, true,
         "TSWordDecoder::setChannelNormalisation() - state history must be enabled in recognition network "
         "for "
         "recog-based channel normalisation"},
        {&timed.decoder, Frame(0, 0), 1, 1, 0, 2, true, true, true,
         "TSWordDecoder::setChannelNormalisation() - recog-based channel normalisation needs "
         "posterior-weighted "
         "model means, which fixed-point acoustic models do not give"},
        {&set.decoder, Frame(0, 0), 1, 1.5, 0, 2, true, true, false,
         "NCepstralNorm::configure() - count decay must be between 0.0 and 1.0"},
        {&set.decoder, Frame(0, 0), 1, 1, 1, 2, true, true, false,
         "NCepstralNorm::configure() - this specification indexes static pars outside vector (1+2 > 2)"},
        {&set.decoder, Frame(0, 0), -1, 1, 0, 2, true, true, false,
         "NCepstralNorm::reset() - prior weight must be a +ve value"},
        {&set.decoder, NFrame(), 1, 1, 0, 2, true, true, false,
         "NCepstralNorm::reset() - prior size 0 does not match frame size 2 "},
        {&set.decoder, Frame(0, 0), 1, 1, 0, 1, true, false, false, "<nothing thrown>"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(ThrownText([&] {
                      c.decoder->setChannelNormalisation(c.prior, c.weight, c.decay, c.start, c.count, 0,
                                                         c.update, c.fromStart, c.recog);
                  }),
                  c.thrown);
    // Switched off, frames go straight to the search again.
    set.decoder.disableChannelNormalization();
    EXPECT_EQ(ThrownText([&] { set.decoder.getChannelNormalisationWeight(); }),
              "TSWordDecoder::getChannelNormalisationWeight() - channel normalisation is switched off");
    set.push("aa");
    set.decoder.decode();
    EXPECT_EQ(set.words(), "aa ");
}

TEST(TSWordDecoderTest, PrepassAndReversedPassFindTheForwardBestPath) {
    // Word ends and scores in the history records: the reversed pass's path, turned into forward
    // time, must have the forward search's word boundaries (inputs whose boundaries are not ties).
    auto segments = [](DecoderSet& set) {
        std::vector<std::pair<unsigned, unsigned>> out;
        NSegmentation const& words = set.decoder.results().getWordSegmentation();
        for (auto* p = words.firstElement(); p != nullptr; p = p->m_pNext)
            out.push_back({p->m_tValue.start, p->m_tValue.length});
        return out;
    };
    for (std::string const phones : {"ab", "ba", "aa", "abab", "baba", "abaa"}) {
        const std::string regex =
            phones.size() > 2 ? "( ab | ba | aa ) ( ab | ba | aa )" : "( ab | ba | aa )";
        for (unsigned histories : {0u, 2u}) {
            SCOPED_TRACE(phones + " " + std::to_string(histories));
            DecoderSet forward("tswd_forward", regex, histories, true);
            DecoderSet prepass("tswd_prepass", regex, histories, true);
            prepass.decoder.enablePrepass(true);
            prepass.decoder.setReversePruneMargins(1000.0f, 1000.0f);
            for (DecoderSet* set : {&forward, &prepass}) {
                set->decoder.enableSegmentTiming(true);
                set->decoder.enableSegmentScores(true);
                set->push(phones);
            }
            const float score = forward.decoder.decode();
            float reversed = 0.0f;
            ASSERT_EQ(ThrownText([&] { reversed = prepass.decoder.decode(); }), "<nothing thrown>");
            EXPECT_FLOAT_EQ(reversed, score);
            EXPECT_EQ(prepass.words(), forward.words());
            const auto words = segments(prepass);
            EXPECT_EQ(words, segments(forward));
            ASSERT_FALSE(words.empty());
            EXPECT_EQ(words.back().first + words.back().second, 4 * phones.size());
            if (histories != 0) {
                EXPECT_EQ(Header(prepass.decoder.resultsNBestLattice(), "lattype"), "NBEST");
            }
        }
    }
    DecoderSet none("tswd_prepass_none");
    EXPECT_EQ(ThrownText([&] { none.decoder.enablePrepass(true); }),
              "TSWordDecoder::enablePrepass() - no prepass acoustic models available in acoustic models");
    EXPECT_EQ(ThrownText([&] { none.decoder.enablePrepass(false); }), "<nothing thrown>");
    EXPECT_EQ(ThrownText([&] { none.decoder.enableSegmentTiming(true); }), "<nothing thrown>");
    none.push("ab");
    none.decoder.decode();
    // The search still holds the decode's history records.
    EXPECT_EQ(ThrownText([&] { none.decoder.enableSegmentScores(true); }),
              "NHistoryFreeList::configure() - cannot reconfigure non-empty list");
}

TEST(TSWordDecoderTest, StopInTwoStepsAndWithoutResults) {
    DecoderSet full("tswd_steps_full");
    full.push("ba");
    const float score = full.decoder.decode();

    DecoderSet steps("tswd_steps");
    steps.push("ba");
    steps.decoder.start();
    steps.decoder.finish();
    EXPECT_FLOAT_EQ(steps.decoder.stop_step1(), score);
    // Still started after the first step, no longer after the second.
    EXPECT_EQ(ThrownText([&] { steps.decoder.start(); }),
              "TSWordDecoder::start() - recognition already started");
    EXPECT_FLOAT_EQ(steps.decoder.stop_step2(), score);
    EXPECT_EQ(ThrownText([&] { steps.decoder.stop(); }), "TSWordDecoder::stop() - recognition not started");
    EXPECT_EQ(steps.words(), "ba ");

    DecoderSet bare("tswd_steps_bare");
    bare.push("ba");
    bare.decoder.start();
    bare.decoder.finish();
    bare.decoder.stop2();
    // Complete, so readable, but without results.
    EXPECT_EQ(bare.words(), "");
}

TEST(TSWordDecoderTest, LatticesCarryTheirHeadersAndAreWritten) {
    DecoderSet set("tswd_lattices", "( ab | ba | aa ) ( ab | ba | aa )", 3);
    set.decoder.setLatticePruneMargin(50.0f);
    set.push("abba");
    set.decoder.decode();
    EXPECT_EQ(set.words(), "ab ba ");
    NHTKNetwork& nbest = set.decoder.resultsNBestLattice();
    EXPECT_EQ(Header(nbest, "lattype"), "NBEST");
    EXPECT_EQ(Header(nbest, "latprune"), "<none>");
    EXPECT_GT(set.decoder.resultsOneBestLatticeNodes(), 2u);
    for (bool oneBest : {true, false}) {
        const std::string path = ScratchPath("tswd_lattice.lat");
        set.decoder.writeLattice(NString(path.c_str()), oneBest);
        NHTKNetwork read;
        read.setScale(1024.0f);
        read.read(NString(path.c_str()));
        NHTKNetwork& written =
            oneBest ? set.decoder.resultsOneBestLattice() : set.decoder.resultsNBestLattice();
        EXPECT_EQ(read.numNodes(), written.numNodes()) << oneBest;
        EXPECT_EQ(Header(read, "lattype"), oneBest ? "ONEBEST" : "NBEST");
        // The compact string holds the same lattice: read back, it gives the same string again.
        const NString compact =
            oneBest ? set.decoder.resultsOneBestLatticeAsString() : set.decoder.resultsNBestLatticeAsString();
        NHTKNetwork unpacked;
        unpacked.setScale(1.0f);
        LatticeFromString(unpacked, compact);
        EXPECT_EQ(unpacked.numNodes(), written.numNodes()) << oneBest;
        EXPECT_EQ(unpacked.numArcs(), written.numArcs()) << oneBest;
        EXPECT_EQ(Header(unpacked, "lattype"), oneBest ? "ONEBEST" : "NBEST");
        const NString again = LatticeToString(unpacked);
        EXPECT_EQ(ToStdString(again), ToStdString(compact));
        std::remove(path.c_str());
    }
    // Released history records still give the lattice, taken before they go.
    DecoderSet released("tswd_lattices_released", "( ab | ba | aa ) ( ab | ba | aa )", 3);
    released.decoder.setHistoryDealloc(true);
    released.decoder.setLatticePruneMargin(50.0f);
    released.push("abba");
    for (int k = 0; k < 2; ++k) {
        released.decoder.decode();
        EXPECT_EQ(released.words(), "ab ba ");
        EXPECT_EQ(released.decoder.resultsNBestLattice().numNodes(), nbest.numNodes());
    }
}

TEST(TSWordDecoderTest, PartialTracebacksFeedTheResultsWhileTheDecodeRuns) {
    // Resolved frames (of the state results) before the stop, with a traceback every `interval`
    // frames; the throttle
    // (one short sleep per frame) changes nothing of the result.
    const struct {
        unsigned interval, throttleFrames;
        bool resolvedEarly;
    } cases[] = {{0, 0, false}, {4, 0, true}, {1, 0, true}, {100, 0, false}, {0, 1, false}, {3, 3, true}};
    DecoderSet plain("tswd_partial_plain", "( ab | ba | aa ) ( ab | ba | aa )");
    plain.push("abab");
    const float score = plain.decoder.decode();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.interval);
        DecoderSet set("tswd_partial", "( ab | ba | aa ) ( ab | ba | aa )", 0, false, true);
        set.decoder.enableSegmentTiming(true);
        // A narrow beam, so that the theories left share the start of their paths.
        set.decoder.setPruneMargin(2.0f);
        set.decoder.setPartialTracebackInterval(c.interval);
        set.decoder.setComputeThrottle(c.throttleFrames, 1);
        set.push("abab");
        set.decoder.start();
        set.decoder.finish();
        EXPECT_EQ(set.decoder.results().lastResolvedFrame() > 0, c.resolvedEarly);
        EXPECT_FLOAT_EQ(set.decoder.stop(), score);
        EXPECT_EQ(set.words(), "ab ab ");
        EXPECT_EQ(set.decoder.results().lastResolvedFrame(), 16u);
    }
}

TEST(TSWordDecoderTest, ComputeThrottleSleepsOnceEveryNFrames) {
    // Each sleep gives the processor up once, and the thread's context switches count them (a
    // decode over a few frames does nothing else that blocks). A sleep normally counts as a
    // voluntary switch; on a full machine the thread can be preempted after its timer is set and
    // then find the timer expired, so that sleep counts as an involuntary one. Hence: at least
    // the sleeps among all switches, at most a couple more among the voluntary ones.
    struct Switches {
        long voluntary, all;
    };
    auto switches = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return Switches{usage.ru_nvcsw, usage.ru_nvcsw + usage.ru_nivcsw};
    };
    auto sleepsOfOneDecode = [&switches](DecoderSet& set) {
        set.decoder.start();
        const Switches before = switches();
        set.decoder.finish();
        const Switches after = switches();
        set.decoder.stop();
        return Switches{after.voluntary - before.voluntary, after.all - before.all};
    };
    auto expectSleeps = [](Switches const& slept, long sleeps) {
        EXPECT_GE(slept.all, sleeps);
        EXPECT_LE(slept.voluntary, sleeps + 2);
    };
    // Anything else that blocks (a page brought in on a full machine) only adds voluntary
    // switches, so of three runs, each with a decoder of its own, the upper bound takes the
    // fewest voluntary ones and the lower bound the most of all.
    auto bestOfThree = [](auto run) {
        auto best = run();
        for (int k = 0; k < 2; ++k) {
            auto const next = run();
            for (size_t i = 0; i < best.size(); ++i) {
                best[i].voluntary = std::min(best[i].voluntary, next[i].voluntary);
                best[i].all = std::max(best[i].all, next[i].all);
            }
        }
        return best;
    };
    // Sixteen frames; a sleep on the first frame and then on every N-th.
    const struct {
        unsigned frames;
        long sleeps;
    } cases[] = {{0, 0}, {1, 16}, {3, 6}, {5, 4}, {20, 1}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.frames);
        expectSleeps(bestOfThree([&] {
                         DecoderSet set("tswd_throttle", "( ab | ba | aa ) ( ab | ba | aa )");
                         set.decoder.setComputeThrottle(c.frames, 50);
                         set.push("abab");
                         return std::vector<Switches>{sleepsOfOneDecode(set)};
                     })[0],
                     c.sleeps);
    }
    // The countdown carries over: after sleeps on frames 1, 6, 11 and 16 the next decode sleeps
    // on its frames 5, 10 and 15.
    const std::vector<Switches> slept = bestOfThree([&] {
        DecoderSet set("tswd_throttle_again", "( ab | ba | aa ) ( ab | ba | aa )");
        set.decoder.setComputeThrottle(5, 50);
        set.push("abab");
        const Switches first = sleepsOfOneDecode(set);
        return std::vector<Switches>{first, sleepsOfOneDecode(set)};
    });
    expectSleeps(slept[0], 4);
    expectSleeps(slept[1], 3);
}
