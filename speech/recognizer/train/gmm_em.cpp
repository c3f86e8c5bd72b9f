/*
 * Fits a diagonal Gaussian mixture to rows of floats, and measures fit and variances. TrainGmm
 * turns the hard assignment of KMeans into a first mixture, then runs EM passes: the rows are
 * scored against the current mixture, their posteriors weight new sums, and those sums become the
 * next mixture. The start and the passes share Add and FromStatistics, so variance floors and the
 * dropping of weightless components apply from the first mixture on.
 */
#include "train/gmm_em.h"

#include <algorithm>
#include <cmath>

#include "train/kmeans.h"

namespace OSAC {

namespace {

struct SAccumulator {
    double weight = 0;
    std::vector<double> sum;
    std::vector<double> square;
};

// Mixture from weighted sufficient statistics; components without weight are dropped.
CDiagonalGmm FromStatistics(const std::vector<SAccumulator>& acc, double total, const SGmmTraining& options) {
    CDiagonalGmm gmm;
    for (const SAccumulator& a : acc) {
        // Also keeps the divisions below away from a near-zero weight. The mixture can come out
        // shorter than acc, so an EM pass sizes its sums by the mixture and not by the components
        // asked for.
        if (a.weight <= 1e-9)
            continue;
        SDiagonalGaussian g;
        g.weight = a.weight / total;
        for (size_t j = 0; j < a.sum.size(); ++j) {
            const double mean = a.sum[j] / a.weight;
            // Mean of the squares less the square of the mean: values 1 and 3 give 10 / 2 - 2 * 2
            // = 1. Rounding can leave this slightly below 0 for equal values; a positive floor
            // lifts it.
            const double variance = a.square[j] / a.weight - mean * mean;
            g.mean.push_back(mean);
            const double floor =
                options.varianceFloors.empty() ? options.varianceFloor : options.varianceFloors[j];
            g.variance.push_back(variance > floor ? variance : floor);
        }
        gmm.m_components.push_back(std::move(g));
    }
    return gmm;
}

void Add(SAccumulator* a, const float* x, double weight) {
    a->weight += weight;
    for (size_t j = 0; j < a->sum.size(); ++j) {
        a->sum[j] += weight * x[j];
        a->square[j] += weight * x[j] * x[j];
    }
}

}  // namespace

CDiagonalGmm TrainGmm(const STrainData& data, const SGmmTraining& options) {
    const size_t dim = static_cast<size_t>(data.dimension);
    const SKMeansResult start = KMeans(data, options.components, options.seed, options.kmeansIterations);
    std::vector<SAccumulator> acc(start.centroids.size());
    for (SAccumulator& a : acc) {
        a.sum.assign(dim, 0.0);
        a.square.assign(dim, 0.0);
    }
    for (size_t i = 0; i < data.rows.size(); ++i)
        Add(&acc[start.assignment[i]], data.rows[i], 1.0);
    const double total = static_cast<double>(data.rows.size());
    CDiagonalGmm gmm = FromStatistics(acc, total, options);
    std::vector<double> posterior;
    double previous = -INFINITY;
    for (int32_t it = 0; it < options.iterations && !gmm.m_components.empty(); ++it) {
        double logLikelihood = 0;
        std::vector<SAccumulator> next(gmm.m_components.size());
        for (SAccumulator& a : next) {
            a.sum.assign(dim, 0.0);
            a.square.assign(dim, 0.0);
        }
        posterior.resize(gmm.m_components.size());
        for (const float* x : data.rows) {
            // Scores are taken relative to the best one, so the largest exponential is 1 and sum
            // cannot underflow to 0. Scores -1000 and -1001 become 1 and 0.368, hence shares 0.731
            // and 0.269; exp(-1000) itself would be 0.
            double best = -INFINITY;
            for (size_t k = 0; k < posterior.size(); ++k) {
                posterior[k] = gmm.ComponentLogLikelihood(k, x);
                best = posterior[k] > best ? posterior[k] : best;
            }
            double sum = 0;
            for (double& p : posterior)
                sum += (p = std::exp(p - best));
            logLikelihood += best + std::log(sum);
            for (size_t k = 0; k < posterior.size(); ++k)
                Add(&next[k], x, posterior[k] / sum);
        }
        // The E step scored the mixture of the pass before: stop once it no longer gains.
        const double mean = total > 0 ? logLikelihood / total : 0.0;
        // The first gain is measured from minus infinity, so a finite threshold cannot stop the
        // first pass. A stop keeps the mixture just scored and discards the new sums.
        if (options.stopBelowGain > 0 && mean - previous < options.stopBelowGain)
            break;
        previous = mean;
        gmm = FromStatistics(next, total, options);
    }
    return gmm;
}

double MeanLogLikelihood(const CDiagonalGmm& gmm, const STrainData& data) {
    double sum = 0;
    for (const float* x : data.rows)
        sum += gmm.LogLikelihood(x);
    return data.rows.empty() ? 0.0 : sum / static_cast<double>(data.rows.size());
}

std::vector<double> DimensionVariances(const STrainData& all) {
    const size_t dim = static_cast<size_t>(all.dimension);
    std::vector<double> sum(dim, 0.0), square(dim, 0.0);
    for (const float* x : all.rows)
        for (size_t j = 0; j < dim; ++j) {
            sum[j] += x[j];
            // Widened before multiplying, so the square is not rounded to float.
            square[j] += static_cast<double>(x[j]) * x[j];
        }
    // Without rows the divisor 1 gives variances of 0 instead of 0 / 0.
    const double n = all.rows.empty() ? 1.0 : static_cast<double>(all.rows.size());
    std::vector<double> variances(dim);
    for (size_t j = 0; j < dim; ++j)
        variances[j] = square[j] / n - (sum[j] / n) * (sum[j] / n);
    return variances;
}

std::vector<double> RelativeVarianceFloors(const STrainData& all, double share, double least) {
    std::vector<double> floors = DimensionVariances(all);
    for (double& floor : floors)
        floor = std::max(floor * share, least);
    return floors;
}

}  // namespace OSAC
