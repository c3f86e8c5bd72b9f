#pragma once
// The player of "/Playback", run once per sound on the worker "PlaybackWorker": the speaker on,
// the begin published on "PlaybackState", the sound fed period by period to the playback
// driver, the done published, the speaker off, and "/PlayerSemaphore" posted so that the
// handler looks at the list again. A cut-off sound still publishes its done.
#include <atomic>

#include "driver/playback.h"
#include "osac/semaphore.h"
#include "worker/work.h"

class CPlaybackServiceMessage;
class IDeviceDriver;

class CPlaybackWork : public IWork {
public:
    CPlaybackWork();

    // Plays the PlaybackBlock_t in `data`; a block of another size is refused with a message.
    void DoProcess(const char* data, int length) override;
    // Ends the write loop at its next turn.
    int DoFinalize() override;

    void SetPlaybackDevice(IDeviceDriver* device) { m_piPlaybackDevice = device; }
    void SetPlaybackServiceMessage(CPlaybackServiceMessage* message) { m_poMessage = message; }

    // Set once a run has posted its end, cleared by the handler before it hands over the next
    // sound: a busy worker whose player has ended is about to be idle.
    bool HasEnded() const { return m_nEnded != 0; }
    void ClearEnded() { m_nEnded = 0; }

private:
    std::atomic<int> m_nRunning;
    IDeviceDriver* m_piPlaybackDevice;
    OSAC::CSemaphore m_oPlayerSemaphore;
    PlaybackBlock_t m_stBlock;
    CPlaybackServiceMessage* m_poMessage;
    std::atomic<int> m_nEnded;
};
