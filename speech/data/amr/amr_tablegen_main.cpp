// Writes the decoder's formula tables as C++ source: cosine, log2, power of two and inverse
// square root, the interpolation filters of the adaptive codebook and of the 12.8 to 16 kHz
// up-sampler, and the two phase-dispersion impulse responses.
// Usage: amr_tablegen OUT.cpp
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

int Clamp16(double v) {
    const long r = std::lround(v);
    return static_cast<int>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
}

void Write(FILE* out, const std::string& name, const std::vector<int>& values) {
    std::fprintf(out, "const int16_t %s[%zu] = {", name.c_str(), values.size());
    for (size_t i = 0; i < values.size(); i++) {
        std::fprintf(out, "%s%d", i % 12 == 0 ? "\n    " : " ", values[i]);
        if (i + 1 < values.size())
            std::fputc(',', out);
    }
    std::fprintf(out, "\n};\n\n");
}

double Hamming(double t, double halfSpan) {
    return 0.54 + 0.46 * std::cos(kPi * t / halfSpan);
}

// One phase of a windowed-sinc interpolator: taps at integer offsets first..first+count-1 from
// the base sample, reading the signal at base + frac; unit gain at DC.
std::vector<int> Interpolator(int first, int count, double frac, double cutoff, double scale) {
    std::vector<double> h(count);
    double sum = 0;
    const double halfSpan = count / 2.0 + 0.5;
    for (int i = 0; i < count; i++) {
        const double t = first + i - frac;
        const double x = kPi * cutoff * t;
        h[i] = (t == 0 ? 1.0 : std::sin(x) / x) * Hamming(t, halfSpan);
        sum += h[i];
    }
    std::vector<int> q(count);
    for (int i = 0; i < count; i++)
        q[i] = Clamp16(h[i] / sum * scale);
    return q;
}

// A 64-tap circular all-pass response: flat phase below the corner, a growing quadratic phase
// above it, so that a pulse spreads over the subframe without changing its spectrum's magnitude.
std::vector<int> Dispersion(double cornerHz, double turns) {
    constexpr int kN = 64;
    std::vector<std::complex<double>> H(kN);
    for (int k = 0; k <= kN / 2; k++) {
        const double f = k * 12800.0 / kN;
        double phase = 0;
        if (f > cornerHz && k < kN / 2) {
            const double u = (f - cornerHz) / (6400.0 - cornerHz);
            phase = 2 * kPi * turns * u * u;
        }
        H[k] = std::polar(1.0, phase);
        if (k > 0 && k < kN / 2)
            H[kN - k] = std::conj(H[k]);
    }
    std::vector<int> h(kN);
    for (int n = 0; n < kN; n++) {
        std::complex<double> s = 0;
        for (int k = 0; k < kN; k++)
            s += H[k] * std::polar(1.0, 2 * kPi * k * n / kN);
        h[n] = Clamp16(s.real() / kN * 32768.0);
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: amr_tablegen OUT.cpp\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by amr_tablegen from the formulas in its source; do not edit.\n");
    std::fprintf(out, "#include \"hsyn_amr_tables.h\"\n\n");

    std::vector<int> v;
    for (int i = 0; i <= 128; i++)
        v.push_back(Clamp16(32768.0 * std::cos(i * kPi / 128)));
    Write(out, "mTenAW_cos_table", v);
    v.clear();
    for (int i = 0; i <= 32; i++)
        v.push_back(Clamp16(32768.0 * std::log2(1.0 + i / 32.0)));
    Write(out, "mTenAW_log2_table", v);
    v.clear();
    for (int i = 0; i <= 32; i++)
        v.push_back(Clamp16(16384.0 * std::pow(2.0, i / 32.0)));
    Write(out, "mTenAW_pow2_table", v);
    v.clear();
    for (int i = 0; i <= 48; i++)
        v.push_back(Clamp16(16384.0 / std::sqrt((16 + i) / 64.0)));
    Write(out, "mTenAW_isqrt_table", v);

    v.clear();
    for (int p = 0; p < 4; p++) {
        const std::vector<int> h = Interpolator(-15, 32, p / 4.0, 0.94, 32768.0 * 0.999);
        v.insert(v.end(), h.begin(), h.end());
    }
    Write(out, "mTenAW_inter4", v);
    for (int f = 1; f <= 4; f++) {
        Write(out, "mTenAW_FirUp_" + std::to_string(f), Interpolator(-11, 24, f / 5.0, 1.0, 32768.0 * 0.999));
    }
    Write(out, "mTenAW_PhImpLow", Dispersion(800.0, 3.0));
    Write(out, "mTenAW_PhImpMid", Dispersion(2400.0, 1.5));
    return std::fclose(out) == 0 ? 0 : 1;
}
