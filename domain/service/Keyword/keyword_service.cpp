/*
 * Builds the voice input's shared-memory rings and jobs, and turns incoming messages into starts
 * and stops of those jobs. Recording fills the PCM ring, the front end turns that audio into
 * feature frames in the second ring, and the listening job reads one or the other depending on its
 * argument. OnInitialize builds everything, OnStart opens the capture and starts recording, and
 * OnStop ends recording. OnFinalize ends the worker threads before it frees what their jobs point
 * to. The other jobs run only when OnMessage asks for them.
 */
#include "Keyword/keyword_service.h"

#include <cstdlib>
#include <cstring>

#include "Keyword/check_mic_work.h"
#include "Keyword/frontend_work.h"
#include "Keyword/keyword_rings.h"
#include "Keyword/keyword_work.h"
#include "Keyword/record_work.h"
#include "catalog/keyword_service_message.h"
#include "catalog/vr_service_message.h"
#include "driver/record_device_driver.h"
#include "library/navi_print.h"
#include "osac/shared_memory.h"
#include "osal/debug.h"
#include "osal/task.h"
#include "registry/class_entry.h"
#include "worker/worker.h"

REGISTER_CLASS_FOR_NAME(IService, CKeywordService);

namespace {

constexpr int kJobDataBytes = 50;
// What the record and microphone check jobs are handed; they read none of it.
constexpr int kEmptyJobBytes = 10;
constexpr int kWaitMs = 10;

// A missing parameter is logged and gives 0; atoi also gives 0 for text that is not a number.
int Priority(AService* service, const char* name) {
    const char* pcValue = service->GetParameterValue(name);
    if (pcValue == nullptr) {
        DEBG_Print(eDEBG_ERROR, "%s: no %s in the parameter files: the worker runs at 0\n",
                   service->GetName(), name);
        return 0;
    }
    return std::atoi(pcValue);
}

bool IsBusy(CWorker* worker) {
    return worker != nullptr && worker->GetBusy() == 1;
}

}  // namespace

CKeywordService::CKeywordService()
    : m_pcRecordWorker(nullptr),
      m_piRecordWork(nullptr),
      m_pcFrontendWorker(nullptr),
      m_piFrontendWork(nullptr),
      m_pcKeywordWorker(nullptr),
      m_piKeywordWork(nullptr),
      m_pcCheckMICWorker(nullptr),
      m_piCheckMICWork(nullptr),
      m_pKeywordMessage(nullptr),
      m_pCheckMICMessage(nullptr),
      m_pVRMessage(nullptr),
      m_pRecordDevice(nullptr),
      m_pPCMSharedMemory(nullptr),
      m_pFeatureSharedMemory(nullptr),
      pPCMSharedBuffer(nullptr),
      pFeatureSharedBuffer(nullptr),
      m_bPCMBufferCreated(false),
      m_bFeatureBufferCreated(false),
      m_eFrontEndMode(0) {}

CKeywordService::~CKeywordService() {
    // Inside a destructor this runs the class's own OnFinalize. After an earlier OnFinalize it
    // finds only null pointers; after a failed OnInitialize it frees what had been made.
    OnFinalize();
}

