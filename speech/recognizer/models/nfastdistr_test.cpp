// The fixed-point model sets: the Gaussian kernel of each encoding against its worked examples
// and the reference arithmetic, mixture scoring, and the GMIR and GMIS files with their faults.
#include "models/nfastdistr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "models/nmodel_test_util.h"

namespace {

using reference::Component;
using reference::Kind;

using Gmir8 = NFastFixedDistribution<signed char, int, unsigned short, unsigned char>;
using Gmir8Wide = NFastFixedDistribution<signed char, int, unsigned int, unsigned char>;
using Gmir16 = NFastFixedDistribution<short, int, unsigned short, unsigned char>;
using Gmir16Wide = NFastFixedDistribution<short, int, unsigned int, unsigned char>;
using Gmis8 = NFastFixedDistribution<signed char, int, unsigned short, unsigned short>;
using Gmis8Wide = NFastFixedDistribution<signed char, int, unsigned int, unsigned short>;

// Loads the bytes into the model and returns the text of what read() threw, or "<nothing thrown>".
// The name fixed_model must match the one given to ModelPath() in the fault tests, because the
// expected messages quote the file's path.
template <class Model>
std::string Load(std::string const& bytes, Model& model) {
    return ReadModelBytes("fixed_model", bytes, [&](NString const& path) { model.read(path); });
}

NArray<short> Frame(std::vector<short> const& x) {
    return NArray<short>(x.data(), static_cast<unsigned int>(x.size()));
}

// Builds a one-dimensional fixture, since paramQ and shifts hold one entry per dimension.
// gaussianQ is set relative to logprobQ because the shift applied to a Gaussian's score is the
// difference of the two: a gaussianShift of 2 gives gaussianQ - logprobQ = 2.
Fixture OneDimension(int shift, int gaussianShift) {
    Fixture f;
    f.paramQ = {3};
    f.shifts = {shift};
    f.gaussianQ = f.logprobQ + gaussianShift;
    return f;
}

}  // namespace

// Puts each row through the reference arithmetic first and then through a model loaded from text,
// so a wrong reference and a wrong kernel fail at different assertions.
TEST(FastFixedDistributionTest, KernelWorkedExamples) {
    struct Case {
        Kind kind;
        int gconst, mean, var;
        short x;
        int shift, gaussianShift, expected;
    };
    // The rows giving -125 have a var of 0, so nothing is left of the distance and only the
    // constant counts: 1000 halved is 500, a gaussianShift of 2 makes that 125, and the score is
    // its negative. The rows giving -3 show the same for a constant of 6 with no shift.
    const Case cases[] = {
        {Kind::kGmir8, 0, 1, 2, 1280, 0, 0, -8192},
        {Kind::kGmir8, 1000, 5, 0, -7, 0, 2, -125},
        {Kind::kGmir16, 1000, -300, 0, 12345, 3, 2, -125},
        {Kind::kGmis8, 1000, 9, 0, 32767, 1, 2, -125},
        {Kind::kGmis8, 0, 1, 2, 256, 0, 0, -2},
        {Kind::kGmir16, 0, 100, 3, 356, 0, 0, -3},
        // Shifts of 32 or more leave nothing of a positive term.
        {Kind::kGmir8, 6, 0, 255, 23170, 40, 0, -3},
        {Kind::kGmis8, 6, -128, 255, 32767, 32, 0, -3},
        // Squares and products beyond 32 bits wrap and read as signed values.
        {Kind::kGmir16, 0, -32768, 65535, 32767, 0, 0, 0},
        {Kind::kGmir8, -2147483647, -128, 255, 32767, 0, 0, 0},
        {Kind::kGmis8, 2147483647, -128, 255, 32767, 0, 0, 0},
    };
    for (Case const& c : cases) {
        Fixture f = OneDimension(c.shift, c.gaussianShift);
        f.gmis = c.kind == Kind::kGmis8;
        f.meanBits = c.kind == Kind::kGmir16 ? 16 : 8;
        f.gaussians = {{c.gconst, {c.mean}, {c.var}}};
        // componentScore() goes straight to the Gaussian pool, so this mixture of Gaussian 0 with
        // weight 0 has no part in the scores compared here.
        f.mixtures = {{{0, 0}}};
        const int expected = reference::Score(c.kind, f.gaussians[0], {c.x}, f.shifts, c.gaussianShift);
        // An expected value of 0 marks a row without a worked result, as in the three wrapping
        // rows. Those are checked only by comparing the model with the reference, so a row whose
        // true score is 0 would not have that number checked against the table.
        if (c.expected != 0) {
            EXPECT_EQ(expected, c.expected) << f.text();
        }
        int got = 0;
        std::string thrown;
        // The class has to agree with the encoding written in the file's header, since read()
        // throws on a mismatch. That is why meanBits and gmis are set from the same kind that
        // picks the branch.
        if (c.kind == Kind::kGmir8) {
            Gmir8 model;
            thrown = Load(f.text(), model);
            got = model.componentScore(0, Frame({c.x}));
        } else if (c.kind == Kind::kGmir16) {
            Gmir16 model;
            thrown = Load(f.text(), model);
            got = model.componentScore(0, Frame({c.x}));
        } else {
            Gmis8 model;
            thrown = Load(f.text(), model);
            got = model.componentScore(0, Frame({c.x}));
        }
        ASSERT_EQ(thrown, "<nothing thrown>") << f.text();
        EXPECT_EQ(got, expected) << f.text();
    }
}

