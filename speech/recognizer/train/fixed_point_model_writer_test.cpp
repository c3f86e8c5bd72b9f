// The fixed-point model writer: models written from float Gaussians load through the recogniser's
// loader, score every frame drawn from them exactly as the integer reference does, and agree with
// the float log-likelihoods of the dequantised Gaussians.
#include "train/fixed_point_model_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "models/ndistrloader.h"
#include "models/nfixed_reference_test_util.h"

namespace {

using namespace OSAC;

// Pool of Gaussians of varied spread, shared among mixtures of a few components each.
SFloatModelSet RandomModels(int32_t dimension, size_t gaussians, size_t mixtures, uint32_t seed) {
    // The generator is seeded by the caller, so a test sees the same set on each run. Variances
    // are drawn evenly in their logarithm, so values near 0.05 are as common as values near 4.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mean(-4.0, 4.0), logVariance(std::log(0.05), std::log(4.0)),
        weight(0.1, 1.0);
    // Both ends are included, hence the minus one; the pool must hold at least one Gaussian, since
    // 0 - 1 would wrap to the largest size_t.
    std::uniform_int_distribution<size_t> pick(0, gaussians - 1);
    SFloatModelSet models;
    models.dimension = dimension;
    for (size_t g = 0; g < gaussians; ++g) {
        SDiagonalGaussian gaussian;
        for (int32_t d = 0; d < dimension; ++d) {
            // Dividing by 1, 2 or 3 gives neighbouring dimensions mean ranges of 4, 2 and about
            // 1.3, so that one scale need not suit them all.
            gaussian.mean.push_back(mean(random) / (1 + d % 3));
            gaussian.variance.push_back(std::exp(logVariance(random)));
        }
        models.pool.push_back(gaussian);
    }
    for (size_t m = 0; m < mixtures; ++m) {
        SPooledMixture mixture;
        double total = 0.0;
        // The component counts run 1, 2, 3, 4, 1 and so on with m. The twin test's file size and
        // the missing-weight case rely on this. One Gaussian may be picked twice within a mixture.
        for (size_t c = 0; c < 1 + m % 4; ++c) {
            mixture.gaussians.push_back(static_cast<uint32_t>(pick(random)));
            mixture.weights.push_back(weight(random));
            total += mixture.weights.back();
        }
        // The weights are made to sum to one, which keeps their negated logs from falling below
        // zero apart from rounding.
        for (double& w : mixture.weights)
            w /= total;
        models.mixtures.push_back(mixture);
    }
    return models;
}

// Frames drawn from the mixtures' Gaussians; every 25th far beyond the scales' limits.
std::vector<std::vector<float>> DrawFrames(const SFloatModelSet& models, size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::vector<float>> frames;
    for (size_t f = 0; f < count; ++f) {
        // Mixtures and components are taken in turn: with 40 mixtures, frame 45 comes from mixture
        // 5, which has two components, and from its component 45 % 2 = 1.
        const SPooledMixture& mixture = models.mixtures[f % models.mixtures.size()];
        const SDiagonalGaussian& g = models.pool[mixture.gaussians[f % mixture.gaussians.size()]];
        std::vector<float> x;
        for (int32_t d = 0; d < models.dimension; ++d) {
            const double value = g.mean[d] + std::sqrt(g.variance[d]) * normal(random);
            // Frames 7, 32, 57 and so on are stretched and pushed apart: a value of 1.0 becomes
            // 140 in an odd dimension and -60 in an even one. They exercise the conversion where
            // features no longer fit the range that the scales were chosen for.
            x.push_back(static_cast<float>(f % 25 == 7 ? value * 40.0 + (d % 2 ? 100.0 : -100.0) : value));
        }
        frames.push_back(x);
    }
    return frames;
}

// The reference kernel depends on the value width alone; the word width concerns the indices and
// weights of the mixtures.
reference::Kind KindOf(const SFixedPointEncoding& encoding) {
    return encoding.valueBits == 8 ? reference::Kind::kGmir8 : reference::Kind::kGmir16;
}

std::string Scratch(const std::string& name) {
    return ScratchPath(name);
}

// A loader that throws leaves the pointer null and its message in thrown, so callers test the
// pointer first and print the text. The returned pointer owns the model.
std::unique_ptr<NDistribution> Load(const std::string& path, std::string& thrown) {
    NDistribution* model = nullptr;
    thrown = ThrownText([&] { model = read_gaussian_models(path.c_str()); });
    return std::unique_ptr<NDistribution>(model);
}

// The float log-likelihood of mixture m at x under the dequantised Gaussians and weights, and a
// bound on what the kernel's truncations and the log-add table may lose against it.
double DequantisedScore(const SQuantisedModelSet& q, size_t m, const std::vector<float>& x, double& bound) {
    const SFixedPointScaleChoice& s = q.scales;
    const double factor = KernelValueFactor(q.encoding);
    // One step of the log-probability unit in natural-log terms; the stored weights are counted in
    // it.
    const double unit = std::ldexp(1.0, -s.logprobQ);
    double best = -INFINITY;
    std::vector<double> terms;
    bound = 0.0;
    for (const auto& component : q.mixtures[m]) {
        const SQuantisedGaussian& g = q.pool[component.first];
        // The accumulator starts from the Gaussian's constant, as in LargestAccumulator, and is
        // turned back from steps of 2^-gaussianQ.
        double distance = std::ldexp(static_cast<double>(g.gconst), -s.gaussianQ);
        double loss = 0.0;
        for (size_t d = 0; d < x.size(); ++d) {
            const double mean = factor * g.mean[d] * std::ldexp(1.0, -s.paramQ[d]);
            // This undoes the exponent used in QuantiseGaussian. With 8-bit values, paramQ 11,
            // gaussianQ 12 and shift 3 the exponent is 22 - 12 - 15 - 3 = -8, so a stored 5 stands
            // for 256 x 5 / 256 = 5.
            const double invVar =
                factor * g.invVar[d] * std::ldexp(1.0, 2 * s.paramQ[d] - s.gaussianQ - 15 - s.dimenShift[d]);
            distance += (x[d] - mean) * (x[d] - mean) * invVar;
            // One unit of the square's and of the term's truncation.
            loss += invVar * std::ldexp(1.0, 15 - 2 * s.paramQ[d]) + std::ldexp(1.0, -s.gaussianQ);
        }
        // The constant and the weighted squares together are minus twice the log density, hence
        // the half. The weight is stored as a negated log and is therefore subtracted.
        terms.push_back(-0.5 * distance - component.second * unit);
        best = std::fmax(best, terms.back());
        // The largest loss among the components is enough, because shifting the terms of a log-sum
        // by at most some amount shifts the sum by no more than that.
        bound = std::fmax(bound, 0.5 * loss);
    }
    // Half the truncations, two units for the final shift and two per log-addition (the table's
    // rounding and its step).
    bound += unit * (2.0 + 2.0 * static_cast<double>(q.mixtures[m].size()));
    // The terms are summed relative to the best one. Exponentiating a log-likelihood of -1000
    // directly would give zero and a logarithm of minus infinity.
    double sum = 0.0;
    for (double t : terms)
        sum += std::exp(t - best);
    return best + std::log(sum);
}

}  // namespace