// Returns the start of the mapped ring, whose first two 32-bit words are its header. A ring of at
// least `size` bytes is reused, a shorter one is dropped and made anew. On failure the memory
// object stays in `*memory` for ReleaseRing to free.
void* CKeywordService::MapRing(const char* name, int size, OSAC::CSharedMemory** memory, bool* created) {
    *memory = new OSAC::CSharedMemory();
    *created = false;
    // A ring of another size (left by another build) is replaced: it would be read past its end.
    if ((*memory)->Open(name) != 0 || (*memory)->GetSize() < size) {
        delete *memory;
        *memory = new OSAC::CSharedMemory();
        if (std::strcmp(name, RECORD_RING_NAME) == 0)
            NAVI_Print("[Keyword]Shared pcm buffer Create in the CKeywordService\n");
        else
            NAVI_Print("[Keyword]Shared feature buffer Create in the CKeywordService\n");
        *created = true;
        if ((*memory)->Create(name, size) != 0) {
            DEBG_Print(eDEBG_ERROR, "%s: the ring %s can be neither opened nor created (%s:%d)\n", GetName(),
                       name, __func__, __LINE__);
            *created = false;
            return nullptr;
        }
    }
    uint32_t* pnHeader = static_cast<uint32_t*>((*memory)->GetAddress());
    if (pnHeader == nullptr)
        return nullptr;
    // Every start begins both rings afresh; old contents stay until overwritten.
    pnHeader[1] = 0;
    // Word 0 is the write index that the readers wait on, so it goes through the helper instead of
    // a plain store.
    KEYWORD_StoreWriteIndex(&pnHeader[0], 0);
    return pnHeader;
}

int CKeywordService::OnInitialize() {
    const int nRecordPriority = Priority(this, "RecordWorkerPriority");
    const int nKeywordPriority = Priority(this, "KeywordWorkerPriority");
    const int nFrontendPriority = Priority(this, "FrontendWorkerPriority");
    m_pKeywordMessage = new CKeywordServiceMessage(GetName(), GetName());
    // The microphone check publishes from its own thread: a message object of its own, so that
    // it never writes into a frame the listening job is sending.
    m_pCheckMICMessage = new CKeywordServiceMessage(GetName(), GetName());
    m_pVRMessage = new CVRServiceMessage(GetName(), "/VR");
    m_pRecordDevice = new CRecordDeviceDriver();
    pPCMSharedBuffer = static_cast<RECORD_RING_T*>(
        MapRing(RECORD_RING_NAME, sizeof(RECORD_RING_T), &m_pPCMSharedMemory, &m_bPCMBufferCreated));
    pFeatureSharedBuffer = static_cast<FEATURE_RING_T*>(MapRing(
        FEATURE_RING_NAME, sizeof(FEATURE_RING_T), &m_pFeatureSharedMemory, &m_bFeatureBufferCreated));
    // Nothing is freed here; OnFinalize does that. The job and worker pointers are still null,
    // which is how OnStart, OnStop and OnMessage recognise a service that did not initialise.
    if (pPCMSharedBuffer == nullptr || pFeatureSharedBuffer == nullptr) {
        DEBG_Print(eDEBG_ERROR, "%s: cannot work without the shared-memory rings %s and %s\n", GetName(),
                   RECORD_RING_NAME, FEATURE_RING_NAME);
        return -1;
    }
    // The jobs keep bare ring pointers and each worker takes over its job, so the rings must
    // outlive the workers.
    m_piRecordWork = new CRecordWork(reinterpret_cast<char*>(pPCMSharedBuffer));
    m_pcRecordWorker = new CWorker("RecordWorker", m_piRecordWork, nRecordPriority, kJobDataBytes);
    m_piFrontendWork = new CFrontendWork(pPCMSharedBuffer, pFeatureSharedBuffer);
    m_pcFrontendWorker = new CWorker("FrontendWorker", m_piFrontendWork, nFrontendPriority, kJobDataBytes);
    m_piKeywordWork =
        new CKeywordWork(pPCMSharedBuffer, pFeatureSharedBuffer, m_pKeywordMessage, m_pVRMessage);
    m_pcKeywordWorker = new CWorker("KeywordWorker", m_piKeywordWork, nKeywordPriority, kJobDataBytes);
    // Both follow the rings: in a counting run listening starts, and each block is taken, at the
    // robot time of the audio, however busy the machine.
    m_pcFrontendWorker->FollowData();
    m_pcKeywordWorker->FollowData();
    m_piCheckMICWork = new CCheckMICWork(pPCMSharedBuffer, m_pCheckMICMessage);
    m_pcCheckMICWorker = new CWorker("CheckMICWorker", m_piCheckMICWork, nRecordPriority, kJobDataBytes);
    return 0;
}