TEST(FastFixedDistributionTest, RecordsArePaddedAndAligned) {
    using Pool8 = NFastFixedGaussians<signed char, int, unsigned char>;
    using Pool16 = NFastFixedGaussians<short, int, unsigned char>;
    // The sizes fit a 4-byte constant and a mean and var pair per dimension, rounded up to a
    // multiple of 4, with 4 more bytes after that. For 39 dimensions of one-byte values: 4 + 78 =
    // 82, rounded to 84, plus 4 is 88.
    EXPECT_EQ(Pool8::RecordSize(39), 88u);
    // Two-byte means and vars take 4 bytes a dimension, so 4 + 156 = 160 is already a multiple of
    // 4, and the 4 further bytes make 164.
    EXPECT_EQ(Pool16::RecordSize(39), 164u);
    EXPECT_EQ(Pool8::RecordSize(2), 12u);
    // One dimension needs 4 + 2 = 6 bytes, which round up to 8, so the record is as long as that
    // of two dimensions.
    EXPECT_EQ(Pool8::RecordSize(1), 12u);
    EXPECT_EQ(Pool16::RecordSize(1), 12u);
    Fixture f;
    f.gaussians = {{-5, {1, -2}, {3, 4}}, {7, {-128, 127}, {0, 255}}};
    f.mixtures = {{{1, 0}}};
    Gmir8 model;
    ASSERT_EQ(Load(f.text(), model), "<nothing thrown>");
    // Each record is the constant with its low byte first, then mean and var interleaved by
    // dimension, then zero padding: -5 is fb ff ff ff, and means 1, -2 with vars 3, 4 become 01 03
    // fe 04. The length 24 is passed because the bytes contain zeros, at which a plain C string
    // would end.
    EXPECT_EQ(Text(model.gaussians().block()), std::string("\xfb\xff\xff\xff\x01\x03\xfe\x04\0\0\0\0"
                                                           "\x07\0\0\0\x80\0\x7f\xff\0\0\0\0",
                                                           24));
}

namespace {

// Lets the tables built in its lifetime use the eight-lane kernel or not.
class LanesAllowed {
public:
    // The setting is shared by the whole process and is consulted when a table is built, so the
    // object must exist before the model is loaded. The destructor puts back true, not the value
    // found at construction, so an inner object would lift the ban of an outer one.
    explicit LanesAllowed(bool allowed) { NKernelPlanes::AllowLanes(allowed); }
    ~LanesAllowed() { NKernelPlanes::AllowLanes(true); }
    LanesAllowed(LanesAllowed const&) = delete;
    LanesAllowed& operator=(LanesAllowed const&) = delete;
};

}  // namespace

