/*
 * Turns queued requests into sounds, one wake of the player semaphore at a time. DoProcess copies
 * the head under the mutex, decides whether a playing sound must be cut or left alone, then
 * prepares samples with the mutex released. FinishHead takes the mutex again and hands the sound
 * over only if the same arrival is still at the head. A text stays at the head between its pieces,
 * with m_nSpokenPosition marking where the next one starts. DoFinalize ends the loop from another
 * thread through the running flag and a post.
 */
#include "Playback/playback_message_handle.h"

#include <cstring>

#include "Playback/playback_names.h"
#include "Playback/playback_work.h"
#include "Playback/tts_engine.h"
#include "catalog/playback_service_message.h"
#include "osal/debug.h"
#include "osal/task.h"
#include "worker/worker.h"

// Arrivals start at 1, so the initial 0 in m_nHeadArrival makes the first entry count as new.
// m_stBlock takes its pointer from m_pnSoundBuffer, which must stay declared before it.
CPlaybackMessageHandle::CPlaybackMessageHandle()
    : m_nRunning(1),
      m_nInLoop(0),
      m_poList(nullptr),
      m_poWorker(nullptr),
      m_poPlayer(nullptr),
      m_pnSoundBuffer(new int16_t[PLAYBACK_SOUND_BYTES / 2]),
      m_stBlock{m_pnSoundBuffer, 0, 0},
      m_nHeadArrival(0),
      m_nSpokenPosition(0) {
    if (m_oPlayerSemaphore.Open(PLAYBACK_PLAYER_SEMAPHORE) != 0 ||
        m_oListMutex.Open(PLAYBACK_LIST_MUTEX) != 0)
        DEBG_Print(eDEBG_ERROR, "CPlaybackMessageHandle: %s or %s does not open\n", PLAYBACK_PLAYER_SEMAPHORE,
                   PLAYBACK_LIST_MUTEX);
    if (m_oHandleStop.Create(PLAYBACK_HANDLE_STOP, 0) != 0)
        DEBG_Print(eDEBG_ERROR, "CPlaybackMessageHandle: %s cannot be created\n", PLAYBACK_HANDLE_STOP);
}

CPlaybackMessageHandle::~CPlaybackMessageHandle() {
    m_oHandleStop.Destroy();
    delete[] m_pnSoundBuffer;
}

// The running flag is set from the start, not on entry: a finalisation that comes before the
// loop has begun is not undone by it.
void CPlaybackMessageHandle::DoProcess(const char*, int) {
    // Tells DoFinalize that there is a loop whose end it has to wait for.
    m_nInLoop = 1;
    while (m_nRunning == 1) {
        m_oPlayerSemaphore.Wait(-1);
        if (m_nRunning != 1 || m_poList == nullptr || m_poWorker == nullptr || m_poPlayer == nullptr)
            continue;
        // Has to precede the busy test: an end posted just before the player's run returns would
        // otherwise look like a sound still playing, and that wake would be lost.
        AwaitEndedPlayer();
        PlayListEntry_t stHead;
        if (!CopyHead(&stHead))
            continue;
        const bool bNewHead = stHead.nArrival != m_nHeadArrival;
        // Recorded even if the entry is then left waiting, so a request counts as new only on its
        // first look. A priority-0 text being spoken is thus not cut by its own later wakes.
        if (bNewHead) {
            m_nHeadArrival = stHead.nArrival;
            m_nSpokenPosition = 0;
        }
        if (m_poWorker->GetBusy()) {
            // Only a priority-0 request that has just come cuts the playing sound; anything else
            // is looked at again when the player posts its end.
            if (!bNewHead || stHead.nPriority != 0)
                continue;
            CutOff();
        }
        switch (stHead.nType) {
            case ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE:
                PlaySoundFile(stHead);
                break;
            case ePLAYBACKSERVICE_REQUEST_PLAY_STRING:
                SpeakText(stHead);
                break;
            default:
                DEBG_Print(eDEBG_INFO,
                           "CPlaybackMessageHandle::DoProcess ... ePLAYBACKSERVICE_REQUEST_PLAY_TEXTFILE\n");
                FinishHead(stHead.nArrival, nullptr, true);
                break;
        }
    }
    m_nInLoop = 0;
    m_oHandleStop.Post();
}

int CPlaybackMessageHandle::DoFinalize() {
    // Cleared before the post, so that the woken loop sees it and leaves.
    m_nRunning = 0;
    m_oPlayerSemaphore.Post();
    // A loop that never began (the service was stopped before it started, or its worker ended
    // without running it) posts nothing: no wait for it.
    while (m_oHandleStop.Wait(100) != 0 && m_nInLoop == 1) {
    }
    return 0;
}

