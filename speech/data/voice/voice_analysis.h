#pragma once
// Measurements of the recorded voice for its unit records: pitch, edge spectra and their codes.
#include <vector>

using Samples = std::vector<short>;
using Feature = std::vector<float>;

// Half the pitch period in samples around `centre` (0 when unvoiced), by autocorrelation.
int HalfPeriod(const Samples& x, long centre);
// Log energies of 16 bands of the spectrum around `centre`.
Feature EdgeSpectrum(const Samples& x, long centre);
// k-means codebook of `k` centroids over the points (deterministic start).
std::vector<Feature> KMeans(const std::vector<Feature>& points, int k, int rounds);
int Nearest(const std::vector<Feature>& codes, const Feature& point);
float Distance(const Feature& a, const Feature& b);
