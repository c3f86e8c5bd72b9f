#pragma once
// Drives the double-clap detector as the clap listening job does: 8 kHz blocks of 256 samples
// put as interleaved pairs, Advance until the detector needs audio, and after each double clap
// its margin is read and the detector starts again.
#include <cstdint>
#include <vector>

#include "clap/qvn_dcd.h"

struct SClapReport {
    int32_t margin;
    double seconds;  // input time when the second clap was accepted
};

class CClapListener {
public:
    static constexpr uint32_t BLOCK_SAMPLES = 256;

    // Creates and starts the process's detector; false when it cannot.
    bool Open();
    void Close();
    // One block of BLOCK_SAMPLES samples; a double clap it completes is appended to `reports`.
    bool Listen(const int16_t* block, std::vector<SClapReport>* reports);

private:
    QVN_DCD_HANDLE m_handle = nullptr;
    uint64_t m_nSamples = 0;
    double m_dSecondClap = -1.0;
};
