#pragma once
// What the simulated robot's microphones hear, rendered in the simulator's process as the robot
// moves: the room's "sound" events placed from the robot's true pose when each starts, its own
// noise from its true state, 400-frame blocks up to each packet's time, handed to the capture
// devices through the run's live source and, when asked, kept as "mics.wav" in the run's folder
// (the four channels in the ring's order, one frame per 1/16000 s of robot time from the start).
// The blocks are rendered by a thread of their own while the robot program handles the packet;
// a lockstep packet waits for them only when a capture device is open, and then until every
// open device has read them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/room_audio_scene.h"
#include "audio/sim_audio_live.h"
#include "audio/sim_audio_wav.h"
#include "world/sim_world.h"

class CSimDasSound {
public:
    // Where notes and event-log lines go (called on the simulator's thread only).
    using Sink = std::function<void(const std::string&)>;

    CSimDasSound() = default;
    ~CSimDasSound();
    CSimDasSound(const CSimDasSound&) = delete;
    CSimDasSound& operator=(const CSimDasSound&) = delete;

    // `roomFolder` the machine's folder of the room file (relative sound files are taken from
    // there); `mics` the path of "mics.wav", empty for none. False with a note when the run's live
    // source is missing (the devices then play their files); the file is written all the same.
    bool Start(const CSimWorld& world, uint64_t seed, const std::string& roomFolder, const std::string& mics,
               Sink note, Sink event);
    // After each world step, before its packet goes: renders up to the packet's time; in lockstep
    // waits until every open capture device has read it.
    void Advance(const CSimWorld& world, const SimTraceRow_t& row, bool lockstep);
    // Renders what is due, closes mics.wav.
    void Finish();

private:
    struct PoseAt_t {
        double m_dTime;
        RoomAudioPose_t m_sPose;
    };
    // A block to render, after the sounds that start by its end.
    struct Job_t {
        std::vector<RoomAudioSound_t> m_asSounds;
        std::vector<std::vector<int16_t>> m_aanSamples;
        std::vector<RoomAudioPoint_t> m_asPlaces;
        RoomAudioPose_t m_sFrom;
        RoomAudioPose_t m_sTo;
        RobotNoiseState_t m_sState;
    };
    RoomAudioPose_t PoseAt(double seconds) const;
    void Render();
    // Waits until the thread has rendered every block given to it.
    void Drain();

    std::unique_ptr<CRoomAudioRenderer> m_poRenderer;  // the thread's, but for Inside()
    CSimAudioLiveWriter m_oLive;
    bool m_bLive = false;
    bool m_bWaiting = true;
    CSimAudioWavWriter m_oMics;
    std::vector<RoomAudioSound_t> m_asSounds;
    size_t m_nNextSound = 0;
    int64_t m_nQueuedFrames = 0;      // run frames given to the thread
    std::vector<PoseAt_t> m_asPoses;  // the last ticks' true poses
    Job_t m_sNext;                    // sounds for the next block
    Sink m_fnNote;
    Sink m_fnEvent;

    std::mutex m_oMutex;
    std::condition_variable m_oChanged;
    std::deque<Job_t> m_asJobs;
    bool m_bBusy = false;
    bool m_bStop = false;
    bool m_bMicsFailed = false;
    std::thread m_oThread;
};
