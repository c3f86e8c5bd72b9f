// The floating-point model set: its text and binary files, their faults, and its scores.
#include "models/ngmix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

const std::string kHead = "# GMIXa v1.00\nIDENT=two\nDIM=2\nVARTYPE=INVAR\nNGAUSSIANS=2\n";
const std::string kGaussians = "G=0\n[ 0 0 ]\n[ 1 1 ]\nG=1\n[ 1.5, -2 ]\n[ 0.5, 4 ]\n";
const std::string kMixtures =
    "WTYPE=LOG\nNMIXTURES=2\nM=0\nNCOMPS=1\n[ 1 ]\n[ 0 ]\n"
    "M=1\nNCOMPS=2\n[ 0 1 ]\n[ -0.6931472 -0.6931472 ]\n";
const std::string kModel = kHead + kGaussians + kMixtures;

std::string Path() {
    return ScratchPath("gmix_model");
}

// Reads the bytes as a model file; the thrown text, or "<nothing thrown>".
std::string ReadModel(std::string const& bytes, NGaussianMixtureModels& model) {
    // One path serves the whole file of tests, so the helpers remove the scratch file after use
    // and the next case starts afresh.
    WriteBytes(Path(), bytes);
    const std::string text = ThrownText([&] { model.read(Path().c_str()); });
    std::remove(Path().c_str());
    return text;
}

// The two form arguments matter for text alone, since the binary file has a single form. They are
// plain integers so that case tables can hold them, and are cast to the enumerations here.
std::string Written(NGaussianMixtureModels const& model, int varType, int weightType, bool binary) {
    if (binary)
        model.writeBinary(Path().c_str());
    else
        model.write(Path().c_str(), static_cast<NVarType>(varType), static_cast<NWeightType>(weightType));
    const std::string bytes = ReadBytes(Path());
    std::remove(Path().c_str());
    return bytes;
}

NArray<float> Frame(float a, float b) {
    NArray<float> x(2);
    x[0] = a;
    x[1] = b;
    return x;
}

void ExpectSameModel(NGaussianMixtureModels const& a, NGaussianMixtureModels const& b, float tolerance) {
    // The sizes are asserted first because the loops below index both models by the sizes of the
    // first. A failed assertion leaves this helper but not the test that called it.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.gaussians().size(), b.gaussians().size());
    EXPECT_EQ(Text(a.id()), Text(b.id()));
    EXPECT_EQ(a.dimen(), b.dimen());
    for (unsigned int g = 0; g < a.gaussians().size(); ++g)
        for (unsigned int d = 0; d < a.dimen(); ++d) {
            EXPECT_NEAR(a.gaussians()[g].mean()[d], b.gaussians()[g].mean()[d], tolerance);
            EXPECT_NEAR(a.gaussians()[g].invVar()[d], b.gaussians()[g].invVar()[d], tolerance);
        }
    for (unsigned int m = 0; m < a.size(); ++m) {
        ASSERT_EQ(a[m].m_anGaussian.size(), b[m].m_anGaussian.size());
        for (unsigned int c = 0; c < a[m].m_anGaussian.size(); ++c) {
            EXPECT_EQ(a[m].m_anGaussian[c], b[m].m_anGaussian[c]);
            EXPECT_NEAR(a.weight(m, c), b.weight(m, c), tolerance);
        }
    }
}

}  // namespace

