/*
 * Listens for one keyword or one double clap per job and publishes where in the rings it lies.
 * DoProcess raises the running flag, makes the engine objects and picks SpotKeyword or DetectClap
 * by the job argument. Both follow the same steps: create the engine, take a read position, feed
 * it blocks as the writer completes them, publish a hit, then stop and destroy the engine.
 * DoFinalize acts through the shared running flag, which the loops and their waits check.
 */
#include "Keyword/keyword_work.h"

#include <cstring>
#include <mutex>

#include "Keyword/frontend_work.h"
#include "Keyword/keyword_engine.h"
#include "Keyword/keyword_rings.h"
#include "catalog/keyword_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/vr_service_message.h"
#include "frontend/frontend.h"
#include "library/navi_print.h"
#include "osal/host.h"

namespace {

constexpr char kModelRoot[] = "/usr/VRDB/";
constexpr char kHomeSetup[] = "/keyword/silence/kws_setup.txt";
constexpr char kShopSetup[] = "/keyword/kiosk/kws_setup.txt";
// The keyword's length counts 160 samples a frame; leads and tails of the stretches.
constexpr int64_t kSamplesPerFrame = 160;
// In samples at 16 kHz: 6400 is 0.4 s, or 40 frames of 160, and so matches kFeatureLeadFrames.
constexpr int64_t kPcmLead = 6400;
constexpr int64_t kPcmTail = 8000;
constexpr int64_t kFeatureLeadFrames = 40;
// Counted in ring entries, unlike the lead above, which is in frames; KEYWORD_Span adds it without
// multiplying.
constexpr int64_t kFeatureTail = 1950;
constexpr int64_t kClapLead = 1600;
// One detector block: 512 frames at 16 kHz, or 32 ms, give 256 pairs at 8 kHz.
constexpr int32_t kClapPairs = 256;
constexpr uint32_t kClapFrames = 2 * kClapPairs;

// `value` wrapped into [0, size), then down to a multiple of `unit`.
uint32_t Wrap(int64_t value, uint32_t size, uint32_t unit) {
    const uint32_t wrapped = VOICERING_Distance(value, 0, size);
    return wrapped - wrapped % unit;
}

// A library call's result, printed when it failed; the job goes on either way.
int32_t Checked(const char* what, int32_t result) {
    if (result != 0) {
        NAVI_Print("\nError in %s (Reason ID: %d)\n", what, result);
        NAVI_Print("\nNow exiting !!!\n");
    }
    return result;
}

}  // namespace

// Works in signed 64-bit numbers, since a start near the beginning of the ring goes below zero
// before Wrap brings it back. With length 60 and stamp 48000 the audio runs from 48000 - 9600 -
// 6400 = 32000 to 56000, before wrapping and rounding; the features start 60 + 40 = 100 frames
// before `readOffset`. Both ends round down, and after wrapping an end may be smaller than its
// start.
KeywordSpan_t KEYWORD_Span(uint32_t stamp, uint32_t length, uint32_t readOffset) {
    const int64_t pcm = RECORD_RING_FRAMES;
    const int64_t features = FEATURE_RING_ENTRIES;
    const int64_t values = FEATURE_RING_FRAME_VALUES;
    KeywordSpan_t span;
    span.nPcmStart =
        Wrap(static_cast<int64_t>(stamp) - kSamplesPerFrame * length - kPcmLead, pcm, KEYWORD_PCM_BLOCK);
    span.nPcmEnd = Wrap(static_cast<int64_t>(stamp) + kPcmTail, pcm, KEYWORD_PCM_BLOCK);
    span.nFeatureStart =
        Wrap(static_cast<int64_t>(readOffset) - (static_cast<int64_t>(length) + kFeatureLeadFrames) * values,
             features, values);
    span.nFeatureEnd = Wrap(static_cast<int64_t>(readOffset) + kFeatureTail, features, values);
    return span;
}