int CKeywordService::OnStart() {
    if (m_piRecordWork == nullptr)
        return -1;
    const char* pcChannels = GetParameterValue("MIC_Channel");
    const int nChannels = pcChannels != nullptr ? std::atoi(pcChannels) : 0;
    // Handed over before the job starts: the record loop treats a null device as a failed read and
    // would only keep retrying.
    m_piRecordWork->SetRecordDevice(m_pRecordDevice);
    if (m_pRecordDevice->Open("plughw:0,0", nChannels) != 0) {
        DEBG_Print(eDEBG_ERROR, "%s: the microphones do not open with MIC_Channel %d: no recording\n",
                   GetName(), nChannels);
        return -1;
    }
    char acEmpty[kEmptyJobBytes] = {};
    m_pcRecordWorker->DoWork(acEmpty, sizeof(acEmpty));
    return 0;
}

int CKeywordService::OnStop() {
    if (m_piRecordWork == nullptr)
        return 0;
    // The record loop looks at its flag between reads, so the job may still be inside a read for
    // up to 20 ms or in its 25 ms retry delay. Without the wait for an idle worker, the device
    // would be closed under a running read.
    m_piRecordWork->DoFinalize();
    while (IsBusy(m_pcRecordWorker))
        TASK_Delay(kWaitMs, 0);
    m_pRecordDevice->Close();
    return 0;
}

// Takes the member's address so that it can clear it. The stop comes before Join, because the
// recording loop does not end by itself and Join would wait for ever.
void CKeywordService::FinalizeWorker(CWorker** worker) {
    if (*worker == nullptr)
        return;
    (*worker)->DoFinalize();
    (*worker)->Join();
    delete *worker;  // and its job
    *worker = nullptr;
}

void CKeywordService::ReleaseRing(OSAC::CSharedMemory** memory) {
    // Deleting the object removes the name only when this service created it.
    delete *memory;
    *memory = nullptr;
}

int CKeywordService::OnFinalize() {
    // All four threads end before anything else goes, since their jobs use the message objects,
    // the rings and the record device.
    FinalizeWorker(&m_pcKeywordWorker);
    FinalizeWorker(&m_pcRecordWorker);
    FinalizeWorker(&m_pcFrontendWorker);
    FinalizeWorker(&m_pcCheckMICWorker);
    m_piKeywordWork = nullptr;
    m_piRecordWork = nullptr;
    m_piFrontendWork = nullptr;
    m_piCheckMICWork = nullptr;
    delete m_pKeywordMessage;
    m_pKeywordMessage = nullptr;
    delete m_pCheckMICMessage;
    m_pCheckMICMessage = nullptr;
    delete m_pVRMessage;
    m_pVRMessage = nullptr;
    ReleaseRing(&m_pPCMSharedMemory);
    ReleaseRing(&m_pFeatureSharedMemory);
    pPCMSharedBuffer = nullptr;
    pFeatureSharedBuffer = nullptr;
    delete m_pRecordDevice;
    m_pRecordDevice = nullptr;
    return 0;
}

// Returns once the listening worker is idle. The request is repeated in each pass because
// DoProcess raises its running flag when it begins, which would wipe out a stop given just before.
// `clapMode` only chooses the log text.
void CKeywordService::StopKeyword(bool clapMode) {
    while (IsBusy(m_pcKeywordWorker)) {
        m_piKeywordWork->DoFinalize();
        if (clapMode)
            NAVI_Print("TASK_Delay by m_pcKeywordWorker->GetBusy(%d) on Running\n",
                       m_pcKeywordWorker->GetBusy());
        else
            NAVI_Print("TASK_Delay by m_pcKeywordWorker->GetBusy(%d) on Stop\n",
                       m_pcKeywordWorker->GetBusy());
        TASK_Delay(kWaitMs, 0);
    }
}

