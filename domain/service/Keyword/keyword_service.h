#pragma once
// The keyword service "/Keyword": owns the microphones and the voice input's two shared-memory
// rings, and runs the four long jobs on workers of their own - recording into the PCM ring, the
// front end into the feature ring, keyword or clap listening, and the factory microphone check.
// The sound coordinator drives it by message; the jobs publish their results on "Keyword".
//
// Parameters: "RecordWorkerPriority" (recording and the microphone check),
// "FrontendWorkerPriority", "KeywordWorkerPriority" (0 without them) and "MIC_Channel" (the
// capture's channel count, 4 or 2; without it the capture does not open).
#include <cstdint>

#include "service/aservice.h"
#include "service/inotify.h"

namespace OSAC {
class CSharedMemory;
}
class CCheckMICWork;
class CFrontendWork;
class CKeywordServiceMessage;
class CKeywordWork;
class CRecordDeviceDriver;
class CRecordWork;
class CVRServiceMessage;
class CWorker;
struct FEATURE_RING_T;
struct RECORD_RING_T;

class CKeywordService : public AService, public INotify {
public:
    CKeywordService();
    ~CKeywordService() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;
    void OnNotify(void* argument) override;

private:
    // Opens the ring `name`, or creates it with `size` bytes; its headers are zeroed either way.
    // Null when it can be neither opened nor created.
    void* MapRing(const char* name, int size, OSAC::CSharedMemory** memory, bool* created);
    void KeywordMode(int32_t mode);
    void ClapMode();
    // Stop the job and wait until its worker is idle.
    void StopKeyword(bool clapMode);
    void StopFrontend();
    void StartJob(CWorker* worker, int32_t argument);
    void FinalizeWorker(CWorker** worker);
    void ReleaseRing(OSAC::CSharedMemory** memory);

    CWorker* m_pcRecordWorker;
    CRecordWork* m_piRecordWork;
    CWorker* m_pcFrontendWorker;
    CFrontendWork* m_piFrontendWork;
    CWorker* m_pcKeywordWorker;
    CKeywordWork* m_piKeywordWork;
    CWorker* m_pcCheckMICWorker;
    CCheckMICWork* m_piCheckMICWork;
    CKeywordServiceMessage* m_pKeywordMessage;
    CKeywordServiceMessage* m_pCheckMICMessage;
    CVRServiceMessage* m_pVRMessage;
    CRecordDeviceDriver* m_pRecordDevice;
    OSAC::CSharedMemory* m_pPCMSharedMemory;
    OSAC::CSharedMemory* m_pFeatureSharedMemory;
    RECORD_RING_T* pPCMSharedBuffer;
    FEATURE_RING_T* pFeatureSharedBuffer;
    bool m_bPCMBufferCreated;
    bool m_bFeatureBufferCreated;
    int32_t m_eFrontEndMode;
};
