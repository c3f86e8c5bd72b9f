// The model-file loader: every cookie accepted or refused with its text, the class chosen for
// each encoding, and nothing left behind by a failed read.
#include "models/ndistrloader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "models/nfastdistr.h"
#include "models/nfloatdistr.h"
#include "models/nmodel_test_util.h"

namespace {

// Four Gaussians whose means equal their numbers, and mixtures of one, three and one components.
// Mixture 1 lists 3 0 3, which gives it a repeated Gaussian and a first component that is not its
// lowest.
const std::string kGmix =
    "# GMIXa v1.00\nIDENT=two\nDIM=2\nVARTYPE=INVAR\nNGAUSSIANS=4\n"
    "G=0\n[ 0 0 ]\n[ 1 1 ]\nG=1\n[ 1 1 ]\n[ 1 1 ]\nG=2\n[ 2 2 ]\n[ 1 1 ]\nG=3\n[ 3 3 ]\n[ 1 1 ]\n"
    "WTYPE=PROB\nNMIXTURES=3\nM=0\nNCOMPS=1\n[ 1 ]\n[ 1 ]\nM=1\nNCOMPS=3\n[ 3 0 3 ]\n"
    "[ 0.5 0.25 0.25 ]\nM=2\nNCOMPS=1\n[ 2 ]\n[ 1 ]\n";

// Loads the bytes; the model set (null on failure) and the thrown text.
std::unique_ptr<NDistribution> Loaded(std::string const& bytes, std::string& thrown) {
    // Stays null when the read throws, because the assignment in the lambda is then never reached.
    NDistribution* pModel = nullptr;
    thrown = ReadModelBytes("loaded_model", bytes,
                            [&](NString const& path) { pModel = read_gaussian_models(path); });
    return std::unique_ptr<NDistribution>(pModel);
}

// A fixed-point model with two Gaussians and mixtures of two, one and no components. The widths
// are free, so encodings without a class can be produced too: 8 and 16 give 8-8-32-16-16-16.
Fixture FixedModel(bool gmis, int meanBits, int wordBits) {
    Fixture f;
    f.gmis = gmis;
    f.meanBits = meanBits;
    f.wordBits = wordBits;
    f.gaussians = {{10, {1, 2}, {3, 4}}, {20, {-1, -2}, {5, 6}}};
    f.mixtures = {{{0, 1}, {1, 2}}, {{1, 3}}, {}};
    return f;
}

}  // namespace

TEST(DistributionLoaderTest, CookiesChooseTheKindOrAreRefused) {
    // The same name that Loaded() uses, since the refusals quote the path.
    const std::string f = ModelPath("loaded_model");
    struct Case {
        std::string bytes, thrown;
    };
    // The binary form is made by reading the text model and writing it back, so both accepted GMIX
    // cases describe one model.
    std::string gmixBinary;
    {
        NGaussianMixtureModels model;
        ASSERT_EQ(ReadModelBytes("gmix", kGmix, [&](NString const& path) { model.read(path); }),
                  "<nothing thrown>");
        const std::string path = ModelPath("gmix_binary");
        model.writeBinary(path.c_str());
        gmixBinary = ReadBytes(path);
        std::remove(path.c_str());
    }
    // The near misses pin down the cookie match: 13 bytes without a newline are enough to be
    // recognised, 12 bytes are not, and a known letter with another version, such as GMIRb v2.00,
    // is invalid. Version v1.00 of GMIRa and GMISa gets a refusal of its own instead.
    const Case cases[] = {
        {kGmix, ""},
        {gmixBinary, ""},
        {"# GMIFa v1.00\n", "read_gaussian_models() - GMIF model format in " + f + " not supported"},
        {"# GMIFb v1.00", "read_gaussian_models() - GMIF model format in " + f + " not supported"},
        {"# GMIRa v1.00\n", "read_gaussian_models() - old GMI[RS]a v1.00 format in " + f + " not supported"},
        {"# GMISa v1.00\n", "read_gaussian_models() - old GMI[RS]a v1.00 format in " + f + " not supported"},
        {"# GMIRb v2.00\n", "read_gaussian_models() - invalid acoustic model"},
        {"# GMIXa v1.01\n", "read_gaussian_models() - invalid acoustic model"},
        {"# GMIYa v1.00\n", "read_gaussian_models() - invalid acoustic model"},
        {"# GMIXa v1.0", "read_gaussian_models() - invalid acoustic model"},
        {"", "read_gaussian_models() - invalid acoustic model"},
        {FixedModel(false, 8, 16).text(), ""},
        {FixedModel(true, 8, 32).text(), ""},
    };
    for (Case const& c : cases) {
        std::string thrown;
        std::unique_ptr<NDistribution> model = Loaded(c.bytes, thrown);
        // Only the cookie is printed on a failure, because the rest of the bytes may be binary.
        EXPECT_EQ(thrown, c.thrown.empty() ? "<nothing thrown>" : c.thrown) << c.bytes.substr(0, 13);
        EXPECT_EQ(model != nullptr, c.thrown.empty());
        if (model != nullptr) {
            // The GMIX and the fixed-point models were built with the same three mixtures and two
            // dimensions, so one check serves both kinds.
            EXPECT_EQ(model->size(), 3u);
            EXPECT_EQ(model->dimen(), 2u);
        }
    }
    std::string thrown;
    // The count is of Gaussians in the pool, 4, and not of component entries, which come to 1 + 3
    // + 1 = 5.
    EXPECT_EQ(Loaded(kGmix, thrown)->numComponents(), 4u);
    EXPECT_NE(dynamic_cast<NFloatDistribution*>(Loaded(gmixBinary, thrown).get()), nullptr);
}