TEST(GaussianMixtureModelsTest, TextModelReadsAndScores) {
    NGaussianMixtureModels model;
    ASSERT_EQ(ReadModel(kModel, model), "<nothing thrown>");
    EXPECT_EQ(model.size(), 2u);
    EXPECT_EQ(model.gaussians().size(), 2u);
    EXPECT_EQ(Text(model.id()), "two");
    // Two dimensions with inverse variance 1 have no logarithm to subtract, so the offset is 2 x
    // 1.8378771 = 3.6757541. At the mean the distance is the offset alone, and the score is minus
    // half of it.
    EXPECT_FLOAT_EQ(model.gaussians()[0].offset(), 3.6757541f);
    EXPECT_FLOAT_EQ(model.gaussians()[0].score(Frame(0, 0)), -1.8378770f);
    // With one component of log weight 0 the mixture score must reduce to the score of that
    // Gaussian, here pool number 1 although its component number is 0.
    EXPECT_FLOAT_EQ(model.score(0, Frame(1.5f, -2.0f)), model.gaussians()[1].score(Frame(1.5f, -2.0f)));
    const NArray<float> x = Frame(0.5f, -1.0f);
    const double a = model.gaussians()[0].score(x), b = model.gaussians()[1].score(x);
    // Compares with the same sum worked out directly from the two Gaussian scores and the weights
    // of one half.
    EXPECT_NEAR(model.score(1, x), std::log(0.5 * std::exp(a) + 0.5 * std::exp(b)), 1e-5);
    NArray<float> posteriors;
    model.posteriors(1, x, posteriors);
    ASSERT_EQ(posteriors.size(), 2u);
    EXPECT_NEAR(std::exp(posteriors[0]) + std::exp(posteriors[1]), 1.0, 1e-6);
    NArray<float> mean;
    model.posteriorWeightedMean(1, x, mean);
    // Gaussian 0 has a zero mean, so it contributes nothing and the result is the mean of Gaussian
    // 1 scaled by its posterior.
    EXPECT_NEAR(mean[0], std::exp(posteriors[1]) * 1.5, 1e-5);
    EXPECT_NEAR(mean[1], std::exp(posteriors[1]) * -2.0, 1e-5);
    // No element is set before the first call, which expects a new array to hold false throughout
    // and so finds no usable component.
    NArray<bool> available(2);
    NArray<int> scores(2);
    scores[0] = -3;
    scores[1] = -1;
    EXPECT_FLOAT_EQ(model.scoreUsingCache(1, available, scores), -3.4028235e+38f);
    available[1] = true;
    // Only Gaussian 1 counts now: -1 + ln 0.5. The -3 stored for Gaussian 0 must not enter the
    // sum.
    EXPECT_NEAR(model.scoreUsingCache(1, available, scores), -1.0 - std::log(2.0), 1e-5);
    // Three values for a model of dimension 2 must be refused by checkFrame.
    EXPECT_NE(ThrownText([&] { model.score(0, NArray<float>(3)); }), "<nothing thrown>");
}

TEST(GaussianMixtureModelsTest, FilesRoundTripInEveryForm) {
    NGaussianMixtureModels model;
    ASSERT_EQ(ReadModel(kModel, model), "<nothing thrown>");
    struct Case {
        int varType, weightType;
        bool binary;
        float tolerance;
    };
    // The text forms pass through decimal digits and, for two of them, an inversion or square
    // root, so they get a tolerance. The binary form stores bit patterns and has to agree exactly.
    const Case cases[] = {{VT_INVAR, WT_LOG, false, 1e-6f},
                          {VT_VAR, WT_PROB, false, 1e-5f},
                          {VT_SD, WT_LOG, false, 1e-5f},
                          {0, 0, true, 0.0f}};
    for (Case const& c : cases) {
        const std::string bytes = Written(model, c.varType, c.weightType, c.binary);
        NGaussianMixtureModels back;
        ASSERT_EQ(ReadModel(bytes, back), "<nothing thrown>") << bytes;
        // Compared with the model first read, whichever form was written: an inverse variance of 4
        // is stored as a variance of 0.25 or a standard deviation of 0.5 and must come back as 4.
        ExpectSameModel(model, back, c.tolerance);
        if (c.binary) {
            // Writing the reread model must reproduce the same bytes, which also covers the counts
            // and the identity.
            EXPECT_EQ(Written(back, 0, 0, true), bytes);
        }
    }
    // The first three lines take 14 + 10 + 6 = 30 characters, and the remaining 10 reach into the
    // VARTYPE value as far as IN.
    EXPECT_EQ(Written(model, VT_INVAR, WT_LOG, false).substr(0, 40),
              "# GMIXa v1.00\nIDENT=two\nDIM=2\nVARTYPE=IN");
}

