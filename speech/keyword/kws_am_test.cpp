// The acoustic model: both file layouts, the frame conversion, both scorers, and the refusal of
// damaged files.
#include "keyword/kws_am.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "keyword/kws_test_models.h"

namespace {

// Every header field a different value, so that a word read from the wrong place shows.
SKwsAmFile NumberedModel(int32_t type, int32_t cmsType, int32_t dimension) {
    SKwsAmFile m;
    KWS_AmHeader& h = m.header;
    h = {type, 8, 0, 16000, 400, 160, 2, 97, dimension, 1, 0, 1, 1, 1, 1, 2, 3, 0, cmsType, 7, 5, 50};
    // The file carries a CMS block only for this CMS type: dimension + 1 values, so 13 of them for
    // dimension 12.
    if (cmsType == KWS_AM_CMS_WITH_VALUES)
        m.cms.assign(dimension + 1, 3.0f);
    m.pdfs = 2;
    m.mixtures = 1;
    m.values = 13;
    // Each mixture is g followed by 13 (mean, weight) pairs, 27 numbers; two pdfs of one mixture
    // give 54, that is 108 bytes in type 1 and 216 in type 3.
    m.parameters.assign(m.pdfs * m.mixtures * (2 * m.values + 1), 0.0f);
    return m;
}

// One pdf of one value: constant g, mean m, weight w.
SKwsAmFile OneValue(int32_t type, int32_t shift, std::vector<float> mixtures) {
    // Each mixture is three numbers in the order g, m, w, so the mixture count is the list's
    // length divided by 3. An empty list gives no mixtures; RandomModel starts from that and sets
    // its own sizes.
    SKwsAmFile m;
    m.header.type = type;
    m.header.shift = shift;
    m.header.frameShift = 160;
    m.pdfs = 1;
    m.mixtures = static_cast<int32_t>(mixtures.size() / 3);
    m.values = 1;
    m.parameters = std::move(mixtures);
    return m;
}

class KwsAm : public testing::Test {
protected:
    // The model is one per process, so a test that left it open would make the next test's open
    // fail with KWS_ALREADY_OPEN. This also runs after an ASSERT has cut a test short.
    void TearDown() override { KWS_AM_Close(); }
    uint32_t Open(const std::vector<uint8_t>& bytes) {
        // Kept in a named variable because the parameters point into the string, which has to live
        // until the open returns.
        const std::string path = m_dir.Write("am.bin", bytes);
        const KWS_ModelParam param = KWS_TestParam(path);
        return KWS_AM_Open(&param);
    }
    // Sets the frame, then scores one pdf against it. The frame stays set afterwards, so a test
    // may go on with KWS_AM_GetAcousticScore for other pdfs without setting it again.
    uint32_t Score(const std::vector<int32_t>& frame, uint32_t pdf = 0) {
        // The model is handed a bare pointer to a frame of 39 values, so shorter frames are padded
        // with zeros. A frame longer than 39 would be copied past the end of this vector.
        std::vector<int32_t> values(39, 0);
        std::copy(frame.begin(), frame.end(), values.begin());
        EXPECT_EQ(KWS_AM_SetCurrentFrameFeature(values.data()), 0u);
        return KWS_AM_GetAcousticScore(pdf);
    }
    CKwsTempDir m_dir;
};

// Checks the byte position of the pdfs as well as the fields, since a header read with the wrong
// length would shift everything behind it.
TEST_F(KwsAm, HeadersOfBothTypesReadIntoTheirFields) {
    struct Case {
        int32_t type;
        int32_t cms;
        int32_t dimension;
        size_t pdfsAt;
    };
    // Type 3 has two header words fewer than type 1, hence 92 bytes against 100. Type 1 stores CMS
    // values in 2 bytes each: 13 take 26 and need 2 more to reach a multiple of 4, while 14 take
    // 28 and need none. Type 3 takes 13 * 4 = 52.
    const Case cases[] = {
        {1, 0, 12, 100}, {3, 0, 12, 92}, {1, 3, 12, 100 + 26 + 2}, {1, 3, 13, 100 + 28}, {3, 3, 12, 92 + 52},
    };
    for (const Case& c : cases) {
        const SKwsAmFile model = NumberedModel(c.type, c.cms, c.dimension);
        const std::vector<uint8_t> bytes = KWS_AmFileBytes(model);
        const size_t valueBytes = c.type == 1 ? 2 : 4;
        EXPECT_EQ(bytes.size(), c.pdfsAt + 2 * 27 * valueBytes) << c.type << " " << c.cms;
        ASSERT_EQ(Open(bytes), 0u) << c.type << " " << c.cms;
        EXPECT_EQ(KWS_AM_GetAcousticType(), c.type);
        EXPECT_EQ(KWS_AM_GetSamplingRate(), 16000);
        EXPECT_EQ(KWS_AM_GetFrameWindowSize(), 400);
        EXPECT_EQ(KWS_AM_GetFrameShiftSize(), 160);
        EXPECT_EQ(KWS_AM_GetWindowType(), 2);
        EXPECT_EQ(KWS_AM_GetPreEmphasisConst(), 97);
        EXPECT_EQ(KWS_AM_GetCepstrumDimension(), c.dimension);
        EXPECT_EQ(KWS_AM_IsCepstrumUsed(), 1);
        EXPECT_EQ(KWS_AM_IsEnergyUsed(), 0);
        EXPECT_EQ(KWS_AM_GetDeltaDistance(), 2);
        EXPECT_EQ(KWS_AM_GetAccelDistance(), 3);
        EXPECT_EQ(KWS_AM_GetCmsType(), c.cms);
        EXPECT_EQ(KWS_AM_GetCmsDelayFrameN(), 7);
        EXPECT_EQ(KWS_AM_GetEngNormType(), 5);
        EXPECT_EQ(KWS_AM_GetEngNormFrameN(), 50);
        EXPECT_EQ(KWS_AM_GetPdfN(), 2u);
        KWS_AM_Close();
    }
    // The last pass closed the model, so a getter has nothing to report: it gives 0 and the error
    // code carries the not-open bit.
    EXPECT_EQ(KWS_AM_GetFrameShiftSize(), 0);
    EXPECT_EQ(KWS_AM_GetErrorCode() & KWS_NOT_OPEN, KWS_NOT_OPEN);
}

// Each case starts from the same good type 1 model and spoils one thing, mostly by a single step
// past a limit: 10,001 pdfs against 10,000, 101 mixtures against 100, 40 values against 39.
TEST_F(KwsAm, DamagedFilesAreRefusedWithTheirStatusBits) {
    using Edit = std::function<void(SKwsAmFile*)>;
    struct Case {
        const char* name;
        Edit edit;
        size_t cut;  // bytes taken off the end
    };
    const Case cases[] = {
        {"type 0", [](SKwsAmFile* m) { m->header.type = 0; }, 0},
        {"type 2", [](SKwsAmFile* m) { m->header.type = 2; }, 0},
        {"type 4", [](SKwsAmFile* m) { m->header.type = 4; }, 0},
        {"one pdf value short", [](SKwsAmFile*) {}, 2},
        {"header only", [](SKwsAmFile* m) { m->parameters.clear(); }, 30},
        {"10,001 pdfs", [](SKwsAmFile* m) { m->pdfs = 10001; }, 0},
        {"no mixtures", [](SKwsAmFile* m) { m->mixtures = 0; }, 0},
        {"101 mixtures", [](SKwsAmFile* m) { m->mixtures = 101; }, 0},
        {"no values", [](SKwsAmFile* m) { m->values = 0; }, 0},
        {"more values than a frame", [](SKwsAmFile* m) { m->values = 40; }, 0},
        {"negative mixtures", [](SKwsAmFile* m) { m->mixtures = -1; }, 0},
        {"shift beyond 16", [](SKwsAmFile* m) { m->header.shift = 17; }, 0},
        {"energy value outside the frame",
         [](SKwsAmFile* m) {
             // The energy follows the cepstrum, so with dimension 13 it would be value 13, while
             // the model's 13 values end at index 12.
             m->header.energyUsed = 1;
             m->header.cepstrumDimension = 13;
         },
         0},
        {"huge CMS dimension",
         [](SKwsAmFile* m) {
             // The dimension is far over the limit of 100. The 5,001 values it calls for are
             // supplied, so the refusal has to come from the limit and not from a file that is too
             // short.
             m->header.cmsType = 3;
             m->header.cepstrumDimension = 5000;
             m->cms.assign(5001, 0.0f);
         },
         0},
    };
    for (const Case& c : cases) {
        SKwsAmFile model = NumberedModel(1, 0, 12);
        c.edit(&model);
        std::vector<uint8_t> bytes = KWS_AmFileBytes(model);
        // Cut from the finished bytes, so the header still announces the full size. The good file
        // has 208 bytes; without parameters it has 100, and taking off 30 more ends it inside the
        // header.
        bytes.resize(bytes.size() - c.cut);
        EXPECT_EQ(Open(bytes), KWS_BAD_CONTENT) << c.name;
        // Read before the scoring call below, because scoring without a usable model may add bits
        // of its own to the error code.
        EXPECT_EQ(KWS_AM_GetErrorCode(), KWS_BAD_CONTENT) << c.name;
        EXPECT_EQ(KWS_AM_GetStatus(), 0) << c.name;
        EXPECT_EQ(KWS_AM_GetAcousticScore(0), 0u) << c.name;
        // A failed open is remembered until the close; without this the next case would not get a
        // fresh open.
        KWS_AM_Close();
    }
}

// 10,000 pdfs is exactly KWS_AM_MAX_PDFS, the counterpart of the refused 10,001.
TEST_F(KwsAm, TheLargestModelIsTakenWhole) {
    SKwsAmFile model = OneValue(3, 0, {1.0f, 0.0f, 0.0f});
    model.pdfs = 10000;
    // Pdf i gets the constant i + 1 and weight 0, so its distance is i + 1 whatever the frame
    // holds. The last one, 9,999, must give 10,000, which shows that the end of the parameters was
    // read from the right place.
    for (uint32_t i = 1; i < model.pdfs; ++i)
        model.parameters.insert(model.parameters.end(), {static_cast<float>(i + 1), 0.0f, 0.0f});
    ASSERT_EQ(Open(KWS_AmFileBytes(model)), 0u);
    EXPECT_EQ(Score({0}, 9999), 10000u);
}

TEST_F(KwsAm, OpenRefusesMissingFilesFunctionsAndParameters) {
    const std::string missing = m_dir.File("none.bin");  // the parameters point into it
    KWS_ModelParam param = KWS_TestParam(missing);
    EXPECT_EQ(KWS_AM_Open(&param), KWS_FILE_OPEN_FAILED);
    KWS_AM_Close();
    const std::string path = m_dir.Write("am.bin", KWS_AmFileBytes(NumberedModel(3, 0, 12)));
    param = KWS_TestParam(path);
    // The file is a good one here, so only the missing function can be the reason for the refusal.
    param.functions.allocateZeroed = nullptr;
    EXPECT_EQ(KWS_AM_Open(&param), KWS_MISSING_FUNCTION);
    KWS_AM_Close();
    EXPECT_EQ(KWS_AM_Open(nullptr), KWS_BAD_ARGUMENT);
    KWS_AM_Close();
    param.functions = KWS_TestFunctions();
    ASSERT_EQ(KWS_AM_Open(&param), 0u);
    // The second open is refused while the first model stays open; TearDown closes it.
    EXPECT_EQ(KWS_AM_Open(&param), KWS_ALREADY_OPEN);
}

TEST_F(KwsAm, FixedPointFramesAreShiftedAndClamped) {
    // 255 (65,535 >> 8) against mean 0 with weight 32,767: ((255^2 >> 8) * 32767 >> 8) >> 8 = 126;
    // 254 or 256 would give 125 or 127.
    ASSERT_EQ(Open(KWS_AmFileBytes(OneValue(1, 8, {0, 0, 32767}))), 0u);
    EXPECT_EQ(Score({65535}), 126u);
    KWS_AM_Close();
    // 13,107,000 >> 8 is 51,199, clamped to 32,767: ((32767^2 >> 8) >> 8) >> 8 = 63.
    ASSERT_EQ(Open(KWS_AmFileBytes(OneValue(1, 8, {0, 0, 1}))), 0u);
    EXPECT_EQ(Score({13107000}), 63u);
    // -13,107,000 >> 8 is -51,200, clamped to -32,768. Its square is 2^30, and three shifts by 8
    // leave 2^6 = 64, one more than the positive limit gives.
    EXPECT_EQ(Score({-13107000}), 64u);  // -32,768
}

// With the energy in use, the value right behind the cepstrum, index 12 for dimension 12, is set
// to 0 before scoring. The same frame therefore gives 0 with the flag and 100^2 = 10,000 without
// it.
TEST_F(KwsAm, FixedPointEnergyValueIsCleared) {
    for (int32_t energy : {0, 1}) {
        SKwsAmFile model = NumberedModel(1, 0, 12);
        model.header.shift = 0;
        model.header.energyUsed = energy;
        model.pdfs = 1;
        model.parameters.assign(27, 0.0f);
        // Past g at index 0 and 12 pairs, the mean of value 12 is at 25 and its weight at 26, the
        // last of the 27 numbers.
        model.parameters[1 + 2 * 12 + 1] = 1.0f;  // weight of value 12
        ASSERT_EQ(Open(KWS_AmFileBytes(model)), 0u);
        std::vector<int32_t> frame(13, 0);
        // With shift 0 the frame conversion shifts right by 16, so this becomes exactly 100.
        frame[12] = 100 << 16;
        EXPECT_EQ(Score(frame), energy != 0 ? 0u : 10000u) << energy;
        KWS_AM_Close();
    }
}

// Fixed point takes the plain minimum, without the float scorer's soft combination. The closest
// mixture stands last, so a scorer that stopped early would give 13.
TEST_F(KwsAm, FixedPointKeepsTheClosestMixture) {
    ASSERT_EQ(Open(KWS_AmFileBytes(OneValue(1, 0, {9, 0, 1, 30, 10, 2, 4, 3, 1}))), 0u);
    // x = 2: 9 + 4 = 13, 30 + 2 * 64 = 158, 4 + 1 = 5.
    EXPECT_EQ(Score({2 << 16}), 5u);
}

TEST_F(KwsAm, FloatMixturesCombineIntoASoftMinimum) {
    struct Case {
        std::vector<float> mixtures;
        int32_t x;
        uint32_t distance;
    };
    // The result is rounded by adding 0.5 and cutting off the fraction: 9.86 becomes 10.36 and
    // gives 10, while two equal mixtures give 10 - e^0 = 9, then 9.5, then 9.
    const Case cases[] = {
        {{10, 0, 0, 12, 0, 0}, 0, 10},   // 10 - e^-2 = 9.86
        {{10, 0, 0, 10, 0, 0}, 0, 9},    // 10 - 1
        {{12, 0, 0, 10, 0, 0}, 0, 10},   // the order does not matter
        {{0, 2, 1.5f}, 65536, 2},        // 1.5 * (1 - 2)^2 = 1.5, rounded up
        {{-5, 0, 0}, 0, 0},              // below zero gives 0
        {{3e9f, 0, 0}, 0, 3000000000u},  // far beyond int32 still unsigned
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Open(KWS_AmFileBytes(OneValue(3, 0, c.mixtures))), 0u);
        EXPECT_EQ(Score({c.x}), c.distance) << c.mixtures[0];
        KWS_AM_Close();
    }
}

