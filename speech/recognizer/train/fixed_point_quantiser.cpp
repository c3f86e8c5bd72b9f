/*
 * Turns float Gaussians and mixture weights into the integers that a 32-bit scoring kernel works
 * on, using scales chosen beforehand. QuantiseModelSet sends each pool entry through
 * QuantiseGaussian and converts the weights itself, holding results to their ranges through one
 * clamping helper. LargestAccumulator repeats the kernel's arithmetic for the worst frame, and the
 * scale choice calls it on trial quantisations to see whether a scale fits. The models must have
 * passed the checks of ChooseFixedPointScales, because sizes are not checked again here.
 */
#include "train/fixed_point_quantiser.h"

#include <cmath>
#include <cstdlib>

namespace OSAC {

namespace {

// The limit for both features and scaled means: their difference is then at most 46340, the
// largest integer whose square stays below 2^31.
constexpr int64_t kLargestFixedValue = 23170;
constexpr int64_t kInt32Max = 2147483647;
constexpr int64_t kInt32Min = -kInt32Max - 1;

// The range is tested before rounding, so llround is not handed a value too large for it. The
// negated comparison also sends NaN to the lowest bound.
int64_t Clamped(double value, int64_t lowest, int64_t highest) {
    if (!(value > static_cast<double>(lowest)))
        return lowest;
    if (!(value < static_cast<double>(highest)))
        return highest;
    return std::llround(value);
}

}  // namespace

int32_t KernelValueFactor(const SFixedPointEncoding& encoding) {
    return encoding.valueBits == 8 ? 256 : 1;
}

int32_t LargestInverseVariance(const SFixedPointEncoding& encoding) {
    // 256 x 128 or 32768, times the largest square (65533), stays below 2^31.
    return encoding.valueBits == 8 ? 128 : 32768;
}

double GaussianOffset(const SDiagonalGaussian& gaussian) {
    double offset = static_cast<double>(gaussian.variance.size()) * std::log(2.0 * M_PI);
    for (double variance : gaussian.variance)
        offset += std::log(variance);
    return offset;
}

SQuantisedGaussian QuantiseGaussian(const SDiagonalGaussian& gaussian, const SFixedPointEncoding& encoding,
                                    const SFixedPointScaleChoice& scales) {
    const int32_t factor = KernelValueFactor(encoding);
    // For 8-bit values this is 23170 / 256 = 90, which keeps 256 x 90 within the limit.
    const int64_t largestMean = kLargestFixedValue / factor;
    SQuantisedGaussian q;
    q.gconst = static_cast<int32_t>(
        Clamped(std::ldexp(GaussianOffset(gaussian), scales.gaussianQ), kInt32Min, kInt32Max));
    for (size_t d = 0; d < gaussian.mean.size(); ++d) {
        const int32_t paramQ = scales.paramQ[d];
        // With paramQ 11 and 8-bit values, a mean of 1.5 becomes 3072 / 256 = 12.
        q.mean.push_back(static_cast<int32_t>(
            Clamped(std::ldexp(gaussian.mean[d], paramQ) / factor, -largestMean, largestMean)));
        // factor x stored value = inverse variance x 2^(gaussianQ + 15 + shift - 2 paramQ).
        const int exponent = scales.gaussianQ + 15 + scales.dimenShift[d] - 2 * paramQ;
        q.invVar.push_back(static_cast<int32_t>(Clamped(
            std::ldexp(1.0 / gaussian.variance[d], exponent) / factor, 0, LargestInverseVariance(encoding))));
    }
    return q;
}

int64_t LargestAccumulator(const SQuantisedGaussian& gaussian, const SFixedPointEncoding& encoding,
                           const SFixedPointScaleChoice& scales) {
    const int64_t factor = KernelValueFactor(encoding);
    int64_t acc = gaussian.gconst;
    for (size_t d = 0; d < gaussian.mean.size(); ++d) {
        // The worst feature lies at the limit on the far side of the mean, so the magnitudes add.
        const int64_t e = kLargestFixedValue + std::llabs(factor * gaussian.mean[d]);
        const int64_t square = (e * e) >> 15;
        // The shift is applied to each term before summing; shifting the sum instead would
        // truncate differently from the kernel.
        acc += (factor * gaussian.invVar[d] * square) >> scales.dimenShift[d];
    }
    return acc;
}

double LargestNegatedLogWeight(const SFloatModelSet& models) {
    double largest = 0.0;
    for (const SPooledMixture& mixture : models.mixtures)
        for (double w : mixture.weights)
            if (w > 0.0 && -std::log(w) > largest)
                largest = -std::log(w);
    return largest;
}

SQuantisedModelSet QuantiseModelSet(const SFloatModelSet& models, const SFixedPointEncoding& encoding,
                                    const SFixedPointScaleChoice& scales, const std::string& ident) {
    SQuantisedModelSet set;
    set.ident = ident;
    set.encoding = encoding;
    set.scales = scales;
    for (const SDiagonalGaussian& gaussian : models.pool)
        set.pool.push_back(QuantiseGaussian(gaussian, encoding, scales));
    const int64_t largestWord = encoding.wordBits == 16 ? 65535 : 1073741823;
    for (const SPooledMixture& mixture : models.mixtures) {
        std::vector<std::pair<uint32_t, uint32_t>> components;
        for (size_t c = 0; c < mixture.gaussians.size(); ++c) {
            // A zero weight gets the largest the word holds: as unlikely as the file can say.
            const double w = mixture.weights[c];
            // A weight of 0.5 at logprobQ 10 gives 0.6931 x 1024, stored as 710.
            const int64_t word =
                w > 0.0 ? Clamped(std::ldexp(-std::log(w), scales.logprobQ), 0, largestWord) : largestWord;
            components.emplace_back(mixture.gaussians[c], static_cast<uint32_t>(word));
        }
        set.mixtures.push_back(components);
    }
    return set;
}

}  // namespace OSAC