TEST(GaussianMixtureModelsTest, VarianceAndWeightForms) {
    struct Case {
        std::string varType, variances, weightType, weights, thrown;
        float invVar, weight;
    };
    // A standard deviation of 2 and a variance of 4 both become an inverse variance of 0.25.
    // Weights of 0.5 and 0.45 sum to 0.95, within the tolerance, and are not rescaled, so the
    // first stays ln 0.5. 0.5 and 0.3 sum to 0.8 and are refused, as are the logs -0.1 and -1,
    // whose exponentials sum to about 1.27. The method named in a message shows which conversion
    // the form selects.
    const Case cases[] = {
        {"SD", "[ 2 2 ]", "LOG", "[ 0 ]", "", 0.25f, 0.0f},
        {"VAR", "[ 4 0.5 ]", "LOG", "[ 0 ]", "", 0.25f, 0.0f},
        {"VAR", "[ 0 1 ]", "LOG", "[ 0 ]",
         "NGaussianMixtureModels::invertVars() - bad value 0.000000 in variance vector", 0, 0},
        {"SD", "[ -1 1 ]", "LOG", "[ 0 ]",
         "NGaussianMixtureModels::invertSquareVars() - bad value -1.000000 in variance vector", 0, 0},
        {"INVAR", "[ 1 0 ]", "LOG", "[ 0 ]",
         "NGaussianMixtureModels::validateVars() - bad value 0.000000 in variance vector", 0, 0},
        {"INVAR", "[ 4 1 ]", "PROB", "[ 0.5 0.45 ]", "", 4.0f, std::log(0.5f)},
        {"INVAR", "[ 4 1 ]", "PROB", "[ 0.5 0.3 ]",
         "NGaussianMixtureModels::logWeights() - mixture weights do not sum to one (tol=+-0.1)", 0, 0},
        {"INVAR", "[ 4 1 ]", "PROB", "[ 1.5 -0.5 ]",
         "NGaussianMixtureModels::logWeights() - bad value -0.500000 in weight vector", 0, 0},
        {"INVAR", "[ 4 1 ]", "LOG", "[ -0.1 -1 ]",
         "NGaussianMixtureModels::validateWeights() - mixture weights do not sum to one (tol=+-0.1)", 0, 0},
    };
    for (Case const& c : cases) {
        // Derives the component count from the text: "[ 0 ]" has 5 characters, and the lists of
        // two numbers in the table are longer than 6.
        const unsigned int n = c.weights.size() > 6 ? 2 : 1;
        // The pool has a single Gaussian, so with two components both refer to number 0. The
        // identity is left empty, which is accepted.
        const std::string text = "# GMIXa v1.00\nIDENT=\nDIM=2\nVARTYPE=" + c.varType +
                                 "\nNGAUSSIANS=1\nG=0\n[ 0 0 ]\n" + c.variances + "\nWTYPE=" + c.weightType +
                                 "\nNMIXTURES=1\nM=0\nNCOMPS=" + std::to_string(n) + "\n" +
                                 (n == 2 ? "[ 0 0 ]" : "[ 0 ]") + "\n" + c.weights + "\n";
        NGaussianMixtureModels model;
        const std::string thrown = ReadModel(text, model);
        EXPECT_EQ(thrown, c.thrown.empty() ? "<nothing thrown>" : c.thrown) << text;
        if (c.thrown.empty()) {
            // The first element is enough to show which conversion was applied.
            EXPECT_FLOAT_EQ(model.gaussians()[0].invVar()[0], c.invVar);
            EXPECT_FLOAT_EQ(model.weight(0, 0), c.weight);
        }
    }
}