// Builds one random fixture for each mix of dimensions, lanes, encoding and word size, loads it as
// text, writes that model out as binary and loads it again. Both copies must then give exactly the
// reference's integer for every Gaussian and mixture, with no tolerance.
TEST(FastFixedDistributionTest, EveryEncodingScoresAsTheReferenceTextAndBinaryAlike) {
    // Eleven dimensions: a full block of eight lanes and one that overlaps it, where the processor
    // scores eight at a time; 39, the recogniser's frames: four blocks and an overlapping fifth;
    // seven: too few for the lanes. Each with the lanes allowed and with the plain kernel forced.
    const std::vector<int> elevenShifts = {0, 1, 7, 31, 33, 2, 0, 40, 3, 1, 255};
    struct Case {
        size_t dimensions;
        bool lanesAllowed;
    };
    // Seven dimensions have no row with the lanes forbidden, because the lanes need at least eight
    // and the plain kernel is used either way.
    const Case cases[] = {{11, true}, {11, false}, {39, true}, {39, false}, {7, true}};
    // The fixed seed gives the same generator output on each run, so a failure can be repeated.
    // Adding or reordering draws changes all the data that follows.
    std::mt19937 random(64);
    for (Case const& kase : cases)
        for (Kind kind : {Kind::kGmir8, Kind::kGmir16, Kind::kGmis8}) {
            for (int wordBits : {16, 32}) {
                // Declared before the models so that the choice holds while check() loads them,
                // and undone at the end of each pass, before the next combination sets its own.
                const LanesAllowed lanesAllowed(kase.lanesAllowed);
                Fixture f;
                f.gmis = kind == Kind::kGmis8;
                f.meanBits = kind == Kind::kGmir16 ? 16 : 8;
                f.wordBits = wordBits;
                // A fixture starts with two dimensions, as the tests that leave these vectors
                // alone rely on, so the defaults must go before this case's own dimensions are
                // appended.
                f.paramQ.clear();
                f.shifts.clear();
                for (size_t d = 0; d < kase.dimensions; ++d) {
                    f.paramQ.push_back(2 + static_cast<int>(d % 5));
                    // Stepping by 5 through eleven entries visits each shift once before
                    // repeating, starting 0, 2, 255, 33. Large and small shifts therefore fall on
                    // different lanes of a block, and 39 dimensions go round more than three
                    // times.
                    f.shifts.push_back(elevenShifts[(d * 5) % elevenShifts.size()]);
                }
                // These are the upper limits. The lowest mean is one step further from zero, -128
                // or -32768, which is why the code below uses -meanLimit - 1.
                const int meanLimit = kind == Kind::kGmir16 ? 32767 : 127;
                const int varLimit = kind == Kind::kGmir16 ? 65535 : 255;
                std::uniform_int_distribution<int> mean(-meanLimit - 1, meanLimit), var(0, varLimit);
                // Constants this close to the 32-bit limits make the sum with the distance terms
                // likely to wrap, so the wrapping of the model and of the reference must agree.
                std::uniform_int_distribution<int> gconst(-2000000000, 2000000000), weight(0, 3000);
                for (int g = 0; g < 12; ++g) {
                    reference::Gaussian gaussian{gconst(random), {}, {}};
                    // The first two at the limits of their values, where squares and products wrap.
                    for (size_t d = 0; d < f.shifts.size(); ++d) {
                        gaussian.mean.push_back(g == 0 ? -meanLimit - 1 : g == 1 ? meanLimit : mean(random));
                        gaussian.var.push_back(g < 2 ? varLimit : var(random));
                    }
                    f.gaussians.push_back(gaussian);
                }
                // Mixtures of none to five Gaussians, and of more than a group of four and a chunk.
                for (int m : {0, 1, 2, 3, 4, 5, 9, 37}) {
                    std::vector<Component> components;
                    // Stepping by 7 modulo 12 names twelve different Gaussians before any repeats;
                    // for m = 5 they are 1, 8, 3, 10, 5. The mixture of 37 must repeat some, and
                    // score() takes it as a chunk of 32 and a second one of 5.
                    for (int c = 0; c < m; ++c)
                        components.push_back({static_cast<uint32_t>((m * 5 + c * 7) % 12),
                                              static_cast<uint32_t>(weight(random))});
                    f.mixtures.push_back(components);
                }
                // Generic because each encoding is a class of its own. A failed ASSERT leaves only
                // this lambda, so the surrounding loops go on to the next combination.
                auto check = [&](auto& text, auto& binary) {
                    ASSERT_EQ(Load(f.text(), text), "<nothing thrown>");
                    // The binary bytes are made from the loaded text model, so the text must have
                    // been read first.
                    ASSERT_EQ(Load(BinaryTwin(text), binary), "<nothing thrown>");
                    // The lanes are expected only when allowed, for the two GMIR encodings, with
                    // eight dimensions or more, and on a processor that has them. Checking this
                    // keeps the score comparison from passing with the plain kernel on both sides
                    // unnoticed.
                    const bool lanes = kase.lanesAllowed && kind != Kind::kGmis8 && kase.dimensions >= 8 &&
                                       NKernelPlanes::Available();
                    EXPECT_EQ(text.gaussians().lanes(), lanes);
                    EXPECT_EQ(binary.gaussians().lanes(), lanes);
                    EXPECT_EQ(binary.header().m_nMixBlockSize, text.header().m_nMixBlockSize);
                    NFixedPointScales const& scales = *text.fixedPointScalesP();
                    std::uniform_int_distribution<int> value(-32768, 32767);
                    // The first four frames are wholly -32768 or wholly 32767, which against the
                    // extreme means of Gaussians 0 and 1 gives the largest differences. The rest
                    // are random over the full 16-bit range.
                    for (int frame = 0; frame < 200; ++frame) {
                        std::vector<short> x;
                        for (size_t d = 0; d < f.shifts.size(); ++d)
                            x.push_back(
                                static_cast<short>(frame < 4 ? (frame % 2 ? 32767 : -32768) : value(random)));
                        std::vector<int32_t> scores;
                        for (size_t g = 0; g < f.gaussians.size(); ++g) {
                            scores.push_back(reference::Score(kind, f.gaussians[g], x, f.shifts,
                                                              f.gaussianQ - f.logprobQ));
                            ASSERT_EQ(text.componentScore(static_cast<unsigned int>(g), Frame(x)),
                                      scores.back());
                            ASSERT_EQ(binary.componentScore(static_cast<unsigned int>(g), Frame(x)),
                                      scores.back());
                        }
                        for (size_t m = 0; m < f.mixtures.size(); ++m) {
                            // The reference mixes its own Gaussian scores but uses the loaded
                            // model's scales, so this checks the choice, order and weighting of
                            // the components rather than the log-add table itself.
                            const int expected = reference::MixtureScore(scales, scores, f.mixtures[m]);
                            ASSERT_EQ(text.score(static_cast<unsigned int>(m), Frame(x)), expected) << m;
                            ASSERT_EQ(binary.score(static_cast<unsigned int>(m), Frame(x)), expected) << m;
                        }
                    }
                };
                SCOPED_TRACE(f.text().substr(0, 120));
                if (kind == Kind::kGmir8 && wordBits == 16) {
                    Gmir8 a, b;
                    check(a, b);
                } else if (kind == Kind::kGmir8) {
                    Gmir8Wide a, b;
                    check(a, b);
                } else if (kind == Kind::kGmir16 && wordBits == 16) {
                    Gmir16 a, b;
                    check(a, b);
                } else if (kind == Kind::kGmir16) {
                    Gmir16Wide a, b;
                    check(a, b);
                } else if (wordBits == 16) {
                    Gmis8 a, b;
                    check(a, b);
                } else {
                    Gmis8Wide a, b;
                    check(a, b);
                }
            }
        }
}