// The distance of a frame to a pdf as the arithmetic of the file's layout gives it: mixture after
// mixture, each summed in the order of its pairs; fixed point wraps in 32 bits.
uint32_t Reference(const SKwsAmFile& m, uint32_t pdf, const std::vector<int32_t>& frame) {
    const size_t size = static_cast<size_t>(2 * m.values + 1);
    // Parameters lie pdf after pdf, and within a pdf mixture after mixture, so p only has to
    // advance by one mixture size in the loops below.
    const float* p = m.parameters.data() + pdf * m.mixtures * size;
    if (m.header.type == KWS_AM_FIXED_POINT) {
        const int32_t s = m.header.shift;
        // A ceiling as well as a start value: a pdf whose mixtures all lie above it scores 1000000
        // >> s, which is 15,625 for shift 6.
        int32_t best = 1000000;
        for (int32_t k = 0; k < m.mixtures; ++k, p += size) {
            uint32_t acc = static_cast<uint32_t>(static_cast<int32_t>(p[0]));
            for (int32_t j = 0; j < m.values; ++j) {
                int32_t x = frame[j] >> (16 - s);
                x = x < -32768 ? -32768 : x > 32767 ? 32767 : x;
                // Unsigned arithmetic makes the wrap well defined, where signed overflow would not
                // be. For x = 32,767 and mean -32,768, d is 65,535 and d * d is 4,294,836,225;
                // read as int32 that is -131,071, and >> 6 makes it -2,048.
                const uint32_t d = static_cast<uint32_t>(x - static_cast<int32_t>(p[1 + 2 * j]));
                const int32_t t = static_cast<int32_t>(d * d) >> s;
                const uint32_t w = static_cast<uint32_t>(static_cast<int32_t>(p[2 + 2 * j]));
                // The product wraps in 32 bits too and is shifted as a signed number, so a single
                // term can lower the sum. The minimum below is therefore taken on signed values.
                acc += static_cast<uint32_t>(static_cast<int32_t>(w * static_cast<uint32_t>(t)) >> s);
            }
            best = std::min(best, static_cast<int32_t>(acc));
        }
        return static_cast<uint32_t>(best >> s);
    }
    float best = 1e10f;
    for (int32_t k = 0; k < m.mixtures; ++k, p += size) {
        float acc = p[0];
        for (int32_t j = 0; j < m.values; ++j) {
            // The factor is 2^-16, so 65,536 converts to exactly 1.
            const float d = static_cast<float>(frame[j]) * 1.5258789e-05f - p[1 + 2 * j];
            // Float sums depend on their order and results are compared for equality, so the pairs
            // are added one by one as they lie in the file.
            acc += p[2 + 2 * j] * d * d;
        }
        // The lower of the two distances is kept and reduced by e^-difference. While best is still
        // 1e10 there is nothing to combine with, so the first real mixture is taken as it is; a
        // later one of 1e10 meets neither branch and changes nothing.
        if (acc <= best)
            best = best >= 1e10f ? acc : acc - std::exp(acc - best);
        else if (acc < 1e10f)
            best = best - std::exp(best - acc);
    }
    const float r = best + 0.5f;
    // The sign is tested first because converting a negative float below -1 to an unsigned type is
    // undefined.
    return r > 0.0f ? static_cast<uint32_t>(r) : 0u;
}

