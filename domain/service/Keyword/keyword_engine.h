#pragma once
// Thin holders of the listening libraries' handles for the keyword job: CKeywordEngine over the
// keyword spotter (QVK_), CClapEngine over the double-clap detector (QVN_DCD_). Run feeds one
// input at most once and advances the library over it: 2 detection, 1 input consumed, 0 nothing
// to do or a failure.
#include <cstdint>

#include "clap/qvn_dcd.h"
#include "keyword/qvk.h"

class CKeywordEngine {
public:
    int32_t Create(const char* version, _QVK_InitParam* param);
    int32_t Initialize();
    int32_t Start();
    int32_t Stop();
    int32_t Destroy();
    int32_t GetResult(_QVK_Result* result, uint32_t* length);
    // A frame of 39 floats as `units` 16-bit units.
    int32_t Run(void* block, int32_t units);

private:
    QVK_HANDLE m_hHandle = nullptr;
    int32_t m_nStatus = 0;
    int32_t m_nBlocks = 0;
    int32_t m_nUnits = 0;
};

class CClapEngine {
public:
    int32_t Create(const char* version, _QVN_DCD_InitParam* param);
    int32_t Initialize();
    int32_t Start();
    int32_t Stop();
    int32_t Destroy();
    int32_t GetResult();
    // `count` int16 values: pairs of channel 3 and channel 1 at 8 kHz.
    int32_t Run(int16_t* samples, int32_t count);

private:
    QVN_DCD_HANDLE m_hHandle = nullptr;
    int32_t m_nBlocks = 0;
    int32_t m_nSamples = 0;
};