// `margin` counts 160-sample frames back from the read position, with 1600 samples, 0.1 s, of
// lead. Margin 10 at offset 20000 gives 20000 - 1600 - 1600 = 16800, before wrapping and rounding
// down to a block.
uint32_t KEYWORD_ClapPosition(uint32_t readOffset, int32_t margin) {
    return Wrap(static_cast<int64_t>(readOffset) - kSamplesPerFrame * margin - kClapLead, RECORD_RING_FRAMES,
                KEYWORD_PCM_BLOCK);
}

const char* KEYWORD_SetupFile(int32_t actuationMode) {
    return actuationMode == eACTUATIONMODE_SHOP_STOP ? kShopSetup : kHomeSetup;
}

CKeywordWork::CKeywordWork(RECORD_RING_T* pcmRing, FEATURE_RING_T* featureRing,
                           CKeywordServiceMessage* keywordMessage, CVRServiceMessage* vrMessage)
    : m_nLoopOk(0),
      m_pstPcm(pcmRing),
      m_pstFeature(featureRing),
      m_KEYWORDEngine(nullptr),
      m_CLAPWORDEngine(nullptr),
      m_feature_buffer_read_offset(0),
      m_pcm_buffer_read_offset(0),
      m_stSpan{},
      m_nKeywordLength(static_cast<uint32_t>(-1)),
      m_nKeywordIndex(-1),
      m_stInitParam{},
      m_acModelRoot{},
      m_nEngineResult(0),
      m_stClapParam{8000, 1},
      m_nClapResult(0),
      m_nClapMargin(-1),
      m_nClapPosition(0),
      m_eActuationMode(0),
      m_poKeywordMessage(keywordMessage),
      m_poVRMessage(vrMessage) {}

// SpotKeyword reads the mode more than once, for the caching request and for the set-up file, so a
// change in between could mix two modes.
void CKeywordWork::SetFrontEndMode(int32_t mode) {
    NAVI_Print("SetFrontEndMode(%d)\n\n", mode);
    m_eActuationMode = mode;
}

int CKeywordWork::DoFinalize() {
    KEYWORD_StopJob("CKeywordWork", &m_nLoopOk);
    return 0;
}

void CKeywordWork::DoProcess(const char* data, int length) {
    // Stays -1 when the data is missing or too short, which leads to the error branch below, where
    // nothing is listened to.
    int32_t nArgument = -1;
    if (data != nullptr && length >= static_cast<int>(sizeof(nArgument)))
        std::memcpy(&nArgument, data, sizeof(nArgument));
    // A stop that arrives before this line is overwritten, which is why StopKeyword in the service
    // repeats its request until the worker is idle.
    __atomic_store_n(&m_nLoopOk, 1, __ATOMIC_RELEASE);
    m_nKeywordIndex = -1;
    m_nClapPosition = 0;
    m_KEYWORDEngine = new CKeywordEngine();
    m_CLAPWORDEngine = new CClapEngine();
    if (nArgument == 0)
        SpotKeyword();
    else if (nArgument == 1)
        DetectClap();
    else
        NAVI_Print("[KeyS] DX error state !!!\n");
    delete m_KEYWORDEngine;
    m_KEYWORDEngine = nullptr;
    delete m_CLAPWORDEngine;
    m_CLAPWORDEngine = nullptr;
}