// Random pdfs. Fixed-point means over the whole int16 range make the products wrap; a float
// mixture of 1e10 never wins. With `close`, the float mixtures of a pdf differ only in constants
// up to 25 apart near 0, so the soft minimum's e^-difference matters, or is lost, or falls where
// it is skipped.
SKwsAmFile RandomModel(int32_t type, uint32_t pdfs, int32_t mixtures, int32_t values, bool close,
                       std::mt19937* random) {
    SKwsAmFile m = OneValue(type, 6, {});
    m.pdfs = pdfs;
    m.mixtures = mixtures;
    m.values = values;
    const bool fixed = type == KWS_AM_FIXED_POINT;
    std::uniform_real_distribution<float> mean(fixed ? -32768.0f : -3.0f, fixed ? 32767.0f : 3.0f);
    std::uniform_real_distribution<float> weight(0.0f, fixed ? 300.0f : close ? 0.001f : 2.0f);
    std::uniform_real_distribution<float> constant(close ? -2.0f : 0.0f, fixed   ? 3000.0f
                                                                         : close ? 2.0f
                                                                                 : 40.0f);
    // Differences from 0 to 25 cover the whole effect of the soft minimum: e^-1 is 0.37 and shifts
    // the result, while e^-25 is about 1e-11 and vanishes in a float near 1.
    std::uniform_real_distribution<float> apart(0.0f, 25.0f);
    for (uint32_t i = 0; i < m.pdfs; ++i) {
        // One set of pairs per pdf, shared by its mixtures when `close` is set, so that their
        // distances differ only by their constants. The numbers are drawn in the other mode as
        // well, where they go unused.
        std::vector<float> pairs;
        for (int32_t j = 0; j < m.values; ++j) {
            pairs.push_back(fixed ? std::nearbyint(mean(*random)) : mean(*random));
            pairs.push_back(fixed ? std::nearbyint(weight(*random)) : weight(*random));
        }
        const float base = constant(*random);
        for (int32_t k = 0; k < m.mixtures; ++k) {
            // The first mixture has an ordinary constant in both modes. A pdf with nothing but
            // 1e10 would end in a distance that does not fit into uint32_t.
            if (close)
                m.parameters.push_back(k == 2 ? 1e10f : base + (k == 0 ? 0.0f : apart(*random)));
            else
                m.parameters.push_back(!fixed && k % 4 == 3 ? 1e10f : std::nearbyint(constant(*random)));
            for (int32_t j = 0; j < m.values; ++j) {
                m.parameters.push_back(close   ? pairs[2 * j]
                                       : fixed ? std::nearbyint(mean(*random))
                                               : mean(*random));
                m.parameters.push_back(close   ? pairs[2 * j + 1]
                                       : fixed ? std::nearbyint(weight(*random))
                                               : weight(*random));
            }
        }
    }
    return m;
}

