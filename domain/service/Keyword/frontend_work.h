#pragma once
// The front-end job of "/Keyword" on "FrontendWorker": channel 3 of the PCM ring in 400-sample
// blocks through the speech front end, every finished 39-value frame into the feature ring (its
// only writer), with the PCM position it had consumed as the stamp. The noise reduction follows
// the actuation mode it is started with. The front end is one per process: every call into it,
// here and in the keyword job, is made under KEYWORD_FrontEndLock.
#include <cstdint>
#include <mutex>

#include "worker/work.h"

struct FEATURE_RING_T;
struct RECORD_RING_T;

std::mutex& KEYWORD_FrontEndLock();
// The front end's noise-reduction mode for an actuation mode: MMSE with dereverberation while the
// robot stands (home and shop), none otherwise.
int32_t KEYWORD_NoiseReduction(int32_t actuationMode);

class CFrontendWork : public IWork {
public:
    CFrontendWork(RECORD_RING_T* pcmRing, FEATURE_RING_T* featureRing)
        : m_nRunning(0), m_pstPcm(pcmRing), m_pstFeature(featureRing), m_pcm_buffer_read_offset(0) {}

    // data: the int32 actuation mode.
    void DoProcess(const char* data, int length) override;
    int DoFinalize() override;

private:
    // One block into the front end and its frames into the ring.
    void Process(const int16_t* block);

    int32_t m_nRunning;
    RECORD_RING_T* m_pstPcm;
    FEATURE_RING_T* m_pstFeature;
    uint32_t m_pcm_buffer_read_offset;
};
