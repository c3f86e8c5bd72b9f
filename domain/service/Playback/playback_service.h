#pragma once
// The playback service "/Playback", the one part of the robot program that drives the
// loudspeaker. Other services ask it by message to play a sound file (raw 16 kHz mono 16-bit
// samples, at most 960,000 bytes) or to speak a Korean text (EUC-KR); it queues the requests in
// its play list, plays them one at a time and publishes the begin (0xA04) and the done (0xA03)
// of every sound on "PlaybackState". Three threads: the service thread appends the requests,
// the handler "PlaybackHandler" loads them and the player "PlaybackWorker" plays them.
//
// Parameters: "PlaybackWorkerPriority" (the player's thread priority; 0 without it) and
// "TTSDBPath" (the text-to-speech data folder under the robot's root, ending in "/"; without
// it texts give no sound).
#include <memory>

#include "osac/mutex.h"
#include "osac/semaphore.h"
#include "service/aservice.h"
#include "service/inotify.h"

class CPlaybackDriver;
class CPlaybackList;
class CPlaybackMessageHandle;
class CPlaybackServiceMessage;
class CPlaybackWork;
class CWorker;

class CPlaybackService : public AService, public INotify {
public:
    CPlaybackService();
    ~CPlaybackService() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;
    void OnNotify(void* argument) override;

private:
    // A play request (0xA06 to 0xA08) onto the list, unless muted or malformed.
    void Append(AServiceMessage* message);
    // Sets the engine up from "TTSDBPath".
    void SetUpEngine();
    // Ends both workers' threads (once).
    void StopWorkers();

    std::unique_ptr<CPlaybackServiceMessage> m_poMessage;
    std::unique_ptr<CPlaybackDriver> m_poDriver;
    int m_nMute;
    std::unique_ptr<CPlaybackList> m_poList;
    std::unique_ptr<CWorker> m_poHandleWorker;
    CPlaybackMessageHandle* m_poHandle;  // owned by its worker
    std::unique_ptr<CWorker> m_poPlayWorker;
    CPlaybackWork* m_poPlayer;  // owned by its worker
    OSAC::CSemaphore m_oPlayerSemaphore;
    OSAC::CMutex m_oListMutex;
    bool m_bWorkersRunning;
};
