/*
 * Wraps the two detection libraries so that the caller can push one input and learn whether
 * something was detected. Create, Initialize and Start come before Run, Stop and Destroy after it.
 * Both Run methods loop on the library's Advance call, whose status decides whether to feed the
 * input, go on or return. The print flag is shared by all CKeywordEngine objects: the last Create
 * sets it.
 */
#include "Keyword/keyword_engine.h"

#include "library/navi_print.h"

namespace {
// Word 5 of the last spotter parameters: 0 prints every detection.
int32_t g_nPrintFlag = 0;

// The command word of each keyword index after the robot's name.
const char* const kCommandWords[] = {"이리와",     "청소해",   "그만해", "충전해",
                                     "여기청소해", "청소시작", "정지",   "충전"};
constexpr int32_t kCommandCount = static_cast<int32_t>(sizeof(kCommandWords) / sizeof(kCommandWords[0]));
}  // namespace

int32_t CKeywordEngine::Create(const char*, _QVK_InitParam* param) {
    // Drops the old handle without destroying it, so Destroy has to come first when an engine is
    // created again.
    m_hHandle = nullptr;
    g_nPrintFlag = param != nullptr ? param->mode : 0;
    // The spotter's interface version, whatever the caller names.
    return QVK_Create("0.4", param, &m_hHandle);
}

int32_t CKeywordEngine::Initialize() {
    m_nBlocks = 0;
    return QVK_Initialize(m_hHandle);
}

int32_t CKeywordEngine::Start() {
    const int32_t nResult = QVK_Start(m_hHandle);
    // The counters restart whether or not the library reports success.
    m_nBlocks = 0;
    m_nUnits = 0;
    return nResult;
}

int32_t CKeywordEngine::Stop() {
    const int32_t nResult = QVK_Stop(m_hHandle);
    m_nBlocks = 0;
    m_nUnits = 0;
    return nResult;
}

int32_t CKeywordEngine::Destroy() {
    return QVK_Destroy(m_hHandle);
}

// `result` must not be null. Its length and index are read whatever the library returns, so the
// caller should look at the return value before using them. An index outside the table, such as 8,
// is printed without a word.
int32_t CKeywordEngine::GetResult(_QVK_Result* result, uint32_t* length) {
    const int32_t nResult = QVK_GetResult(m_hHandle, result);
    *length = result->length;
    if (g_nPrintFlag == 0) {
        const int32_t nIndex = result->index;
        if (nIndex >= 0 && nIndex < kCommandCount)
            NAVI_Print("\n\n\n(%d)더스트렐 %s\n\n\n\n", nIndex, kCommandWords[nIndex]);
        else
            NAVI_Print("\n\n\n(%d)--;;;;;;n\n\n\n", nIndex);
    }
    return nResult;
}

// Feeds `block` when the library first reports QVK_STATUS_RECOGNITION_RESULT; the second time
// units is 0 and 1 is returned. A voicing status that comes before the feeding returns 2 with the
// block not yet handed over.
int32_t CKeywordEngine::Run(void* block, int32_t units) {
    for (;;) {
        if (QVK_Advance(m_hHandle, &m_nStatus) < 0)
            return 0;
        switch (m_nStatus) {
            case QVK_STATUS_START_OF_VOICING:
            case QVK_STATUS_END_OF_VOICING:
                return 2;
            case QVK_STATUS_RECOGNITION_RESULT: {
                if (units == 0)
                    return 1;
                // Units are two bytes each: a frame of 39 floats is 78 units and 156 bytes.
                const uint32_t nBytes = static_cast<uint32_t>(2 * units);
                _QVK_Buffer stBuffer{block, nBytes, nBytes};
                const int32_t nPut = QVK_PutAudio(m_hHandle, &stBuffer, 0);
                ++m_nBlocks;
                m_nUnits += units;
                units = 0;
                if (nPut != QVK_OK)
                    return 1;
                break;
            }
            // These statuses ask nothing of the caller, so the loop simply advances again.
            case 2:
            case 3:
                break;
            default:
                return 0;
        }
    }
}

int32_t CClapEngine::Create(const char*, _QVN_DCD_InitParam* param) {
    m_hHandle = nullptr;
    return QVN_DCD_Create("0.1", param, &m_hHandle);
}

int32_t CClapEngine::Initialize() {
    m_nBlocks = 0;
    m_nSamples = 0;
    return QVN_DCD_Initialize(m_hHandle);
}

int32_t CClapEngine::Start() {
    m_nBlocks = 0;
    m_nSamples = 0;
    return QVN_DCD_Start(m_hHandle);
}

int32_t CClapEngine::Stop() {
    m_nBlocks = 0;
    m_nSamples = 0;
    return QVN_DCD_Stop(m_hHandle);
}

int32_t CClapEngine::Destroy() {
    return QVN_DCD_Destroy(m_hHandle);
}

int32_t CClapEngine::GetResult() {
    return QVN_DCD_Getresult(m_hHandle);
}

// Works like the keyword Run: setting count to 0 after feeding makes the next request for audio
// return 1 instead of feeding the same samples twice.
int32_t CClapEngine::Run(int16_t* samples, int32_t count) {
    int32_t nCode = -1;
    for (;;) {
        if (QVN_DCD_Advance(m_hHandle, &nCode) < 0)
            return 0;
        // Intermediate codes, from the initial -1 up to a candidate second clap, are no result
        // yet; only DCD_CLAP_DETECTION counts as a detection.
        if (nCode >= -1 && nCode <= DCD_CANDIDATE_SECOND_CLAP_DETECTION)
            continue;
        if (nCode == DCD_CLAP_DETECTION)
            return 2;
        if (nCode != DCD_NEED_MORE_AUDIO)
            return 0;
        if (count == 0)
            return 1;
        _QVN_DCD_Buffer stBuffer{samples, static_cast<uint32_t>(2 * count), 4};
        const int32_t nPut = QVN_DCD_PutAudio(m_hHandle, &stBuffer, 0);
        ++m_nBlocks;
        m_nSamples += count;
        count = 0;
        if (nPut != DCD_OK)
            return 1;
    }
}
