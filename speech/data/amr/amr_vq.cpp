/*
 * Grows a codebook from one weighted mean by repeated doubling, running a fixed number of k-means
 * passes after each doubling. The assignment step uses the same public search that callers use for
 * lookup, so training and use agree on which entry is nearest. Sets and books are flat arrays
 * whose entry count is derived from their length and dim.
 */
#include "amr_vq.h"

#include <limits>

namespace {

double Distance(const double* x, const double* c, int dim, const double* w) {
    double d = 0;
    for (int i = 0; i < dim; i++) {
        const double e = x[i] - c[i];
        d += (w == nullptr ? 1.0 : w[i]) * e * e;
    }
    return d;
}

}  // namespace

// The strict comparison gives ties to the lowest index. An empty book also returns 0, so callers
// must make sure that an entry exists before using the index.
int AmrNearest(const double* x, const std::vector<double>& book, int dim, const double* w) {
    const int size = static_cast<int>(book.size()) / dim;
    int best = 0;
    double bestD = std::numeric_limits<double>::max();
    for (int k = 0; k < size; k++) {
        const double d = Distance(x, &book[static_cast<size_t>(k) * dim], dim, w);
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    return best;
}

std::vector<double> AmrTrainCodebook(const std::vector<double>& vectors, int dim, int size,
                                     const std::vector<double>& weights) {
    // The starting book is a single entry, the weighted mean in each dimension. A dimension with
    // no weight at all is divided by 1 and stays 0.
    const size_t n = vectors.size() / dim;
    std::vector<double> book(dim, 0.0), mass(dim, 0.0);
    for (size_t v = 0; v < n; v++) {
        for (int i = 0; i < dim; i++) {
            const double w = weights.empty() ? 1.0 : weights[v * dim + i];
            book[i] += w * vectors[v * dim + i];
            mass[i] += w;
        }
    }
    for (int i = 0; i < dim; i++)
        book[i] /= mass[i] > 0 ? mass[i] : 1.0;
    std::vector<int> owner(n);
    // The last step is cut to size: for 6 entries the book grows 1, 2, 4, 6.
    int current = 1;
    while (current < size) {
        // Split every codevector in two, then refine with k-means.
        const int next = current * 2 > size ? size : current * 2;
        std::vector<double> grown(static_cast<size_t>(next) * dim);
        // Going from 4 to 6, entries 0 to 3 are the old ones shifted up, and 4 and 5 are entries 0
        // and 1 shifted down.
        for (int k = 0; k < next; k++) {
            const int src = k % current;
            const double sign = k < current ? 1.0 : -1.0;
            for (int i = 0; i < dim; i++) {
                const double c = book[static_cast<size_t>(src) * dim + i];
                // For c = 100 in dimension 0 the shift is 0.11, giving 100.11 and 99.89. The
                // constant part separates the pair even where c is 0.
                grown[static_cast<size_t>(k) * dim + i] = c + sign * (0.01 * (i + 1) + 0.001 * c);
            }
        }
        book = grown;
        current = next;
        for (int iter = 0; iter < 25; iter++) {
            // Each cell moves to the weighted mean of its vectors, dimension by dimension.
            std::vector<double> sum(book.size(), 0.0), mass(book.size(), 0.0);
            std::vector<size_t> count(current, 0);
            for (size_t v = 0; v < n; v++) {
                const double* w = weights.empty() ? nullptr : &weights[v * dim];
                owner[v] = AmrNearest(&vectors[v * dim], book, dim, w);
                count[owner[v]]++;
                for (int i = 0; i < dim; i++) {
                    const size_t slot = static_cast<size_t>(owner[v]) * dim + i;
                    sum[slot] += (w == nullptr ? 1.0 : w[i]) * vectors[v * dim + i];
                    mass[slot] += w == nullptr ? 1.0 : w[i];
                }
            }
            // Ties keep the lower index.
            size_t largest = 0;
            for (int k = 0; k < current; k++)
                largest = count[k] > count[largest] ? k : largest;
            // The book is updated in place: an empty cell before the busiest one copies its old
            // position, one after it the new position.
            for (int k = 0; k < current; k++) {
                for (int i = 0; i < dim; i++) {
                    double& c = book[static_cast<size_t>(k) * dim + i];
                    if (count[k] > 0) {
                        const size_t slot = static_cast<size_t>(k) * dim + i;
                        c = sum[slot] / mass[slot];
                    } else {
                        // An empty cell moves next to the busiest one.
                        c = book[largest * dim + i] + 0.5 * (i + 1);
                    }
                }
            }
        }
    }
    return book;
}