// Frame 0 holds the extreme: -32768 * 1024 is shifted right by 10 for shift 6 and lands exactly on
// -32,768, the lowest fixed-point value. The other frames stay within -4 to 4 as floats, or -256
// to 256 in fixed point.
std::vector<int32_t> RandomFrame(int32_t n, std::mt19937* random) {
    std::uniform_int_distribution<int32_t> value(-4 * 65536, 4 * 65536);
    std::vector<int32_t> frame(39);
    for (int32_t& v : frame)
        v = n == 0 ? -32768 * 1024 : value(*random);
    return frame;
}

TEST_F(KwsAm, ManyMixturesOfManyValuesScoreMixtureByMixture) {
    struct Case {
        int32_t type;
        int32_t mixtures;
        int32_t values;
    };
    // Mixture counts lie below, at and above 4 for both types, and value counts run from the full
    // 39 down to 1 or 2, so that whole groups and leftovers are both scored.
    const Case cases[] = {{3, 1, 39}, {3, 3, 13}, {3, 4, 39}, {3, 5, 39}, {3, 9, 2},
                          {1, 1, 39}, {1, 4, 39}, {1, 6, 13}, {1, 9, 1}};
    // A fixed seed, so that a failing case comes back on the next run.
    std::mt19937 random(11);
    for (const Case& c : cases) {
        const SKwsAmFile m = RandomModel(c.type, 3, c.mixtures, c.values, false, &random);
        ASSERT_EQ(Open(KWS_AmFileBytes(m)), 0u) << c.type << " " << c.mixtures;
        for (int32_t n = 0; n < 20; ++n) {
            const std::vector<int32_t> frame = RandomFrame(n, &random);
            for (uint32_t pdf = 0; pdf < m.pdfs; ++pdf)
                EXPECT_EQ(Score(frame, pdf), Reference(m, pdf, frame))
                    << "type " << c.type << ", " << c.mixtures << " mixtures, " << c.values << " values";
        }
        KWS_AM_Close();
    }
}

