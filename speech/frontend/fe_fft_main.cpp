// fe_fft: runs one of the front end's fixed-point FFTs on integers read from standard input and
// writes the output words, one per line; for checking the transforms against other tools.
//
//   fe_fft 512   reads 1024 words (512 complex values, real then imaginary), writes 1024
//   fe_fft 256   reads 256 real samples, writes 258 words (bins 0 to 128, real then imaginary)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/fft.h"

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "512") != 0 && std::strcmp(argv[1], "256") != 0)) {
        std::fprintf(stderr, "usage: fe_fft 512|256 < words\n");
        return 2;
    }
    const bool bComplex = std::strcmp(argv[1], "512") == 0;
    const size_t nIn = bComplex ? 1024 : 256;
    std::vector<int32_t> data(bComplex ? 1024 : 258, 0);
    for (size_t i = 0; i < nIn; ++i) {
        long value = 0;
        if (std::scanf("%ld", &value) != 1 || value < INT32_MIN || value > INT32_MAX) {
            std::fprintf(stderr, "fe_fft: expected %zu 32-bit integers, got %zu\n", nIn, i);
            return 1;
        }
        data[i] = static_cast<int32_t>(value);
    }
    if (bComplex)
        QVNIT_ISQE_FFT_512(data.data(), 512);
    else
        QVNIT_ISQE_FFT_256(data.data());
    for (int32_t word : data)
        std::printf("%d\n", word);
    return 0;
}