TEST(DistributionLoaderTest, EncodingsChooseTheClass) {
    struct Case {
        bool gmis;
        int meanBits, wordBits;
        std::string encoding;
        // Null marks an encoding that has to be refused.
        bool (*isClass)(NDistribution*);
    };
    // The argument is a null pointer that only carries a type. The inner lambda captures nothing,
    // which is what lets it convert to the plain function pointer in Case.
    auto is = [](auto* model) {
        return [](NDistribution* p) { return dynamic_cast<decltype(model)>(p) != nullptr; };
    };
    // The same encoding leads to different classes in the two families: 8-8-32-16-16-16 ends in
    // unsigned char for GMIR and unsigned short for GMIS. The 16-bit means that GMIR accepts are
    // refused for GMIS.
    const Case cases[] = {
        {false, 8, 16, "8-8-32-16-16-16",
         is((NFastFixedDistribution<signed char, int, unsigned short, unsigned char>*)0)},
        {false, 8, 32, "8-8-32-32-32-32",
         is((NFastFixedDistribution<signed char, int, unsigned int, unsigned char>*)0)},
        {false, 16, 16, "16-16-32-16-16-16",
         is((NFastFixedDistribution<short, int, unsigned short, unsigned char>*)0)},
        {false, 16, 32, "16-16-32-32-32-32",
         is((NFastFixedDistribution<short, int, unsigned int, unsigned char>*)0)},
        {true, 8, 16, "8-8-32-16-16-16",
         is((NFastFixedDistribution<signed char, int, unsigned short, unsigned short>*)0)},
        {true, 8, 32, "8-8-32-32-32-32",
         is((NFastFixedDistribution<signed char, int, unsigned int, unsigned short>*)0)},
        {true, 16, 16, "16-16-32-16-16-16", nullptr},
        {true, 16, 32, "16-16-32-32-32-32", nullptr},
        {false, 8, 8, "8-8-32-8-8-8", nullptr},
        {false, 32, 32, "32-32-32-32-32-32", nullptr},
    };
    const std::string f = ModelPath("loaded_model");
    for (Case const& c : cases) {
        std::string thrown;
        std::unique_ptr<NDistribution> model =
            Loaded(FixedModel(c.gmis, c.meanBits, c.wordBits).text(), thrown);
        const std::string family = c.gmis ? "GMIS" : "GMIR";
        if (c.isClass == nullptr) {
            EXPECT_EQ(thrown, "read_gaussian_models() - " + family + " mixture encoding " + c.encoding +
                                  " in " + f + " not supported");
            EXPECT_EQ(model, nullptr);
            continue;
        }
        // Stops the test here on a failed load, because the checks below dereference the model.
        ASSERT_EQ(thrown, "<nothing thrown>") << c.encoding;
        // Instantiations of the template are unrelated types, so the cast tells apart classes that
        // differ in a single argument.
        EXPECT_TRUE(c.isClass(model.get())) << family << " " << c.encoding;
        EXPECT_EQ(model->size(), 3u);
        EXPECT_EQ(model->numComponents(), 2u);
    }
    // A binary twin reaches the same class.
    using Gmir16 = NFastFixedDistribution<short, int, unsigned short, unsigned char>;
    std::string thrown;
    std::unique_ptr<NDistribution> text = Loaded(FixedModel(false, 16, 16).text(), thrown);
    std::unique_ptr<NDistribution> binary = Loaded(BinaryTwin(*dynamic_cast<Gmir16*>(text.get())), thrown);
    ASSERT_NE(dynamic_cast<Gmir16*>(binary.get()), nullptr) << thrown;
    // Shows that the second load really took the binary path and not the text one.
    EXPECT_TRUE(dynamic_cast<Gmir16*>(binary.get())->header().m_bBinary);
}