void CKeywordWork::SpotKeyword() {
    std::memset(&m_stInitParam, 0, sizeof(m_stInitParam));
    m_stInitParam.sampleRate = 16000;
    m_stInitParam.mode = 0;
    m_stInitParam.word4 = 1;
    m_stInitParam.word2 = 1;
    if (HOST_ResolvePath(kModelRoot, m_acModelRoot, static_cast<int>(sizeof(m_acModelRoot))) == nullptr)
        m_acModelRoot[0] = '\0';
    // Points into a member, so the path stays valid as long as the job object, not just for this
    // call.
    m_stInitParam.root = m_acModelRoot;
    if (m_eActuationMode == eACTUATIONMODE_HOME_STOP)
        m_poVRMessage->CachingActivate();
    else if (m_eActuationMode == eACTUATIONMODE_SHOP_STOP)
        m_poVRMessage->CachingDeActivate();
    m_stInitParam.setupFile = KEYWORD_SetupFile(m_eActuationMode);
    NAVI_Print("[rootpath]%s\n", kModelRoot);
    NAVI_Print("[fnConfig]%s\n\n", m_stInitParam.setupFile);
    m_stInitParam.inputType = 0;
    m_nEngineResult = Checked("m_KEYWORDEngine Create", m_KEYWORDEngine->Create("0.4", &m_stInitParam));

    KeywordEngineStart();
    uint32_t nLength = static_cast<uint32_t>(-1);
    if (KeywordEngineRun(&nLength, &m_nKeywordIndex) == 1) {
        m_nKeywordLength = nLength;
        // The stamp comes from the entry at the writer's index, not at this job's read position;
        // the modulo keeps the index inside the ring.
        const uint32_t nWrite = VOICERING_LoadWriteIndex(&m_pstFeature->nWriteIndex) % FEATURE_RING_ENTRIES;
        const uint32_t nStamp = static_cast<uint32_t>(m_pstFeature->asEntries[nWrite].fPcmStamp);
        m_stSpan = KEYWORD_Span(nStamp, nLength, m_feature_buffer_read_offset);
        m_feature_buffer_read_offset = m_stSpan.nFeatureEnd;
        m_poKeywordMessage->KeywordPublishResult(
            static_cast<int>(m_stSpan.nFeatureStart), static_cast<int>(m_stSpan.nFeatureEnd),
            static_cast<int>(m_stSpan.nPcmStart), static_cast<int>(m_stSpan.nPcmEnd), m_nKeywordIndex);
    }
    // Reached after a hit and after a stop alike, so the engine is shut down before DoProcess
    // deletes its object.
    m_nEngineResult = Checked("m_KEYWORDEngine Stop", m_KEYWORDEngine->Stop());
    m_nEngineResult = Checked("m_KEYWORDEngine Destroy", m_KEYWORDEngine->Destroy());
}

void CKeywordWork::DetectClap() {
    // 8000 is the sample rate that ClapEngineRun makes by taking every second 16 kHz frame.
    m_stClapParam = {8000, 1};
    m_nClapResult = Checked("m_CLAPWORDEngine Create", m_CLAPWORDEngine->Create("0.1", &m_stClapParam));
    ClapEngineStart();
    if (ClapEngineRun(&m_nClapMargin) == 1) {
        m_nClapPosition = KEYWORD_ClapPosition(m_pcm_buffer_read_offset, m_nClapMargin);
        m_poKeywordMessage->ClapPublishResult(static_cast<int>(m_nClapPosition));
    }
    m_nClapResult = Checked("m_CLAPWORDEngine Stop", m_CLAPWORDEngine->Stop());
    m_nClapResult = Checked("m_CLAPWORDEngine Destroy", m_CLAPWORDEngine->Destroy());
}

int32_t CKeywordWork::KeywordEngineStart() {
    m_pcm_buffer_read_offset = KEYWORD_PcmStart(m_pstPcm);
    m_feature_buffer_read_offset = KEYWORD_FeatureStart(m_pstFeature);
    NAVI_Print("[CKeywordWork_KeywordEngineStart] m_pcm_buffer_read_offset: %d\n",
               static_cast<int>(m_pcm_buffer_read_offset));
    NAVI_Print("[CKeywordWork_KeywordEngineStart] pFeatureSharedBuffer: %d\n",
               static_cast<int>(m_feature_buffer_read_offset));
    Checked("m_KEYWORDEngine Initialize error...!!!", m_KEYWORDEngine->Initialize());
    const int32_t nStart = Checked("m_KEYWORDEngine Start error...!!!", m_KEYWORDEngine->Start());
    return static_cast<int16_t>(nStart);
}