bool CPlaybackMessageHandle::CopyHead(PlayListEntry_t* head) {
    m_oListMutex.Lock();
    const PlayListEntry_t* pstHead = m_poList->At(0);
    if (pstHead != nullptr)
        *head = *pstHead;
    m_oListMutex.Unlock();
    return pstHead != nullptr;
}

// The check, the hand-over and the removal share one lock, so no append can replace the head
// between them. Comparing arrivals also tells apart two requests with the same text.
bool CPlaybackMessageHandle::FinishHead(uint32_t arrival, PlaybackBlock_t* block, bool remove) {
    m_oListMutex.Lock();
    const PlayListEntry_t* pstHead = m_poList->At(0);
    const bool bStillHead = pstHead != nullptr && pstHead->nArrival == arrival;
    if (bStillHead) {
        if (block != nullptr) {
            // Cleared before the new run starts; clearing it afterwards could wipe out the end of
            // a very short sound.
            m_poPlayer->ClearEnded();
            if (m_poWorker->DoWork(reinterpret_cast<const char*>(block), sizeof(*block)) != 0)
                DEBG_Print(eDEBG_ERROR, "CPlaybackMessageHandle: the player is busy: a sound is lost\n");
        }
        if (remove) {
            m_poList->pop_front();
            m_nSpokenPosition = 0;
        }
    }
    m_oListMutex.Unlock();
    return bStillHead;
}

// The player must be idle before new samples are loaded, since its block points into the buffer
// that PlaySoundFile overwrites. The running flag in the condition lets a finalisation break the
// wait.
void CPlaybackMessageHandle::CutOff() {
    while (m_poWorker->GetBusy() && m_nRunning == 1) {
        m_poPlayer->DoFinalize();
        TASK_Delay(10, 0);
    }
}

void CPlaybackMessageHandle::AwaitEndedPlayer() {
    while (m_poWorker->GetBusy() && m_poPlayer->HasEnded() && m_nRunning == 1)
        TASK_Delay(1, 0);
}

void CPlaybackMessageHandle::PlaySoundFile(const PlayListEntry_t& head) {
    DEBG_Print(eDEBG_INFO, "CPlaybackMessageHandle::DoProcess ... ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE\n");
    const int nSamples = SetSoundData(head.acText, m_pnSoundBuffer, PLAYBACK_SOUND_BYTES / 2);
    m_stBlock = {m_pnSoundBuffer, 0, nSamples};
    // A file without samples passes no block, yet its entry is still removed.
    FinishHead(head.nArrival, nSamples > 0 ? &m_stBlock : nullptr, true);
}

void CPlaybackMessageHandle::SpeakText(const PlayListEntry_t& head) {
    const int nLength = static_cast<int>(std::strlen(head.acText));
    DEBG_Print(eDEBG_INFO, "CPlaybackMessageHandle::DoProcess ... ePLAYBACKSERVICE_REQUEST_PLAY_STRING\n");
    DEBG_Print(eDEBG_INFO, "ePLAYBACKSERVICE_REQUEST_PLAY_STRING... %s %d\n", head.acText, nLength);
    const int16_t* pnSamples = nullptr;
    int nSamples = 0;
    // With a 40-byte text of which the engine takes 25, the position becomes 25 and the entry
    // stays; the next call starts at byte 25, and once 15 more are taken the entry goes together
    // with its last piece. An empty text skips the engine and is removed below.
    const int nConsumed = m_nSpokenPosition < nLength
                              ? TTS_Engine_Speak(head.acText + m_nSpokenPosition, &pnSamples, &nSamples)
                              : 0;
    if (nConsumed > 0)
        m_nSpokenPosition += nConsumed;
    DEBG_Print(eDEBG_INFO, "PLAYBACK SERVICE : Read String : %d, Current Pos : %d, TOTAL_PLAY_LEN : %d\n",
               nConsumed, m_nSpokenPosition, nSamples);
    if (nConsumed <= 0 || nSamples <= 0 || pnSamples == nullptr) {
        // Nothing to say, or the engine is not set up: the rest of the text is not spoken.
        FinishHead(head.nArrival, nullptr, true);
        return;
    }
    // The block points straight at the engine's samples, not at a copy in the sound buffer.
    m_stBlock = {const_cast<int16_t*>(pnSamples), 0, nSamples};
    // The next piece follows when the end of this one posts the semaphore.
    FinishHead(head.nArrival, &m_stBlock, m_nSpokenPosition >= nLength);
}