TEST(FastFixedDistributionTest, MixtureOperations) {
    Fixture f;
    f.gaussians = {
        {100, {0, 0}, {1, 1}}, {200, {1, 1}, {2, 2}}, {300, {2, 2}, {3, 3}}, {400, {3, 3}, {4, 4}}};
    // Each pair is a Gaussian number and its weight. The three mixtures cover the empty case, a
    // single component, and Gaussian 3 named twice with different weights.
    f.mixtures = {{}, {{2, 50}}, {{3, 10}, {1, 20}, {3, 30}}};
    Gmir8 model;
    ASSERT_EQ(Load(f.text(), model), "<nothing thrown>");
    EXPECT_EQ(model.size(), 3u);
    EXPECT_EQ(model.dimen(), 2u);
    EXPECT_EQ(model.numComponents(), 4u);
    const NArray<short> x = Frame({100, -200});
    // An empty mixture never enters the scoring loop, so the starting LOG_ZERO comes back. With
    // one component, the log-add to LOG_ZERO must return the other term unchanged, which the next
    // check relies on.
    EXPECT_EQ(model.score(0, x), LOG_ZERO);
    EXPECT_EQ(model.score(1, x), model.componentScore(2, x) - 50);
    NArray<int> cache(4);
    for (unsigned int g = 0; g < 4; ++g)
        cache[g] = -1000 * static_cast<int>(g);
    NArray<bool> available(4);
    EXPECT_EQ(model.scoreUsingCache(0, available, cache), LOG_ZERO);
    // Mixture 2 has components, but a new NArray<bool> is all false, so each one is skipped and
    // the result is the same as for an empty mixture.
    EXPECT_EQ(model.scoreUsingCache(2, available, cache), LOG_ZERO);
    available[1] = true;
    // Only Gaussian 1 is available: its cached -1000 less the weight 20 is -1020. Both entries for
    // Gaussian 3 are left out.
    EXPECT_EQ(model.scoreUsingCache(2, available, cache), -1020);
    available[3] = true;
    NFixedPointScales const& s = *model.fixedPointScalesP();
    // Both entries for Gaussian 3 count, each with its own weight: -3000 - 10 = -3010 and -3000 -
    // 30 = -3030. The expected value is nested in the stored order of the pairs, as the scoring
    // loop adds them.
    EXPECT_EQ(model.scoreUsingCache(2, available, cache),
              s.logadd(s.logadd(s.logadd(LOG_ZERO, -3010), -1020), -3030));
    NArray<bool> mask(4);
    model.setComponentMask(2, mask);
    EXPECT_TRUE(mask[3] && mask[1]);
    EXPECT_FALSE(mask[0] || mask[2]);
    // Mixture 0 names no Gaussian, and the marks left by mixture 2 stay. The method only sets
    // entries, so a caller can gather several mixtures in one mask but must clear it before
    // starting afresh.
    model.setComponentMask(0, mask);
    EXPECT_TRUE(mask[3] && mask[1]);
    // The first component is the first in stored order, not the lowest number: mixture 2 lists
    // Gaussian 3 before Gaussian 1. An empty mixture has none and answers with all bits set.
    EXPECT_EQ(model.firstComponentId(2), 3u);
    EXPECT_EQ(model.firstComponentId(1), 2u);
    EXPECT_EQ(model.firstComponentId(0), 0xFFFFFFFFu);
    NArray<float> mean;
    EXPECT_EQ(ThrownText([&] { model.posteriorWeightedMean(1, NArray<float>(2), mean); }),
              "NFastFixedDistribution::posteriorWeightedMean() - not implemented");
    EXPECT_EQ(ThrownText([&] { model.baseGMM(); }),
              "NFastFixedDistribution::baseGMM() - not implemented for fixed-point models");
    EXPECT_EQ(ThrownText([&] { model.getGaussian(1, 0); }),
              "NFastFixedDistribution::getGaussian() - not implemented for fixed-point models");
    EXPECT_EQ(ThrownText([&] { model.setWeight(1, 0, 0.5f); }),
              "NFastFixedDistribution::setWeight() - not implemented for fixed-point models");
}