int32_t CKeywordWork::KeywordEngineRun(uint32_t* length, int32_t* index) {
    *length = static_cast<uint32_t>(-1);
    // Taken again, so that frames which arrived while the engine was starting are skipped.
    m_feature_buffer_read_offset = KEYWORD_FeatureStart(m_pstFeature);
    NAVI_Print("[CKeywordWork_KeywordEngineStart] pFeatureSharedBuffer: %d\n",
               static_cast<int>(m_feature_buffer_read_offset));
    NAVI_Print("[CKeywordWork_KeywordEngineStart] pFeatureSharedBuffer->write_offset: %d\n",
               static_cast<int>(VOICERING_LoadWriteIndex(&m_pstFeature->nWriteIndex)));
    float afFrame[FEATURE_RING_FRAME_VALUES];
    while (Running()) {
        if (!KEYWORD_WaitFor(&m_pstFeature->nWriteIndex, m_feature_buffer_read_offset,
                             FEATURE_RING_FRAME_VALUES, FEATURE_RING_ENTRIES, &m_nLoopOk)) {
            NAVI_Print("[%s]Return by Interrupt\n", "KeywordEngineRun");
            return 0;
        }
        for (uint32_t i = 0; i < FEATURE_RING_FRAME_VALUES; ++i) {
            afFrame[i] = m_pstFeature->asEntries[m_feature_buffer_read_offset].fNormalised;
            m_feature_buffer_read_offset =
                KEYWORD_Ahead(m_feature_buffer_read_offset, 1, FEATURE_RING_ENTRIES);
        }
        // 2 reports a detection; after any other result, an error code included, the loop just
        // takes the next frame.
        if (m_KEYWORDEngine->Run(afFrame, 2 * FEATURE_RING_FRAME_VALUES) != 2)
            continue;
        _QVK_Result stResult{};
        m_KEYWORDEngine->GetResult(&stResult, length);
        *index = stResult.index;
        {
            // The front end's reverberation estimate ends with the keyword.
            std::lock_guard<std::mutex> oLock(KEYWORD_FrontEndLock());
            FrontEnd_MFCC_Close();
        }
        break;
    }
    // A stop that arrives after the detection still wins: the result is 0 and nothing is
    // published. A length left at -1 also counts as no keyword.
    return *length != static_cast<uint32_t>(-1) && Running() ? 1 : 0;
}

int32_t CKeywordWork::ClapEngineStart() {
    // The clap run does not take this position again, unlike the keyword run, so audio that
    // arrives while the engine starts is still examined.
    m_pcm_buffer_read_offset = KEYWORD_PcmStart(m_pstPcm);
    Checked("m_KEYWORDEngine Initialize error...!!!", m_CLAPWORDEngine->Initialize());
    const int32_t nStart = Checked("m_CLAPWORDEngine Start error...!!!", m_CLAPWORDEngine->Start());
    return static_cast<int16_t>(nStart);
}

int32_t CKeywordWork::ClapEngineRun(int32_t* margin) {
    *margin = -1;
    int16_t anPairs[2 * kClapPairs];
    while (Running()) {
        // Waits for all 512 frames, so that the 256 steps of two below stay behind the writer.
        if (!KEYWORD_WaitFor(&m_pstPcm->nWriteIndex, m_pcm_buffer_read_offset, kClapFrames,
                             RECORD_RING_FRAMES, &m_nLoopOk))
            break;
        // Every second frame: 16 kHz halved to 8 kHz without filtering.
        for (int32_t k = 0; k < kClapPairs; ++k) {
            anPairs[2 * k] = m_pstPcm->anFrames[m_pcm_buffer_read_offset][3];
            anPairs[2 * k + 1] = m_pstPcm->anFrames[m_pcm_buffer_read_offset][1];
            m_pcm_buffer_read_offset = KEYWORD_Ahead(m_pcm_buffer_read_offset, 2, RECORD_RING_FRAMES);
        }
        if (m_CLAPWORDEngine->Run(anPairs, 2 * kClapPairs) != 2)
            continue;
        *margin = m_CLAPWORDEngine->GetResult();
        if (*margin < 1)
            NAVI_Print("Getresult error : %d\n", *margin);
        else
            NAVI_Print("clap fram margin : %d\n", *margin);
        break;
    }
    // -1 means that no detection was read; a stop also discards a margin already found, as in
    // KeywordEngineRun.
    if (*margin == -1 || !Running()) {
        NAVI_Print("[dcd_S] m_nLoopOk exit return: %d\n", __atomic_load_n(&m_nLoopOk, __ATOMIC_ACQUIRE));
        return 0;
    }
    return 1;
}