// For the four encodings, one model set is written as text and as binary, loaded back and scored
// on 400 frames. The integer scores must match the reference exactly, while the float comparison
// checks that those integers also mean the right likelihoods.
TEST(FixedPointModelWriterTest, ScoresEqualTheIntegerReferenceAndTheFloatModel) {
    const SFloatModelSet models = RandomModels(13, 60, 40, 4);
    const std::vector<std::vector<float>> frames = DrawFrames(models, 400, 5);
    const SFixedPointEncoding encodings[] = {{8, 16}, {8, 32}, {16, 16}, {16, 32}};
    for (const SFixedPointEncoding& encoding : encodings) {
        SCOPED_TRACE(std::to_string(encoding.valueBits) + "-bit values, " +
                     std::to_string(encoding.wordBits) + "-bit words");
        const SFixedPointScaleChoice scales = ChooseFixedPointScales(models, encoding);
        // The test quantises the set itself with scales chosen from the same input as the
        // writer's. This gives the integers expected in the file, independent of what the loader
        // returns.
        const SQuantisedModelSet q = QuantiseModelSet(models, encoding, scales, "writer test");
        std::unique_ptr<NDistribution> loaded[2];
        // The flag doubles as an index: loaded[0] comes from the text file and loaded[1] from the
        // binary one.
        for (bool binary : {false, true}) {
            const std::string path = Scratch(binary ? "written.gmirb" : "written.gmira");
            WriteFixedPointModel(models, encoding, "writer test", path, binary);
            std::string thrown;
            loaded[binary] = Load(path, thrown);
            // The file is removed before the assertions, which leave the test on failure and would
            // otherwise leave it behind.
            std::remove(path.c_str());
            ASSERT_NE(loaded[binary], nullptr) << thrown;
            ASSERT_EQ(loaded[binary]->size(), models.mixtures.size());
            ASSERT_EQ(loaded[binary]->numComponents(), models.pool.size());
        }
        NFixedPointScales const& fixed = *loaded[0]->fixedPointScalesP();
        // The scales read back must be those chosen here; otherwise the expected scores below
        // would be in another unit than the loaded model's.
        ASSERT_EQ(fixed.gaussianQ(), scales.gaussianQ);
        ASSERT_EQ(fixed.logprobQ(), scales.logprobQ);
        ASSERT_GT(fixed.gaussianShift(), 0);
        // The weights use their words: no weight's quantisation was clamped.
        for (const auto& mixture : q.mixtures)
            for (const auto& component : mixture)
                ASSERT_LT(component.second, encoding.wordBits == 16 ? 65535u : 1073741823u);
        size_t sameBest = 0;
        double worst = 0.0;
        for (const std::vector<float>& x : frames) {
            const std::vector<short> fixedFrame = reference::FixedFrame(fixed, x);
            const NArray<short> converted =
                fixed.toFixVec(NArray<float>(x.data(), static_cast<unsigned int>(x.size())));
            // The converted frame is compared value by value before any score, so a difference in
            // rounding or clamping shows up at its feature and not as an unexplained wrong score.
            for (size_t d = 0; d < x.size(); ++d)
                ASSERT_EQ(converted[static_cast<unsigned int>(d)], fixedFrame[d]) << x[d];
            std::vector<int32_t> gaussianScores;
            // The whole pool is scored once per frame, in pool order, because the mixtures share
            // Gaussians and look their scores up by number.
            for (const SQuantisedGaussian& g : q.pool) {
                reference::Gaussian r{g.gconst, std::vector<int>(g.mean.begin(), g.mean.end()),
                                      std::vector<int>(g.invVar.begin(), g.invVar.end())};
                gaussianScores.push_back(
                    reference::Score(KindOf(encoding), r, fixedFrame,
                                     std::vector<int>(scales.dimenShift.begin(), scales.dimenShift.end()),
                                     scales.gaussianQ - scales.logprobQ));
            }
            // The float score uses the frame as the kernel saw it, after rounding and clamping.
            // The features' own conversion error, huge for the stretched frames, thus stays out of
            // the comparison with the bound.
            const NArray<float> back = fixed.toFloatVec(converted);
            const std::vector<float> seen(&back[0], &back[0] + back.size());
            int32_t bestScore = LOG_ZERO;
            size_t best = 0;
            double bestFloat = -INFINITY;
            size_t bestOfFloat = 0;
            for (size_t m = 0; m < q.mixtures.size(); ++m) {
                std::vector<reference::Component> components;
                for (const auto& c : q.mixtures[m])
                    components.push_back({c.first, c.second});
                const int32_t expected = reference::MixtureScore(fixed, gaussianScores, components);
                ASSERT_EQ(loaded[0]->score(static_cast<unsigned int>(m), converted), expected);
                ASSERT_EQ(loaded[1]->score(static_cast<unsigned int>(m), converted), expected);
                // The strict comparison keeps the first of equally scored mixtures; the float side
                // below breaks ties the same way.
                if (expected > bestScore) {
                    bestScore = expected;
                    best = m;
                }
                double bound = 0.0;
                const double floatScore = DequantisedScore(q, m, seen, bound);
                // The integer score is brought to natural-log units before the difference is
                // taken, since the bound is in those units too.
                const double error =
                    std::fabs(std::ldexp(static_cast<double>(expected), -scales.logprobQ) - floatScore);
                ASSERT_LE(error, bound) << m;
                worst = std::fmax(worst, error);
                if (floatScore > bestFloat) {
                    bestFloat = floatScore;
                    bestOfFloat = m;
                }
            }
            sameBest += best == bestOfFloat;
        }
        // Nearly equal mixtures may swap places through truncation, so a few disagreements are
        // allowed: of 400 frames at least 396 must agree on the best mixture.
        EXPECT_GE(sameBest * 100, frames.size() * 99) << sameBest << " of " << frames.size();
        RecordProperty(
            "worst_error_" + std::to_string(encoding.valueBits) + "_" + std::to_string(encoding.wordBits),
            std::to_string(worst));
    }
}