void CKeywordService::StopFrontend() {
    while (IsBusy(m_pcFrontendWorker)) {
        NAVI_Print("m_piFrontendWork->DoFinalize()\n");
        m_piFrontendWork->DoFinalize();
        NAVI_Print("TASK_Delay by m_pcFrontendWorker->GetBusy(%d) on Running\n",
                   m_pcFrontendWorker->GetBusy());
        TASK_Delay(kWaitMs, 0);
    }
}

// Passes the argument as four raw bytes. For the keyword worker 0 means keyword and 1 double clap;
// the front-end worker gets the actuation mode.
void CKeywordService::StartJob(CWorker* worker, int32_t argument) {
    char acData[sizeof(argument)];
    std::memcpy(acData, &argument, sizeof(argument));
    worker->DoWork(acData, sizeof(acData));
}

// The old listening job must be idle before the mode changes, as a job reads the mode while it
// sets up its engine.
void CKeywordService::KeywordMode(int32_t mode) {
    StopKeyword(false);
    m_piKeywordWork->SetFrontEndMode(mode);
    StartJob(m_pcKeywordWorker, 0);
    NAVI_Print("TASK_Delay by m_pcFrontendWorker->GetBusy(%d) on Stop\n", m_pcFrontendWorker->GetBusy());
    // A front end already running in the same mode is left alone, so a repeated request restarts
    // only the listening job. An idle one, or one in another mode, is started with the new mode.
    if (!IsBusy(m_pcFrontendWorker) || m_eFrontEndMode != mode) {
        m_eFrontEndMode = mode;
        StopFrontend();
        StartJob(m_pcFrontendWorker, mode);
        NAVI_Print("TASK_Delay by m_pcFrontendWorker->GetBusy(%d) on Stop\n", m_pcFrontendWorker->GetBusy());
    }
}

// The clap detector reads the PCM ring directly and needs no features, so the front end is
// stopped. Listening starts first and need not wait for the front end to wind down.
void CKeywordService::ClapMode() {
    StopKeyword(true);
    StartJob(m_pcKeywordWorker, 1);
    StopFrontend();
}

// Returns 0 in every case, also for unknown types. Before a successful OnInitialize and after
// OnFinalize there are no workers, so messages are dropped.
int CKeywordService::OnMessage(AServiceMessage* message) {
    if (message == nullptr || m_pcKeywordWorker == nullptr)
        return 0;
    const int16_t nId = static_cast<int16_t>(message->GetMessageType());
    switch (nId) {
        case eKEYWORDSERVICE_REQUEST_FINALIZE_MSG:
            m_piKeywordWork->DoFinalize();
            break;
        case eKEYWORDSERVICE_REQUEST_START_MSG:
            StartJob(m_pcKeywordWorker, 0);
            break;
        case eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING:
            ClapMode();
            break;
        case eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP: {
            int32_t nMode = 0;
            // Both the stated length and the room in the payload must cover four bytes, or the
            // copy below would read past it.
            if (message->GetMessagePayloadLength() < static_cast<int>(sizeof(nMode)) ||
                message->GetPayloadCapacity() < static_cast<int>(sizeof(nMode))) {
                DEBG_Print(eDEBG_ERROR, "%s: 0x1104 without its actuation mode: ignored\n", GetName());
                break;
            }
            std::memcpy(&nMode, message->GetPayload(), sizeof(nMode));
            KeywordMode(nMode);
            break;
        }
        case eKEYWORDSERVICE_REQUEST_RECORD_FINALIZE_MSG:
            m_piRecordWork->DoFinalize();
            break;
        case eKEYWORDSERVICE_REQUEST_CHECK_MIC: {
            char acEmpty[kEmptyJobBytes] = {};
            m_pcCheckMICWorker->DoWork(acEmpty, sizeof(acEmpty));
            break;
        }
        case eKEYWORDSERVICE_REQUEST_FRONTEND_FINALIZE_MSG:
            // Unlike the other two finalize requests, this one holds the message handler until the
            // worker is idle.
            StopFrontend();
            break;
        default:
            break;
    }
    return 0;
}

void CKeywordService::OnNotify(void*) {}
