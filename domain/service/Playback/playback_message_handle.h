#pragma once
// The handler of "/Playback", run for the whole life of the service on the worker
// "PlaybackHandler": it wakes on "/PlayerSemaphore", takes the request at the head of the play
// list, loads its samples (a sound file into its own buffer, or the next piece of a text from
// the engine) and hands each sound to the player. A priority-0 request that has just arrived
// cuts the playing sound off; anything else waits for the player's end.
//
// The list is read and changed only under "/PlayListMutex", but files are read and texts
// synthesised outside it, so that the service thread appends meanwhile; a head replaced in that
// time is not played.
#include <atomic>
#include <cstdint>

#include "Playback/playback_list.h"
#include "driver/playback.h"
#include "osac/mutex.h"
#include "osac/semaphore.h"
#include "worker/work.h"

class CPlaybackWork;
class CWorker;

constexpr int PLAYBACK_SOUND_BYTES = 960000;  // 30 s at 16 kHz

class CPlaybackMessageHandle : public IWork {
public:
    // Opens the semaphore and the mutex (the service created them) and creates
    // "/PlaybackHandleStop"; removes that again when it goes.
    CPlaybackMessageHandle();
    ~CPlaybackMessageHandle() override;
    CPlaybackMessageHandle(const CPlaybackMessageHandle&) = delete;
    CPlaybackMessageHandle& operator=(const CPlaybackMessageHandle&) = delete;

    // The handler loop; returns once DoFinalize has cleared the running flag.
    void DoProcess(const char* data, int length) override;
    // Wakes the loop and waits until it has ended.
    int DoFinalize() override;

    void SetPlaybackList(CPlaybackList* list) { m_poList = list; }
    void SetPlaybackWorker(CWorker* worker, CPlaybackWork* player) {
        m_poWorker = worker;
        m_poPlayer = player;
    }

    // Reads at most 2 x maxSamples bytes of the regular file `name` (a robot path) into
    // `buffer`: the number of whole samples; -1, with a message, when it is no regular file,
    // does not open or holds no whole sample.
    static int SetSoundData(const char* name, int16_t* buffer, int maxSamples);

private:
    // A copy of the head entry, taken under the mutex: false when the list is empty.
    bool CopyHead(PlayListEntry_t* head);
    // Under the mutex, while the entry of `arrival` is still the head: hands `block` to the
    // player (unless null) and removes the head when `remove` asks. False when the head was
    // replaced meanwhile (nothing is handed over).
    bool FinishHead(uint32_t arrival, PlaybackBlock_t* block, bool remove);
    // Stops the playing sound and waits until the player is idle.
    void CutOff();
    // A player that has posted its end is busy only until its run returns: waits for that, so
    // that the end is acted on.
    void AwaitEndedPlayer();
    void PlaySoundFile(const PlayListEntry_t& head);
    void SpeakText(const PlayListEntry_t& head);

    std::atomic<int> m_nRunning;
    std::atomic<int> m_nInLoop;
    OSAC::CSemaphore m_oPlayerSemaphore;
    OSAC::CSemaphore m_oHandleStop;
    OSAC::CMutex m_oListMutex;
    CPlaybackList* m_poList;
    CWorker* m_poWorker;
    CPlaybackWork* m_poPlayer;
    int16_t* m_pnSoundBuffer;
    PlaybackBlock_t m_stBlock;
    // The head entry acted on last, and how many bytes of its text the engine has spoken.
    uint32_t m_nHeadArrival;
    int m_nSpokenPosition;
};
