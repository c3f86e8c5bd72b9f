#include "clap/clap_listener.h"

bool CClapListener::Open() {
    _QVN_DCD_InitParam param{8000, 1};
    m_nSamples = 0;
    m_dSecondClap = -1.0;
    return QVN_DCD_Create("0.1", &param, &m_handle) == DCD_OK && QVN_DCD_Initialize(m_handle) == DCD_OK &&
           QVN_DCD_Start(m_handle) == DCD_OK;
}

void CClapListener::Close() {
    if (m_handle == nullptr)
        return;
    QVN_DCD_Stop(m_handle);
    QVN_DCD_Destroy(m_handle);
    m_handle = nullptr;
}

bool CClapListener::Listen(const int16_t* block, std::vector<SClapReport>* reports) {
    int16_t pairs[2 * BLOCK_SAMPLES];
    for (uint32_t i = 0; i < BLOCK_SAMPLES; ++i)
        pairs[2 * i] = pairs[2 * i + 1] = block[i];
    _QVN_DCD_Buffer buf{pairs, sizeof(pairs), 4};
    if (QVN_DCD_PutAudio(m_handle, &buf, 0) != DCD_OK)
        return false;
    m_nSamples += BLOCK_SAMPLES;
    const double now = static_cast<double>(m_nSamples) / 8000.0;
    int32_t result = -1;
    // Each call analyses at most one frame: a block never needs more than a few hundred calls.
    for (int32_t call = 0; call < 1000; ++call) {
        // An analysis that ended on its own leaves its last result behind; the next call feeds.
        if (QVN_DCD_Advance(m_handle, &result) < 0)
            result = -1;
        if (result == DCD_CANDIDATE_SECOND_CLAP_DETECTION && m_dSecondClap < 0.0)
            m_dSecondClap = now;
        else if (result == DCD_OK || result == DCD_FIRST_CLAP_ONLY)
            m_dSecondClap = -1.0;
        if (result == DCD_NEED_MORE_AUDIO)
            return true;
        if (result == DCD_CLAP_DETECTION) {
            reports->push_back({QVN_DCD_Getresult(m_handle), m_dSecondClap});
            m_dSecondClap = -1.0;
            QVN_DCD_Stop(m_handle);
            return QVN_DCD_Start(m_handle) == DCD_OK;
        }
    }
    return true;
}