TEST(GaussianMixtureModelsTest, TextFaultsNameTheFileAndLine) {
    // The messages quote the path, so the expected texts are built from the same one that
    // ReadModel writes to.
    const std::string f = Path();
    struct Case {
        std::string text, thrown;
    };
    const Case cases[] = {
        {"# GMIXa v1.00 # a comment\n\n# before the identity\nIDENT=x\nDIM=2\n\n# "
         "c\nVARTYPE=INVAR\nNGAUSSIANS=2\n" +
             kGaussians + "\n" + kMixtures + "\n  \n# the end\n",
         ""},
        {"# GMIXc v1.00\n", "NGaussianMixtureModels::read() - Could not read gmix cookie from " + f},
        {"# GMIXa v1.00 junk\n", "NGaussianMixtureModels::read() - Could not read gmix cookie from " + f},
        {"# GMIXa", "NGaussianMixtureModels::read() - Could not read gmix cookie from " + f},
        {"# GMIXa v1.00\nDIM=2\n",
         "NGaussianMixtureModels::read() - no IDENT= field in file " + f + " on line 2"},
        {"# GMIXa v1.00\n\n", "NGaussianMixtureModels::read() - premature end of gmix file " + f},
        {"# GMIXa v1.00\nIDENT=\n DIM=2\n",
         "NGaussianMixtureModels::read() - no DIM= field in file " + f + " on line 3"},
        {"# GMIXa v1.00\nIDENT=\nDIM=2x\n",
         "NGaussianMixtureModels::read() - no DIM= field in file " + f + " on line 3"},
        {"# GMIXa v1.00\nIDENT=\nDIM=2\nNGAUSSIANS=1\n",
         "NGaussianMixtureModels::read() - no VARTYPE= field in file " + f + " on line 4"},
        {"# GMIXa v1.00\nIDENT=\nDIM=2\nVARTYPE=STD\n",
         "NGaussianMixtureModels::read() - invalid VARTYPE= field in file " + f +
             " on line 4 (INVAR, SD or VAR)"},
        {"# GMIXa v1.00\nIDENT=\nDIM=2\nVARTYPE=VAR\nWTYPE=LOG\n",
         "NGaussianMixtureModels::read() - no NGAUSSIANS= field in file " + f + " on line 5"},
        {kHead + "G=1\n",
         "NGaussianMixtureModels::read() - no or incorrect G=0 field in file " + f + " on line 6"},
        {kHead, "NGaussianMixtureModels::read() - no or incorrect G=0 field in file " + f + " on line 6"},
        {kHead + "G=0\n[ 0 0 0 ]\n",
         "NGaussianMixtureModels::read() - mean vector parse failed in file " + f + " on line 7"},
        {kHead + "G=0\n[ 0 zero ]\n",
         "NGaussianMixtureModels::read() - mean vector parse failed in file " + f + " on line 7"},
        {kHead + "G=0\n[ 0 0 ]\n[1 1]\n",
         "NGaussianMixtureModels::read() - variance vector parse failed in file " + f + " on line 8"},
        {kHead + "G=0\n[ 0 0 ]\n[ 1 1 ]\n# between\nG=1\n",
         "NGaussianMixtureModels::read() - no or incorrect G=1 field in file " + f + " on line 9"},
        {kHead + kGaussians + "WTYPE=LN\n",
         "NGaussianMixtureModels::read() - invalid WTYPE= field in file " + f + " on line 12 (LOG or PROB)"},
        {kHead + kGaussians + "NMIXTURES=1\n",
         "NGaussianMixtureModels::read() - no WTYPE= field in file " + f + " on line 12"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURE=1\n",
         "NGaussianMixtureModels::read() - no NMIXTURES= field in file " + f + " on line 13"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURES=1\nM=1\n",
         "NGaussianMixtureModels::read() - no or incorrect M=0 field in file " + f + " on line 14"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURES=1\nM=0\nNCOMPS=x\n",
         "NGaussianMixtureModels::read() - no or incorrect M=0 field in file " + f + " on line 15"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURES=1\nM=0\nNCOMPS=1\n[ 1 1 ]\n",
         "NGaussianMixtureModels::read() - gaussian vector parse failed in file " + f + " on line 16"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURES=1\nM=0\nNCOMPS=1\n[ 2 ]\n",
         "NGaussianMixtureModels::read() - gaussian reference 2 out of range 2 in file " + f + " on line 16"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURES=1\nM=0\nNCOMPS=1\n[ 1 ]\n[ 0 0 ]\n",
         "NGaussianMixtureModels::read() - mixture weight vector parse failed in file " + f + " on line 17"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURES=1\nM=0\nNCOMPS=1\n[ 1 ]\n",
         "NGaussianMixtureModels::read() - mixture weight vector parse failed in file " + f + " on line 17"},
        {kHead + kGaussians + "WTYPE=LOG\nNMIXTURES=1\nM=0\nNCOMPS=1\n[ 1 ]\n[ 0 ]\n\nM=1\n",
         "NGaussianMixtureModels::read() - extra junk at end of file " + f + " on line 19"},
        // A count far beyond what the file holds fails at the first missing block.
        {"# GMIXa v1.00\nIDENT=\nDIM=2\nVARTYPE=VAR\nNGAUSSIANS=4000000000\n",
         "NGaussianMixtureModels::read() - no or incorrect G=0 field in file " + f + " on line 6"},
    };
    for (Case const& c : cases) {
        // A new model for each case, so that nothing read by an earlier one can affect the result.
        NGaussianMixtureModels model;
        EXPECT_EQ(ReadModel(c.text, model), c.thrown.empty() ? "<nothing thrown>" : c.thrown) << c.text;
    }
}