TEST(DistributionLoaderTest, FailedReadsLeaveNothingAndTheNextSucceeds) {
    std::string broken = kGmix;
    // Gaussians are numbered 0 to 3, so reference 4 is the first one out of range.
    broken.replace(broken.find("[ 3 0 3 ]"), 9, "[ 3 0 4 ]");
    std::string thrown;
    EXPECT_EQ(Loaded(broken, thrown), nullptr);
    // Position 0 makes this a prefix test; what follows in the message is left open.
    EXPECT_EQ(thrown.find("NGaussianMixtureModels::read() - gaussian reference 4 out of range 4"), 0u)
        << thrown;
    std::string fixedBroken = FixedModel(false, 8, 16).text();
    // Declaring four mixtures where three are written makes the reader fail after three good
    // records, when it looks for M=3.
    fixedBroken.replace(fixedBroken.find("NMIXTURES=3"), 11, "NMIXTURES=4");
    EXPECT_EQ(Loaded(fixedBroken, thrown), nullptr);
    EXPECT_EQ(thrown.find("NFastFixedDistribution::readAsciiMixtures() - Cannot find M=3"), 0u) << thrown;
    EXPECT_NE(Loaded(kGmix, thrown), nullptr);
    // A missing file already fails when the loader opens it, before a class is chosen.
    EXPECT_EQ(ThrownText([] { read_gaussian_models(ModelPath("no_such_model").c_str()); }).find("NFile"), 0u);
}

TEST(DistributionLoaderTest, FloatingPointModelsAreEditedButNotScored) {
    std::string thrown;
    std::unique_ptr<NDistribution> model = Loaded(kGmix, thrown);
    ASSERT_NE(model, nullptr) << thrown;
    // The scoring calls are expected to throw the text of fixedPointScalesP(), not one naming
    // themselves.
    const std::string refusal =
        "NFloatDistribution::fixedPointScalesP() - not supported for floating-point models";
    NArray<short> frame(2);
    NArray<bool> available(4);
    NArray<int> scores(4);
    EXPECT_EQ(ThrownText([&] { model->fixedPointScalesP(); }), refusal);
    EXPECT_EQ(ThrownText([&] { model->score(0, frame); }), refusal);
    EXPECT_EQ(ThrownText([&] { model->componentScore(0, frame); }), refusal);
    EXPECT_EQ(ThrownText([&] { model->scoreUsingCache(0, available, scores); }), refusal);
    NArray<bool> mask(4);
    // Mixture 1 lists 3 0 3, so entries 0 and 3 are set and the repeat makes no difference.
    model->setComponentMask(1, mask);
    EXPECT_TRUE(mask[0] && mask[3]);
    EXPECT_FALSE(mask[1] || mask[2]);
    // The first in the order of listing, 3, and not the smallest, 0.
    EXPECT_EQ(model->firstComponentId(1), 3u);
    EXPECT_EQ(model->baseGMM()->gaussians().size(), 4u);
    // Component 0 of mixture 2 is Gaussian 2. The reference leads into the shared pool, so the
    // edit shows up in the base model.
    model->getGaussian(2, 0).mean()[0] = 7.0f;
    EXPECT_EQ(model->baseGMM()->gaussians()[2].mean()[0], 7.0f);
    // The value reads back unchanged, although the file states its weights as probabilities.
    model->setWeight(1, 2, -9.0f);
    EXPECT_EQ(model->baseGMM()->weight(1, 2), -9.0f);
    NArray<float> x(2);
    NArray<float> mean;
    // Mixture 0 has Gaussian 1 as its only component, so the posterior is 1 whatever the frame,
    // and the result is that Gaussian's mean of 1. The edit of Gaussian 2 above does not touch it.
    model->posteriorWeightedMean(0, x, mean);
    EXPECT_FLOAT_EQ(mean[0], 1.0f);
}
