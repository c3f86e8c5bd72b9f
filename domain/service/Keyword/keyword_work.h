#pragma once
// The listening job of "/Keyword" on "KeywordWorker". Job argument 0: the feature ring's frames
// into the keyword spotter until a keyword, then 0x1105 with the stretches of both rings that
// hold the utterance. Argument 1: 8 kHz pairs of channels 3 and 1 of the PCM ring into the
// double-clap detector until a double clap, then 0x1106 with its PCM position. One detection
// ends the job; a stop ends it without publishing. Listening starts at the newest data.
#include <cstdint>

#include "clap/qvn_dcd.h"
#include "keyword/qvk.h"
#include "worker/work.h"

class CClapEngine;
class CKeywordEngine;
class CKeywordServiceMessage;
class CVRServiceMessage;
struct FEATURE_RING_T;
struct RECORD_RING_T;

struct KeywordSpan_t {
    uint32_t nFeatureStart;
    uint32_t nFeatureEnd;
    uint32_t nPcmStart;
    uint32_t nPcmEnd;
};
// The rings' stretches of a keyword of `length` frames: `stamp` is the PCM position of the
// newest frame, `readOffset` the feature entry after the last frame the spotter took. 0.4 s of
// audio and 40 frames of lead, 0.5 s and 50 frames after; audio in whole blocks, features in
// whole frames.
KeywordSpan_t KEYWORD_Span(uint32_t stamp, uint32_t length, uint32_t readOffset);
// The PCM position of a double clap reported with `margin` when the reader was at `readOffset`.
uint32_t KEYWORD_ClapPosition(uint32_t readOffset, int32_t margin);
// The spotter's set-up file for an actuation mode; any mode but shop-stopped takes the home one.
const char* KEYWORD_SetupFile(int32_t actuationMode);

class CKeywordWork : public IWork {
public:
    CKeywordWork(RECORD_RING_T* pcmRing, FEATURE_RING_T* featureRing, CKeywordServiceMessage* keywordMessage,
                 CVRServiceMessage* vrMessage);

    // data: the int32 job argument.
    void DoProcess(const char* data, int length) override;
    int DoFinalize() override;
    // Only while the job is idle.
    void SetFrontEndMode(int32_t mode);

    int32_t KeywordEngineStart();
    int32_t KeywordEngineRun(uint32_t* length, int32_t* index);
    int32_t ClapEngineStart();
    int32_t ClapEngineRun(int32_t* margin);

private:
    bool Running() const { return __atomic_load_n(&m_nLoopOk, __ATOMIC_ACQUIRE) == 1; }
    void SpotKeyword();
    void DetectClap();

    int32_t m_nLoopOk;
    RECORD_RING_T* m_pstPcm;
    FEATURE_RING_T* m_pstFeature;
    CKeywordEngine* m_KEYWORDEngine;
    CClapEngine* m_CLAPWORDEngine;
    uint32_t m_feature_buffer_read_offset;
    uint32_t m_pcm_buffer_read_offset;
    KeywordSpan_t m_stSpan;
    uint32_t m_nKeywordLength;
    int32_t m_nKeywordIndex;
    _QVK_InitParam m_stInitParam;
    char m_acModelRoot[4096];  // "/usr/VRDB/" on this machine
    int32_t m_nEngineResult;
    _QVN_DCD_InitParam m_stClapParam;
    int32_t m_nClapResult;
    int32_t m_nClapMargin;
    uint32_t m_nClapPosition;
    int32_t m_eActuationMode;
    CKeywordServiceMessage* m_poKeywordMessage;
    CVRServiceMessage* m_poVRMessage;
};