// Starts from one text that loads and changes a single spot in each row, so the message can be put
// down to that change. Rows with an empty thrown text must still load, and mark what the parser
// tolerates.
TEST(FastFixedDistributionTest, TextBodyFaults) {
    Fixture f;
    f.gaussians = {{100, {0, 0}, {1, 1}}, {200, {1, 1}, {2, 2}}};
    f.mixtures = {{{1, 7}}};
    const std::string good = f.text();
    const std::string file = ModelPath("fixed_model");
    // Changes only the first place where the pattern occurs, in a copy of the good text. If the
    // pattern is absent, find() gives npos and replace() throws, so a row cannot silently test the
    // unchanged text.
    auto replaced = [&](std::string const& from, std::string const& to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string g = "NFastFixedGaussians::read() - ";
    const std::string m = "NFastFixedDistribution::readAsciiMixtures() - ";
    struct Case {
        std::string text, thrown;
        int wordBits;
    };
    // Limits are tested in pairs on either side: means of -128 and 127 load while -129 and 128 do
    // not, vars stop at 255, and a weight in 16-bit words at 65535. Blanks count too: the constant
    // may have them before it but not after, and a vector needs one after its opening bracket.
    const Case cases[] = {
        {good, "", 16},
        {replaced("G=1\n", " \tG=1 # the second\n"), "", 16},
        {replaced("\n100\n", "\n  100\n"), "", 16},
        {replaced("[ 0, 0 ]", "[0, 0 ]"), g + "mean vector parse failed in file " + file + " in gaussian 0",
         16},
        {replaced("[ 0, 0 ]", "[ 0 0]"), g + "mean vector parse failed in file " + file + " in gaussian 0",
         16},
        {replaced("[ 0, 0 ]", " [ 0 ,, 0 ] # zero"), "", 16},
        {replaced("[ 0, 0 ]", "[ 0, 0, 0 ]"),
         g + "mean vector parse failed in file " + file + " in gaussian 0", 16},
        {replaced("G=1\n", "G=2\n"), g + "Cannot find G=1 in expected place in file " + file, 16},
        {replaced("\n100\n", "\n100 \n"), g + "Cannot parse GCONST from gaussian G=0 in file " + file, 16},
        {replaced("\n100\n", "\n100 # constant\n"),
         g + "Cannot parse GCONST from gaussian G=0 in file " + file, 16},
        {replaced("\n100\n", "\n2147483648\n"), g + "Cannot parse GCONST from gaussian G=0 in file " + file,
         16},
        {replaced("[ 0, 0 ]", "[ -128, 127 ]"), "", 16},
        {replaced("[ 0, 0 ]", "[ -129, 0 ]"),
         g + "mean value parse failed or out-of-range in file " + file + " in gaussian 0 par 0", 16},
        {replaced("[ 0, 0 ]", "[ 0, 128 ]"),
         g + "mean value parse failed or out-of-range in file " + file + " in gaussian 0 par 1", 16},
        {replaced("[ 1, 1 ]", "[ 0, 255 ]"), "", 16},
        {replaced("[ 1, 1 ]", "[ 256, 1 ]"),
         g + "invar value parse failed or out-of-range in file " + file + " in gaussian 0 par 0", 16},
        {replaced("[ 1, 1 ]", "[ 1, -1 ]"),
         g + "invar value parse failed or out-of-range in file " + file + " in gaussian 0 par 1", 16},
        {replaced("[ 1, 1 ]", "[ 1 ]"), g + "invar vector parse failed in file " + file + " in gaussian 0",
         16},
        {replaced("M=0", "M=1"), m + "Cannot find M=0 in expected place in file " + file, 16},
        {replaced("NCOMPS=1", "NCOMPS=1 "), m + "Cannot parse NCOMPS from mixture M=0 in file " + file, 16},
        {replaced("NCOMPS=1", "NCOMPS=-1"), m + "Cannot parse NCOMPS from mixture M=0 in file " + file, 16},
        {replaced("NCOMPS=1", "NCOMPS=65536"), m + "Cannot parse NCOMPS from mixture M=0 in file " + file,
         16},
        {replaced("NCOMPS=1", "NCOMPS=2"),
         m + "gaussian index vector parse failed in file " + file + " in mixture M=0", 16},
        {replaced("[ 1 ]\n[ 7 ]", "[ 2 ]\n[ 7 ]"),
         m + "gaussian index parse failed or out-of-range in file " + file + " in mixture M=0 comp 0", 16},
        {replaced("[ 1 ]\n[ 7 ]", "[ 1 ]\n[ 7, 7 ]"),
         m + "weights vector parse failed in file " + file + " in mixture M=0", 16},
        {replaced("[ 1 ]\n[ 7 ]", "[ 1 ]\n[ 65535 ]"), "", 16},
        {replaced("[ 1 ]\n[ 7 ]", "[ 1 ]\n[ 65536 ]"),
         m + "weight value parse failed or out-of-range in file " + file + " in mixture M=0 par 0", 16},
        {replaced("[ 1 ]\n[ 7 ]", "[ 1 ]\n[ -1 ]"),
         m + "weight value parse failed or out-of-range in file " + file + " in mixture M=0 par 0", 16},
        {replaced("[ 1 ]\n[ 7 ]", "[ 1 ]\n[ 7 ] # a comment"), "", 16},
    };
    for (Case const& c : cases) {
        Gmir8 model;
        EXPECT_EQ(Load(c.text, model), c.thrown.empty() ? "<nothing thrown>" : c.thrown) << c.text;
    }
    // The wide weights of 32-bit words.
    Fixture wide = f;
    wide.wordBits = 32;
    // With 32-bit words the weight limit is not the word's own: 1073741823, which is 2^30 - 1,
    // loads, and 2^30 is refused.
    for (uint32_t weight : {1073741823u, 1073741824u}) {
        wide.mixtures = {{{1, weight}}};
        Gmir8Wide model;
        EXPECT_EQ(Load(wide.text(), model), weight < 1073741824u
                                                ? "<nothing thrown>"
                                                : m + "weight value parse failed or out-of-range in file " +
                                                      file + " in mixture M=0 par 0");
    }
}

TEST(FastFixedDistributionTest, BinaryBodyFaults) {
    Fixture f;
    f.gaussians = {{100, {0, 0}, {1, 1}}, {200, {1, 1}, {2, 2}}};
    f.mixtures = {{{1, 7}}, {{0, 3}, {1, 4}}};
    Gmir8 text;
    ASSERT_EQ(Load(f.text(), text), "<nothing thrown>");
    const std::string good = BinaryTwin(text);
    const std::string file = ModelPath("fixed_model");
    NChunkGaussianMixtureModelsHeader header = text.header();
    const std::string table = Text(text.gaussians().block());
    // The block is eight 16-bit words, 16 bytes: 1, 1, 7 for the first mixture and 2, 0, 3, 1, 4
    // for the second. Its first 6 bytes are therefore exactly mixture 0, which the cuts below
    // depend on.
    const std::string block = good.substr(good.size() - 16);
    // Writes the header's block size to match the words given, so that the records are at fault
    // and not the file's length. It uses the shared header by reference, so later changes to
    // m_nMixtures show in the files it builds.
    auto withBlock = [&](std::string const& words) {
        header.m_nMixBlockSize = static_cast<unsigned int>(words.size());
        return BinaryHeader(header) + table + words;
    };
    const std::string d = "NFastFixedDistribution::read() - ";
    struct Case {
        std::string bytes, thrown;
    };
    // Cutting the block to 14 bytes leaves mixture 1 a count of 2 with three of its four words;
    // cutting it to 6 leaves no count at all. Extra bytes are refused whether they make a whole
    // word or half of one. With two Gaussians, number 2 is the first invalid index.
    const Case cases[] = {
        {good, ""},
        {good + "x", d + "extraneous data at end of file " + file},
        {good.substr(0, good.size() - 1),
         d + "not enough weight data in file " + file + " (15 out of 16 bytes)"},
        {good.substr(0, good.size() - 16 - 5),
         "NFastFixedGaussians::read() - not enough gaussian data in file " + file + " (19 out of 24 bytes)"},
        {withBlock(block + std::string("\0\0", 2)),
         d + "mixture weight vector under/overflows block in file " + file},
        {withBlock(block + std::string("\0", 1)),
         d + "mixture weight vector under/overflows block in file " + file},
        {withBlock(block.substr(0, 14)), d + "mixture weight vector overflows block in file " + file},
        {withBlock(block.substr(0, 6)), d + "mixture weight vector overflows block in file " + file},
        {withBlock(std::string("\x01\0\x02\0\x07\0", 6) + block.substr(6)),
         d + "invalid gaussian index in M=0, comp 0, in file " + file},
        {withBlock(block.substr(0, 6) + std::string("\x02\0\0\0\0\0\x02\0\x04\0", 10)),
         d + "invalid gaussian index in M=1, comp 1, in file " + file},
    };
    for (Case const& c : cases) {
        Gmir8 model;
        EXPECT_EQ(Load(c.bytes, model), c.thrown.empty() ? "<nothing thrown>" : c.thrown) << c.bytes.size();
    }
    // No mixtures: any block left over is refused.
    header.m_nMixtures = 0;
    // One model is read into three times, so these checks also cover reading into an object that
    // has been used before, including after a read that threw.
    Gmir8 empty;
    EXPECT_EQ(Load(withBlock(""), empty), "<nothing thrown>");
    EXPECT_EQ(Load(withBlock(block), empty),
              d + "mixture weight vector under/overflows block in file " + file);
    // More mixtures than the block has words never reaches a table of that size.
    header.m_nMixtures = 4000000000u;
    // Each mixture needs at least its count word, so a block of eight words can hold no more than
    // eight mixtures, far fewer than the header claims.
    EXPECT_EQ(Load(withBlock(block), empty), d + "mixture weight vector overflows block in file " + file);
}

TEST(FastFixedDistributionTest, SixteenBitWordsIndexAtMost65536Gaussians) {
    Fixture f = OneDimension(0, 0);
    f.gaussians = {{0, {0}, {0}}};
    f.mixtures = {{{0, 0}}};
    Gmir8 one;
    ASSERT_EQ(Load(f.text(), one), "<nothing thrown>");
    NChunkGaussianMixtureModelsHeader header = one.header();
    const std::string record = Text(one.gaussians().block());
    // A 16-bit word can name Gaussians 0 to 65535, so 65536 is the largest pool it can cover. With
    // one more, the last Gaussian could not be named by any mixture, and the file is refused even
    // though this one does not try.
    for (unsigned int count : {65536u, 65537u}) {
        header.m_nGaussians = count;
        std::string table;
        for (unsigned int g = 0; g < count; ++g)
            table += record;
        // One mixture of one component: count 1, Gaussian 65535, weight 0, low bytes first. It
        // names the last Gaussian of the larger accepted pool, so a correct firstComponentId()
        // shows that the index is read as unsigned.
        const std::string words("\x01\0\xff\xff\0\0", 6);
        header.m_nMixBlockSize = 6;
        Gmir8 model;
        const std::string thrown = Load(BinaryHeader(header) + table + words, model);
        if (count == 65536) {
            EXPECT_EQ(thrown, "<nothing thrown>");
            EXPECT_EQ(model.firstComponentId(0), 65535u);
        } else {
            EXPECT_EQ(
                thrown,
                "NFastFixedDistribution::read() - more gaussians that index range provided by this format");
        }
    }
}

// Reads one text with 8-bit means and 16-bit mixture words into three classes that each differ
// from it in one respect: the size of the means, the size of the words, and the kind of model.
TEST(FastFixedDistributionTest, HeaderMustMatchTheClass) {
    Fixture f;
    f.gaussians = {{100, {0, 0}, {1, 1}}};
    f.mixtures = {{{0, 7}}};
    const std::string text = f.text();
    Gmir16 wider;
    EXPECT_EQ(Load(text, wider),
              "NFastFixedDistribution::read() - internal error, header encoding (8-8-32-16-16-16) "
              "does not match class  encoding (16-32-16).");
    Gmir8Wide words;
    EXPECT_EQ(Load(text, words),
              "NFastFixedDistribution::read() - internal error, header encoding (8-8-32-16-16-16) "
              "does not match class  encoding (8-32-32).");
    // This class has the same mean, constant and word types as the file, so the comparison of
    // sizes passes and only the separate check of the spec can refuse it.
    Gmis8 deviations;
    EXPECT_EQ(Load(text, deviations),
              "NFastFixedDistribution::read() - internal error, header usesd spec (0) does "
              "not match class  encoding (1).");
}