// Pdfs scored in runs, several side by side, give each pdf's own distance, wherever the run
// starts and however short its end.
TEST_F(KwsAm, RunsOfPdfsScoreAsEachPdfAlone) {
    struct Case {
        int32_t type;
        int32_t mixtures;
        int32_t values;
        bool close;
    };
    const Case cases[] = {{3, 4, 39, false}, {3, 4, 39, true},  {3, 1, 39, false}, {3, 6, 13, true},
                          {3, 9, 2, false},  {1, 4, 39, false}, {1, 3, 39, false}, {1, 9, 1, false}};
    std::mt19937 random(12);
    // 11 pdfs: two full groups of four and three left over.
    constexpr uint32_t PDFS = 2 * KWS_AM_PDFS_TOGETHER + 3;
    for (const Case& c : cases) {
        const SKwsAmFile m = RandomModel(c.type, PDFS, c.mixtures, c.values, c.close, &random);
        ASSERT_EQ(Open(KWS_AmFileBytes(m)), 0u) << c.type << " " << c.mixtures;
        for (int32_t n = 0; n < 30; ++n) {
            const std::vector<int32_t> frame = RandomFrame(n, &random);
            // Sets the frame that the scoring calls below go on using.
            ASSERT_EQ(Score(frame), Reference(m, 0, frame));
            for (uint32_t pdf = 1; pdf < PDFS; ++pdf)
                EXPECT_EQ(KWS_AM_GetAcousticScore(pdf), Reference(m, pdf, frame)) << "alone, pdf " << pdf;
            // The runs are 11, 10 and 5 pdfs long and leave 3, 2 and 1 over after groups of four.
            // Starting at 1 and 6 also puts the groups out of step with multiples of four.
            for (uint32_t first : {0u, 1u, KWS_AM_PDFS_TOGETHER + 2}) {
                // Filled with 7 so that an entry the call did not write is likely to show.
                std::vector<uint32_t> scores(PDFS - first, 7);
                ASSERT_EQ(KWS_AM_GetAcousticScores(first, PDFS - first, scores.data()), 0u);
                for (uint32_t i = 0; i < scores.size(); ++i)
                    EXPECT_EQ(scores[i], Reference(m, first + i, frame))
                        << "type " << c.type << ", " << c.mixtures << " mixtures, close " << c.close
                        << ", pdf " << first + i;
            }
        }
        // A run reaching past the last pdf is refused whole.
        std::vector<uint32_t> scores(2, 7);
        EXPECT_EQ(KWS_AM_GetAcousticScores(PDFS - 1, 2, scores.data()), KWS_BAD_ARGUMENT);
        // Pdf 10 exists, yet its entry is zeroed together with the one past the end.
        EXPECT_EQ(scores, std::vector<uint32_t>(2, 0));
        KWS_AM_Close();
    }
}