// The bounds behind the scale choice are recomputed here in 64 bits, where nothing can wrap, and
// compared with what a signed 32-bit kernel can hold. One encoding of each value width suffices,
// as the word width does not enter these sums.
TEST(FixedPointModelWriterTest, KernelTermsStayWithin32BitsForFeaturesWithinTheLimits) {
    const SFloatModelSet models = RandomModels(39, 200, 10, 6);
    for (const SFixedPointEncoding& encoding : {SFixedPointEncoding{8, 16}, SFixedPointEncoding{16, 32}}) {
        const SFixedPointScaleChoice scales = ChooseFixedPointScales(models, encoding);
        const SQuantisedModelSet q = QuantiseModelSet(models, encoding, scales, "");
        const int64_t factor = KernelValueFactor(encoding);
        for (const SQuantisedGaussian& g : q.pool) {
            // The farthest frame within the limits, every product and sum in 64 bits.
            int64_t acc = g.gconst;
            for (size_t d = 0; d < g.mean.size(); ++d) {
                // The feature sits at the limit on the side away from the mean. At most the
                // difference is 23170 + 23170 = 46340, whose square, 2147395600, is still below
                // 2^31.
                const int64_t e = (g.mean[d] > 0 ? -23170 : 23170) - factor * g.mean[d];
                ASSERT_LE(e * e, 2147483647);
                // The square drops to at most 65533 after the shift, and 65533 x 32768 =
                // 2147385344 fits as well.
                const int64_t product = factor * g.invVar[d] * ((e * e) >> 15);
                ASSERT_LE(product, 2147483647);
                acc += product >> scales.dimenShift[d];
            }
            ASSERT_LE(acc, 2147483647);
            ASSERT_GE(int64_t{g.gconst}, -2147483647 - 1);
            // The sum built here must equal the function that ChooseFixedPointScales relies on to
            // accept a scale, including its truncation term by term.
            ASSERT_EQ(acc, LargestAccumulator(g, encoding, scales));
        }
    }
}

