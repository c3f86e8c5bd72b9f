/*
 * Takes play requests from messages and keeps alive the objects and threads that turn them into
 * sound. OnInitialize creates the named semaphore and mutex first, then the list, the driver and
 * both workers, and sets up the speech engine; OnStart connects them and starts the handler. From
 * then on OnMessage passes play requests through Append into the list, which the handler empties
 * towards the player. StopWorkers has to join both threads before OnFinalize takes apart what they
 * share.
 */
#include "Playback/playback_service.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Playback/playback_list.h"
#include "Playback/playback_message_handle.h"
#include "Playback/playback_names.h"
#include "Playback/playback_work.h"
#include "Playback/tts_engine.h"
#include "catalog/playback_service_message.h"
#include "driver/playback_driver.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "registry/class_entry.h"
#include "worker/worker.h"

REGISTER_CLASS_FOR_NAME(IService, CPlaybackService);

namespace {

constexpr int kHandlerPriority = 6;
constexpr int kJobDataBytes = 50;

}  // namespace

CPlaybackService::CPlaybackService()
    : m_nMute(0), m_poHandle(nullptr), m_poPlayer(nullptr), m_bWorkersRunning(false) {}

// Covers a service destroyed without OnFinalize: the threads use objects owned here, so they are
// joined before the members go.
CPlaybackService::~CPlaybackService() {
    StopWorkers();
}

int CPlaybackService::OnInitialize() {
    DEBG_Print(eDEBG_INFO, "CPlaybackService::OnInitialize(void)\n");
    const char* pcPriority = GetParameterValue("PlaybackWorkerPriority");
    if (pcPriority == nullptr)
        DEBG_Print(eDEBG_ERROR,
                   "%s: no PlaybackWorkerPriority in the parameter files: the player runs at 0\n", GetName());
    // Text that is no number also gives 0, since atoi reports no error.
    const int nPlayerPriority = pcPriority != nullptr ? std::atoi(pcPriority) : 0;
    // Created afresh: what a killed run left under these names is replaced.
    if (m_oPlayerSemaphore.Create(PLAYBACK_PLAYER_SEMAPHORE, 0) != 0 ||
        m_oListMutex.Create(PLAYBACK_LIST_MUTEX, 0) != 0)
        DEBG_Print(eDEBG_ERROR, "%s: %s or %s cannot be created\n", GetName(), PLAYBACK_PLAYER_SEMAPHORE,
                   PLAYBACK_LIST_MUTEX);
    m_poMessage = std::make_unique<CPlaybackServiceMessage>(GetName(), GetName());
    m_poDriver = std::make_unique<CPlaybackDriver>();
    m_poList = std::make_unique<CPlaybackList>();
    // Built after the semaphore exists, because the constructor of CPlaybackWork opens it by name.
    // The raw pointers are kept for wiring only.
    m_poPlayer = new CPlaybackWork();
    m_poHandle = new CPlaybackMessageHandle();
    m_poPlayWorker = std::make_unique<CWorker>("PlaybackWorker", m_poPlayer, nPlayerPriority, kJobDataBytes);
    m_poHandleWorker =
        std::make_unique<CWorker>("PlaybackHandler", m_poHandle, kHandlerPriority, kJobDataBytes);
    // Set once both workers exist, since StopWorkers calls them without a null check.
    m_bWorkersRunning = true;
    m_poPlayer->SetPlaybackServiceMessage(m_poMessage.get());
    m_nMute = 0;
    SetUpEngine();
    return 0;
}

// The data folder is a robot path like every other: the engine gets its place under the root,
// with the trailing separator the engine appends its file names to.
void CPlaybackService::SetUpEngine() {
    const char* pcDataPath = GetParameterValue("TTSDBPath");
    char acHostPath[PATH_MAX];
    const size_t nLength = pcDataPath != nullptr ? std::strlen(pcDataPath) : 0;
    // One byte of the buffer is held back for the separator that may be added below: a resolved
    // path of PATH_MAX - 2 characters still leaves room for '/' and the closing zero.
    const char* pcHostPath =
        nLength > 0 ? HOST_ResolvePath(pcDataPath, acHostPath, static_cast<int>(sizeof(acHostPath)) - 1)
                    : nullptr;
    if (pcHostPath == nullptr) {
        DEBG_Print(eDEBG_ERROR, "%s: no usable TTSDBPath in the parameter files: texts give no sound\n",
                   GetName());
        return;
    }
    const size_t nHostLength = std::strlen(acHostPath);
    // Puts back a separator lost in resolving, and only if the parameter had one: for
    // "/usr/data/tts/", a result ending in "tts" becomes "tts/". The length test keeps the index
    // from falling below 0.
    if (pcDataPath[nLength - 1] == '/' && (nHostLength == 0 || acHostPath[nHostLength - 1] != '/')) {
        acHostPath[nHostLength] = '/';
        acHostPath[nHostLength + 1] = '\0';
    }
    if (TTS_Engine_Initialize(acHostPath) == 0)
        DEBG_Print(eDEBG_ERROR, "%s: the text-to-speech data set in %s is not usable: texts give no sound\n",
                   GetName(), pcDataPath);
}