// The pdf's distance is 7 for any frame, so a 0 can only mean that no frame was set.
TEST_F(KwsAm, ScoringWithoutAFrameGivesZero) {
    ASSERT_EQ(Open(KWS_AmFileBytes(OneValue(3, 0, {7, 0, 0}))), 0u);
    EXPECT_EQ(KWS_AM_GetAcousticScore(0), 0u);
    EXPECT_EQ(KWS_AM_GetErrorCode() & KWS_NOT_OPEN, KWS_NOT_OPEN);
    // Closing also clears the not-open bit, so the second half starts clean.
    KWS_AM_Close();
    ASSERT_EQ(Open(KWS_AmFileBytes(OneValue(3, 0, {7, 0, 0}))), 0u);
    EXPECT_EQ(Score({0}), 7u);
    EXPECT_EQ(KWS_AM_GetStatus(), 2);
    EXPECT_EQ(KWS_AM_SetCurrentFrameFeature(nullptr), KWS_BAD_ARGUMENT);
    EXPECT_EQ(KWS_AM_IsFeatureReady(3), 1);
    EXPECT_EQ(KWS_AM_IsSkipFrame(3), 0);
    // A reset forgets the frame but keeps the model open, so scoring gives 0 again until a new
    // frame is set.
    EXPECT_EQ(KWS_AM_Reset(), 0u);
    EXPECT_EQ(KWS_AM_GetAcousticScore(0), 0u);
    EXPECT_EQ(KWS_AM_GetErrorCode() & KWS_NOT_OPEN, KWS_NOT_OPEN);
}

}  // namespace