// Each case damages a fresh copy of one good set in a single way, or asks for an encoding that
// does not exist, and names the start of the expected message. The unspoiled case shows that the
// base set itself is accepted.
TEST(FixedPointModelWriterTest, BadModelSetsAreRefused) {
    const SFloatModelSet good = RandomModels(3, 4, 3, 7);
    struct Case {
        const char* what;
        void (*spoil)(SFloatModelSet&);
        SFixedPointEncoding encoding;
        std::string thrown;
    };
    const Case cases[] = {
        {"good", [](SFloatModelSet&) {}, {8, 16}, ""},
        {"zero variance",
         [](SFloatModelSet& m) { m.pool[2].variance[1] = 0.0; },
         {8, 16},
         "ChooseFixedPointScales() - gaussian 2 has no finite mean and positive variance in dimension 1"},
        {"short mean",
         [](SFloatModelSet& m) { m.pool[1].mean.pop_back(); },
         {8, 16},
         "ChooseFixedPointScales() - gaussian 1 is not of dimension 3"},
        {"index beyond the pool",
         [](SFloatModelSet& m) { m.mixtures[1].gaussians[0] = 4; },
         {16, 32},
         "ChooseFixedPointScales() - mixture 1 component 0 names gaussian 4 of 4 with weight"},
        {"missing weight",
         [](SFloatModelSet& m) { m.mixtures[2].weights.pop_back(); },
         {8, 16},
         "ChooseFixedPointScales() - mixture 2 has 3 gaussians and 2 weights"},
        {"no such encoding",
         [](SFloatModelSet&) {},
         {12, 16},
         "ChooseFixedPointScales() - no GMIR encoding of 12-bit values and 16-bit words"},
    };
    for (const Case& c : cases) {
        // Copying keeps one case's damage out of the next.
        SFloatModelSet models = good;
        c.spoil(models);
        const std::string path = Scratch("refused.gmira");
        // The overload that chooses the scales is called, so the checks in ChooseFixedPointScales
        // run and its name opens the messages.
        const std::string thrown =
            ThrownText([&] { WriteFixedPointModel(models, c.encoding, "", path, false); });
        if (c.thrown.empty()) {
            EXPECT_EQ(thrown, "<nothing thrown>");
        } else {
            // Comparing only the prefix leaves out the tail of a message, such as the printed
            // weight, which depends on the random draw.
            EXPECT_EQ(thrown.substr(0, c.thrown.size()), c.thrown) << c.what;
        }
        // The refused cases need not have created a file; removing a missing one merely returns an
        // error that is ignored.
        std::remove(path.c_str());
    }
}