int CPlaybackService::OnStart() {
    if (m_poPlayer == nullptr || m_poHandle == nullptr)
        return 0;
    m_poPlayer->SetPlaybackDevice(m_poDriver.get());
    m_poDriver->Open("default", 0);
    m_poHandle->SetPlaybackList(m_poList.get());
    m_poHandle->SetPlaybackWorker(m_poPlayWorker.get(), m_poPlayer);
    // Started last, because the handler works with the list and the player handed over above.
    m_poHandleWorker->DoWork(nullptr, 0);
    return 0;
}

int CPlaybackService::OnStop() {
    StopWorkers();
    return 0;
}

// The player first, so that a playing sound ends at its next write; then the handler, whose
// finalisation returns once its loop has ended.
void CPlaybackService::StopWorkers() {
    // OnStop, OnFinalize and the destructor all come here; the cleared flag makes a later call
    // return before it touches workers that OnFinalize has released.
    if (!m_bWorkersRunning)
        return;
    m_bWorkersRunning = false;
    m_poPlayWorker->DoFinalize();
    m_poPlayWorker->Join();
    m_poHandleWorker->DoFinalize();
    m_poHandleWorker->Join();
}

int CPlaybackService::OnFinalize() {
    // Both threads must have ended before the semaphore, mutex, driver and list they use go away.
    StopWorkers();
    m_oPlayerSemaphore.Destroy();
    m_oListMutex.Destroy();
    m_poDriver.reset();
    m_poList.reset();
    m_poPlayWorker.reset();
    m_poHandleWorker.reset();
    // The objects went with their workers; null makes a later OnStart return early instead of
    // using them.
    m_poPlayer = nullptr;
    m_poHandle = nullptr;
    m_poMessage.reset();
    // The engine is one per process: released, so that a service started again here sets it
    // up anew and speaks.
    TTS_Engine_Finalize();
    return 0;
}

void CPlaybackService::OnNotify(void*) {
    DEBG_Print(eDEBG_INFO, "Request Test Sound\n");
}

int CPlaybackService::OnMessage(AServiceMessage* message) {
    if (message == nullptr)
        return 0;
    switch (message->GetMessageType()) {
        case ePLAYBACKSERVICE_PUBLISH_PLAYDONE:
            DEBG_Print(eDEBG_INFO, "ePLAYBACKSERVICE_PUBLISH_PLAYDONE\n");
            break;
        case ePLAYBACKSERVICE_PUBLISH_PLAYBEGIN:
            DEBG_Print(eDEBG_INFO, "ePLAYBACKSERVICE_PUBLISH_PLAYBEGIN\n");
            break;
        case ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE:
        case ePLAYBACKSERVICE_REQUEST_PLAY_STRING:
        case ePLAYBACKSERVICE_REQUEST_PLAY_TEXTFILE:
            Append(message);
            break;
        case ePLAYBACKSERVICE_REQUEST_SET_MUTE: {
            int32_t nMute = 0;
            // Declared length and capacity must both hold the four bytes, otherwise the mute state
            // stays as it was. The copy by memcpy needs no alignment of the payload.
            if (message->GetMessagePayloadLength() >= static_cast<int>(sizeof(nMute)) &&
                message->GetPayloadCapacity() >= static_cast<int>(sizeof(nMute))) {
                std::memcpy(&nMute, message->GetPayload(), sizeof(nMute));
                // Above 0 mutes, 0 or less unmutes. Append alone reads it, so muting leaves in the
                // list what is already there.
                m_nMute = nMute;
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

void CPlaybackService::Append(AServiceMessage* message) {
    // A request that arrives while muted is dropped, not kept for later.
    if (m_nMute > 0 || m_poList == nullptr)
        return;
    const int nType = message->GetMessageType();
    // The text must end inside its field of the message: a longer one would be cut to another
    // path or text, or run past the list's entry.
    const int nField = std::min(std::min(message->GetMessagePayloadLength(), message->GetPayloadCapacity()),
                                PLAYBACK_TEXT_SIZE);
    const signed char* pcText = message->GetPayload();
    const void* pvZero = pcText != nullptr && nField > 0 ? std::memchr(pcText, 0, nField) : nullptr;
    if (pvZero == nullptr) {
        DEBG_Print(eDEBG_ERROR,
                   "%s: request 0x%X of %s refused: its text is not terminated inside its %d-byte field\n",
                   GetName(), static_cast<unsigned>(nType),
                   message->GetMessageSenderName() != nullptr ? message->GetMessageSenderName() : "?",
                   PLAYBACK_TEXT_SIZE);
        return;
    }
    // Counts the closing zero too: for "abc" it lies at offset 3, so 4 bytes go to the list. An
    // empty text passes as 1 byte.
    const int nTextBytes = static_cast<int>(static_cast<const signed char*>(pvZero) - pcText) + 1;
    m_oListMutex.Lock();
    m_poList->push_back(nType, pcText, nTextBytes, message->GetMessageParam());
    m_oListMutex.Unlock();
}