TEST(GaussianMixtureModelsTest, BinaryFaultsAreRefused) {
    NGaussianMixtureModels model;
    ASSERT_EQ(ReadModel(kModel, model), "<nothing thrown>");
    model.writeBinary(Path().c_str());
    // The sound file is the base for the cases below, which cut it short, extend it or change one
    // byte.
    const std::string bytes = ReadBytes(Path());
    std::remove(Path().c_str());
    // cookie 13, ident 4 + 3, dim 4, count 4, two Gaussians of 16 bytes each, then the mixtures.
    ASSERT_EQ(bytes.size(), 13u + 7 + 8 + 32 + 4 + 12 + 20);
    const std::string f = Path();
    const std::string head = "NGaussianMixtureModels::read() - ";
    struct Case {
        std::string bytes, thrown;
    };
    // Skips the cookie, identity, dimension and count, both Gaussians, the mixture count and the
    // component count of mixture 0. Byte 68 is thus the low byte of its only Gaussian number,
    // changed from 1 to 2, one past the pool's last number.
    std::string badIndex = bytes;
    badIndex[13 + 7 + 8 + 32 + 4 + 4] = 2;
    // Each cut falls inside the item named in its message. The dimension fills bytes 20 to 23, so
    // 22 bytes end within it, and mean 0 fills 28 to 35, so 32 bytes hold one of its two values.
    // Mixture 1 begins at byte 76 with its count, its Gaussian numbers fill 80 to 87 and its
    // weights 88 to 95, so 95 bytes miss just the last one.
    const Case cases[] = {
        {bytes + "x", head + "extra junk at end of file " + f},
        {badIndex, head + "gaussian reference 2 out of range 2 in file " + f + " in mix 0"},
        {bytes.substr(0, 13), "NFile::readString() - failed to read length for embedded binary string"},
        {bytes.substr(0, 22), head + "failed to read dim from file " + f},
        {bytes.substr(0, 26), head + "failed to read number of gaussians from file " + f},
        {bytes.substr(0, 32), head + "failed to read gaussian mean 0 from file " + f},
        {bytes.substr(0, 40), head + "failed to read gaussian invar 0 from file " + f},
        {bytes.substr(0, 48), head + "failed to read gaussian mean 1 from file " + f},
        {bytes.substr(0, 56), head + "failed to read gaussian invar 1 from file " + f},
        {bytes.substr(0, 62), head + "failed to read number of mixtures from file " + f},
        {bytes.substr(0, 66), head + "failed to read number of components of mix 0 from file " + f},
        {bytes.substr(0, 70), head + "failed to read gaussian indexes of mix 0 from file " + f},
        {bytes.substr(0, 74), head + "failed to read mixture weights of mix 0 from file " + f},
        {bytes.substr(0, 84), head + "failed to read gaussian indexes of mix 1 from file " + f},
        {bytes.substr(0, 95), head + "failed to read mixture weights of mix 1 from file " + f},
    };
    for (Case const& c : cases) {
        NGaussianMixtureModels back;
        // The length of the bytes is printed on failure, as it tells the cuts apart where the
        // binary content would be unreadable.
        EXPECT_EQ(ReadModel(c.bytes, back), c.thrown) << c.bytes.size();
    }
}
