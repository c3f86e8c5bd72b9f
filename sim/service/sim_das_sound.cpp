/*
 * Feeds world steps to a render thread and sends its blocks to the live source and the file. Start
 * sets up the renderer, the outputs and a first pose before it launches the thread; each Advance
 * adds a pose, collects the sounds now due and queues the whole blocks. The mutex guards the queue
 * and the busy, stop and failure flags, while poses and pending sounds stay with the simulator's
 * thread. Finish lets the queue run empty before the thread ends.
 */
#include "service/sim_das_sound.h"

#include <cstring>

#include "data/room/room_audio_array.h"
#include "service/sim_json.h"

namespace {

// A capture device that has not read for this long (machine time) no longer holds the packets.
constexpr int kReadersGiveUpMs = 20000;
// The poses must reach back to the start of the first unqueued block, which lies less than one
// block (400 / 16000 = 0.025 s) before the previous call's time.
constexpr size_t kPosesKept = 4;

std::string Member(const char* key, const std::string& value) {
    return std::string(",\"") + key + "\":" + value;
}

bool AnyReader() {
    const SimAudioLive_t* live = SimAudioLiveObject();
    if (live == nullptr)
        return false;
    for (const SimAudioLiveReader_t& reader : live->asReader) {
        if (reader.nPid.load() != 0)
            return true;
    }
    return false;
}

}  // namespace

CSimDasSound::~CSimDasSound() {
    Finish();
}

bool CSimDasSound::Start(const CSimWorld& world, uint64_t seed, const std::string& roomFolder,
                         const std::string& mics, Sink note, Sink event) {
    m_fnNote = std::move(note);
    m_fnEvent = std::move(event);
    m_poRenderer = std::make_unique<CRoomAudioRenderer>(ROOMAUDIO_RoomOf(world.Room()), seed);
    m_asSounds = ROOMAUDIO_SoundsOf(world.Room(), roomFolder);
    // PoseAt reads front() without a check, so the list must hold a pose from the start.
    m_asPoses.assign(1, {0.0, ROOMAUDIO_PoseOf(world.TruePose())});
    if (!mics.empty()) {
        const int err = m_oMics.Open(mics, ROOMAUDIO_CHANNELS, ROOMAUDIO_RATE);
        if (err != 0)
            m_fnNote("the microphones' file " + mics + " cannot be written: " + std::strerror(-err));
    }
    m_bLive = m_oLive.Open();
    if (!m_bLive)
        m_fnNote("no live source for the microphones (the run's object \"simaudio\"): they play their files");
    m_oThread = std::thread([this] { Render(); });
    return m_bLive;
}

// Blends linearly from the latest kept pose at or before the time to the next later one: with
// poses at 0.02 and 0.04 s, 0.025 s gives f = 0.25. Times outside the kept span get the nearest
// end pose.
RoomAudioPose_t CSimDasSound::PoseAt(double seconds) const {
    const PoseAt_t* before = &m_asPoses.front();
    for (const PoseAt_t& p : m_asPoses) {
        if (p.m_dTime <= seconds + 1e-12)
            before = &p;
    }
    const PoseAt_t* after = before;
    for (const PoseAt_t& p : m_asPoses) {
        if (p.m_dTime > before->m_dTime) {
            after = &p;
            break;
        }
    }
    if (after == before || seconds <= before->m_dTime)
        return before->m_sPose;
    const double f = (seconds - before->m_dTime) / (after->m_dTime - before->m_dTime);
    const RoomAudioPose_t& a = before->m_sPose;
    const RoomAudioPose_t& b = after->m_sPose;
    // The heading difference is wrapped before scaling, so a step across the full-circle seam is
    // not blended the long way round; the sum is not wrapped again.
    return {a.m_dX + f * (b.m_dX - a.m_dX), a.m_dY + f * (b.m_dY - a.m_dY),
            a.m_dTheta + f * SIM_WrapDeg(b.m_dTheta - a.m_dTheta)};
}