// The file layouts are pinned by their opening text and by the exact binary size, which a loader
// that reads its own writer's files back would not reveal.
TEST(FixedPointModelWriterTest, TextAndBinaryTwinsHoldTheSameModel) {
    const SFloatModelSet models = RandomModels(4, 5, 3, 8);
    const std::string text = Scratch("twin.gmira");
    const std::string binary = Scratch("twin.gmirb");
    WriteFixedPointModel(models, {8, 16}, "twins", text, false);
    WriteFixedPointModel(models, {8, 16}, "twins", binary, true);
    const std::string textBytes = ReadBytes(text);
    const std::string binaryBytes = ReadBytes(binary);
    std::remove(text.c_str());
    std::remove(binary.c_str());
    // 35 characters cover the version, identifier and dimension lines, 14 + 12 + 6, and the first
    // three letters of the next key.
    EXPECT_EQ(textBytes.substr(0, 35), "# GMIRa v2.00\nIDENT=twins\nDIM=4\nMEA");
    EXPECT_NE(textBytes.find("\nVARTYPE=INVAR\nWTYPE=LOG\nNGAUSSIANS=5\nNMIXTURES=3\nG=0\n"),
              std::string::npos);
    EXPECT_EQ(binaryBytes.substr(0, 13), "# GMIRb v1.00");
    // Header, then 5 records of 16 bytes and the mixture block of 1 + 2 + 3 components.
    const size_t header = 13 + 4 + 5 + 4 + 6 + (12 + 8 * 4) + 12;
    // With 16-bit words the mixture block takes one word per mixture and two per component, 2 x (3
    // + 12) = 30 bytes. The file is thus 88 + 80 + 30 = 198 bytes.
    EXPECT_EQ(binaryBytes.size(), header + 5 * 16 + 2 * (3 + 2 * 6));
}
