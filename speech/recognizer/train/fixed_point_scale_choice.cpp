/*
 * Picks the power-of-two scales for quantising a model set, as fine as 32-bit arithmetic permits.
 * The set is checked first, then each dimension gets a feature scale from its widest Gaussian. The
 * accumulator scale is then searched from fine to coarse, with per-dimension shifts recomputed and
 * trial quantisations tested at each step. The log-probability scale comes last, as it depends on
 * the accumulator scale found and on the smallest non-zero weight.
 */
#include "train/fixed_point_scale_choice.h"

#include <cmath>

#include "base/nerror.h"
#include "train/fixed_point_quantiser.h"

namespace OSAC {

namespace {

constexpr double kLargestFixedValue = 23170.0;
constexpr int64_t kInt32Max = 2147483647;

// Later steps index by dimension and Gaussian number without checks and take logarithms and
// reciprocals of the variances, so this must run before them.
void CheckModels(const SFloatModelSet& models, const SFixedPointEncoding& encoding) {
    if ((encoding.valueBits != 8 && encoding.valueBits != 16) ||
        (encoding.wordBits != 16 && encoding.wordBits != 32))
        Error::chuck("ChooseFixedPointScales() - no GMIR encoding of %d-bit values and %d-bit words",
                     encoding.valueBits, encoding.wordBits);
    const size_t dimension = static_cast<size_t>(models.dimension);
    for (size_t g = 0; g < models.pool.size(); ++g) {
        const SDiagonalGaussian& gaussian = models.pool[g];
        if (gaussian.mean.size() != dimension || gaussian.variance.size() != dimension)
            Error::chuck("ChooseFixedPointScales() - gaussian %zu is not of dimension %d", g,
                         models.dimension);
        // The variance test is written as a negation so that NaN is refused along with zero and
        // negative values.
        for (size_t d = 0; d < dimension; ++d)
            if (!(gaussian.variance[d] > 0.0) || !std::isfinite(gaussian.variance[d]) ||
                !std::isfinite(gaussian.mean[d]))
                Error::chuck(
                    "ChooseFixedPointScales() - gaussian %zu has no finite mean and positive variance in "
                    "dimension %zu",
                    g, d);
    }
    // Indices run from 0 to 65535, so exactly 65536 Gaussians still fit.
    if (encoding.wordBits == 16 && models.pool.size() > 65536)
        Error::chuck("ChooseFixedPointScales() - %zu gaussians are more than 16-bit words can index",
                     models.pool.size());
    for (size_t m = 0; m < models.mixtures.size(); ++m) {
        const SPooledMixture& mixture = models.mixtures[m];
        if (mixture.weights.size() != mixture.gaussians.size() ||
            (encoding.wordBits == 16 && mixture.gaussians.size() > 65535))
            Error::chuck("ChooseFixedPointScales() - mixture %zu has %zu gaussians and %zu weights", m,
                         mixture.gaussians.size(), mixture.weights.size());
        for (size_t c = 0; c < mixture.gaussians.size(); ++c)
            if (mixture.gaussians[c] >= models.pool.size() || !(mixture.weights[c] >= 0.0))
                Error::chuck(
                    "ChooseFixedPointScales() - mixture %zu component %zu names gaussian %u of %zu with "
                    "weight %g",
                    m, c, mixture.gaussians[c], models.pool.size(), mixture.weights[c]);
    }
}

// The largest scale at which the dimension's means, four deviations out, stay within the limit.
int32_t ParamQ(const SFloatModelSet& models, size_t d) {
    // A mean of 4 with variance 4 reaches 4 + 4 x 2 = 12. 23170 / 12 is about 1931, so the scale
    // is 10: 12 x 1024 = 12288 fits, while 12 x 2048 = 24576 would not.
    double range = 0.0;
    for (const SDiagonalGaussian& gaussian : models.pool)
        range = std::fmax(range, std::fabs(gaussian.mean[d]) + 4.0 * std::sqrt(gaussian.variance[d]));
    if (!(range > 0.0))
        return 0;
    return static_cast<int32_t>(
        std::fmax(-30.0, std::fmin(30.0, std::floor(std::log2(kLargestFixedValue / range)))));
}

// The dimension shifts for gaussianQ: each the largest at which the narrowest Gaussian's stored
// inverse variance stays within the kernel's bound; false when even no shift is too much.
bool DimensionShifts(const SFloatModelSet& models, const SFixedPointEncoding& encoding,
                     SFixedPointScaleChoice& scales) {
    scales.dimenShift.assign(scales.paramQ.size(), 0);
    for (size_t d = 0; d < scales.paramQ.size(); ++d) {
        double largestInverse = 0.0;
        for (const SDiagonalGaussian& gaussian : models.pool)
            largestInverse = std::fmax(largestInverse, 1.0 / gaussian.variance[d]);
        // With the variances checked, this happens for an empty pool, where nothing limits the
        // shift.
        if (largestInverse == 0.0) {
            scales.dimenShift[d] = 30;
            continue;
        }
        const double unshifted = std::ldexp(largestInverse, scales.gaussianQ + 15 - 2 * scales.paramQ[d]) /
                                 KernelValueFactor(encoding);
        // With variance 0.05, gaussianQ 12, paramQ 10 and 8-bit values, the unshifted value is 20
        // x 2^7 / 256 = 10. 128 / 10 allows a shift of 3, which stores 80.
        const double shift = std::floor(std::log2(LargestInverseVariance(encoding) / unshifted));
        // A negative shift means the value is too large already; the caller then tries a coarser
        // gaussianQ, which halves it.
        if (shift < 0.0)
            return false;
        scales.dimenShift[d] = static_cast<int32_t>(std::fmin(shift, 30.0));
    }
    return true;
}

bool AccumulatorsFit(const SFloatModelSet& models, const SFixedPointEncoding& encoding,
                     const SFixedPointScaleChoice& scales, double& largestScore) {
    largestScore = 0.0;
    for (const SDiagonalGaussian& gaussian : models.pool) {
        const double constant = std::ldexp(GaussianOffset(gaussian), scales.gaussianQ);
        // The float constant is tested before quantising, because QuantiseGaussian would clamp it
        // and hide the overflow.
        if (!(std::fabs(constant) < static_cast<double>(kInt32Max)))
            return false;
        const int64_t largest =
            LargestAccumulator(QuantiseGaussian(gaussian, encoding, scales), encoding, scales);
        if (largest > kInt32Max)
            return false;
        // The extra one in the exponent halves the accumulator, as a log-likelihood is minus half
        // of it.
        largestScore = std::fmax(largestScore,
                                 std::ldexp(std::fabs(static_cast<double>(largest)), -scales.gaussianQ - 1));
    }
    return true;
}

}  // namespace

SFixedPointScaleChoice ChooseFixedPointScales(const SFloatModelSet& models,
                                              const SFixedPointEncoding& encoding) {
    CheckModels(models, encoding);
    SFixedPointScaleChoice scales;
    for (size_t d = 0; d < static_cast<size_t>(models.dimension); ++d)
        scales.paramQ.push_back(ParamQ(models, d));
    // The finest accumulator at which every Gaussian fits; the log-probability unit below it, as
    // fine as the weights' words allow.
    double largestScore = 0.0;
    // The shifts must be computed first, since AccumulatorsFit quantises with them. On leaving the
    // loop, gaussianQ, the shifts and largestScore belong to the same accepted try.
    for (scales.gaussianQ = 30; scales.gaussianQ >= 1; --scales.gaussianQ)
        if (DimensionShifts(models, encoding, scales) &&
            AccumulatorsFit(models, encoding, scales, largestScore))
            break;
    if (scales.gaussianQ < 1)
        Error::chuck("ChooseFixedPointScales() - the gaussians do not fit the 32-bit kernel");
    const double largestWord = encoding.wordBits == 16 ? 65535.0 : 1073741823.0;
    const double largestWeight = LargestNegatedLogWeight(models);
    // Staying at least one below gaussianQ leaves room for the halving in the final shift:
    // gaussianQ 12 gives 11.
    scales.logprobQ = scales.gaussianQ - 1 < 16 ? scales.gaussianQ - 1 : 16;
    // A smallest weight of 0.0001 has a negated log of about 9.21. In a 16-bit word it needs 75451
    // at scale 13 but 37725 at 12, so the scale ends no higher than 12.
    while (scales.logprobQ > 0 && std::ldexp(largestWeight, scales.logprobQ) > largestWord)
        --scales.logprobQ;
    // Integer bits for the largest log-likelihood magnitude the set can score.
    const double largestLog = largestScore + largestWeight + 1.0;
    scales.logprobI = static_cast<int32_t>(std::ceil(std::log2(largestLog)));
    scales.logprobI = scales.logprobI < 1 ? 1 : scales.logprobI;
    // Integer and fraction bits together stay within 30. As logprobQ is at most 16, this cap is at
    // least 14 and cannot undo the minimum of 1.
    scales.logprobI = scales.logprobI > 30 - scales.logprobQ ? 30 - scales.logprobQ : scales.logprobI;
    return scales;
}

}  // namespace OSAC