void CSimDasSound::Advance(const CSimWorld& world, const SimTraceRow_t& row, bool lockstep) {
    if (!m_oThread.joinable())
        return;
    const double now = world.Ticks() * CSimWorld::TICK_SECONDS;
    m_asPoses.push_back({now, ROOMAUDIO_PoseOf(world.TruePose())});
    if (m_asPoses.size() > kPosesKept)
        m_asPoses.erase(m_asPoses.begin());
    // Each sound is placed from the robot's pose at its start and joins the next block given to
    // the thread, which is the block holding its start or an earlier one.
    while (m_nNextSound < m_asSounds.size() && m_asSounds[m_nNextSound].m_dTime <= now + 1e-9) {
        // The index moves on first, so a refused sound is noted once and not retried. Stopping at
        // the first sound not yet due relies on the list being in start order.
        const RoomAudioSound_t& sound = m_asSounds[m_nNextSound++];
        RoomAudioPoint_t place;
        std::vector<int16_t> samples;
        const std::string reason =
            ROOMAUDIO_Prepare(*m_poRenderer, sound, PoseAt(sound.m_dTime), &samples, &place);
        if (!reason.empty()) {
            m_fnNote("sound refused: " + reason);
            continue;
        }
        m_sNext.m_asSounds.push_back(sound);
        m_sNext.m_aanSamples.push_back(std::move(samples));
        m_sNext.m_asPlaces.push_back(place);
        m_fnEvent("{\"t\":" + SIMJSON_Number(sound.m_dTime, 3) + Member("kind", SIMJSON_String("sound")) +
                  Member("file", SIMJSON_String(sound.m_strName)) +
                  Member("x", SIMJSON_Number(place.m_dX, 3)) + Member("y", SIMJSON_Number(place.m_dY, 3)) +
                  Member("z", SIMJSON_Number(place.m_dZ, 3)) + Member("db", SIMJSON_Number(sound.m_dDb, 1)) +
                  "}");
    }
    RobotNoiseState_t state;
    state.m_nSuctionSpeed = world.SuctionSpeed();
    state.m_nAgitatorSpeed = world.AgitatorSpeed();
    state.m_adWheelSpeed[0] = row.m_adWheelSpeed[0];
    state.m_adWheelSpeed[1] = row.m_adWheelSpeed[1];
    bool queued = false;
    // With nothing queued yet, 0.06 s (frame 960) queues frames 0 to 799 and leaves 160 for a
    // later call. No block ends after now, so its poses need no guess about the future.
    while (ROOMAUDIO_FrameOf(now) >= m_nQueuedFrames + ROOMAUDIO_BLOCK_FRAMES) {
        m_sNext.m_sFrom = PoseAt(static_cast<double>(m_nQueuedFrames) / ROOMAUDIO_RATE);
        m_sNext.m_sTo =
            PoseAt(static_cast<double>(m_nQueuedFrames + ROOMAUDIO_BLOCK_FRAMES) / ROOMAUDIO_RATE);
        m_sNext.m_sState = state;
        {
            std::lock_guard<std::mutex> lock(m_oMutex);
            m_asJobs.push_back(std::move(m_sNext));
        }
        m_sNext = Job_t();
        m_nQueuedFrames += ROOMAUDIO_BLOCK_FRAMES;
        queued = true;
    }
    if (queued)
        m_oChanged.notify_all();
    if (queued && lockstep && m_bLive && m_bWaiting && AnyReader()) {
        // Draining first makes the readers wait for the newest block, not an older one. After one
        // timeout m_bWaiting stays false, and later packets no longer pause here.
        Drain();
        if (!m_oLive.WaitForReaders(kReadersGiveUpMs)) {
            m_bWaiting = false;
            m_fnNote("a capture device stopped reading the microphones: the packets no longer wait for them");
        }
    }
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(m_oMutex);
        // The swap reads and clears the flag in one locked step, so a failure is noted once, from
        // this thread.
        std::swap(failed, m_bMicsFailed);
    }
    if (failed)
        m_fnNote("the microphones' file could not be written whole; it ends there");
}

void CSimDasSound::Drain() {
    std::unique_lock<std::mutex> lock(m_oMutex);
    // An empty queue is not enough: the last block may be popped and still rendering.
    m_oChanged.wait(lock, [this] { return m_asJobs.empty() && !m_bBusy; });
}

void CSimDasSound::Render() {
    std::vector<int16_t> block(ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS);
    std::unique_lock<std::mutex> lock(m_oMutex);
    for (;;) {
        m_oChanged.wait(lock, [this] { return !m_asJobs.empty() || m_bStop; });
        if (m_asJobs.empty())
            return;
        Job_t job = std::move(m_asJobs.front());
        m_asJobs.pop_front();
        m_bBusy = true;
        lock.unlock();
        for (size_t i = 0; i < job.m_asSounds.size(); ++i) {
            const RoomAudioSound_t& s = job.m_asSounds[i];
            m_poRenderer->AddSource(job.m_aanSamples[i], s.m_dDb, job.m_asPlaces[i],
                                    ROOMAUDIO_FrameOf(s.m_dTime));
        }
        m_poRenderer->Render(job.m_sFrom, job.m_sTo, job.m_sState, ROOMAUDIO_BLOCK_FRAMES, block.data());
        m_oLive.Publish(block.data(), ROOMAUDIO_BLOCK_FRAMES);
        bool failed = false;
        if (m_oMics.IsOpen() && m_oMics.Append(block.data(), ROOMAUDIO_BLOCK_FRAMES) != 0) {
            // Closing makes the IsOpen test fail from now on, so later blocks go to the live
            // source alone.
            m_oMics.Close();
            failed = true;
        }
        lock.lock();
        m_bMicsFailed = m_bMicsFailed || failed;
        m_bBusy = false;
        m_oChanged.notify_all();
    }
}

void CSimDasSound::Finish() {
    if (m_oThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_oMutex);
            // Set under the lock, or the thread could miss the wake-up between testing its
            // condition and going to sleep.
            m_bStop = true;
        }
        m_oChanged.notify_all();
        // Joined without holding the lock, which the thread needs to finish, and before the file
        // it writes is closed.
        m_oThread.join();
    }
    m_oMics.Close();
}
