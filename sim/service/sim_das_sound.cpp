#include "service/sim_das_sound.h"

#include <cstring>

#include "service/sim_json.h"

namespace {

// A capture device that has not read for this long (machine time) no longer holds the packets.
constexpr int kReadersGiveUpMs = 20000;
constexpr size_t kPosesKept = 4;

std::string Member(const char* key, const std::string& value) {
    return std::string(",\"") + key + "\":" + value;
}

}  // namespace

bool CSimDasSound::Start(const CSimWorld& world, uint64_t seed, const std::string& roomFolder,
                         const std::string& mics, Sink note, Sink event) {
    m_fnNote = std::move(note);
    m_fnEvent = std::move(event);
    m_poRenderer = std::make_unique<CRoomAudioRenderer>(ROOMAUDIO_RoomOf(world.Room()), seed);
    m_asSounds = ROOMAUDIO_SoundsOf(world.Room(), roomFolder);
    m_asPoses.assign(1, {0.0, ROOMAUDIO_PoseOf(world.TruePose())});
    m_anBlock.assign(ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS, 0);
    if (!mics.empty()) {
        const int err = m_oMics.Open(mics, ROOMAUDIO_CHANNELS, ROOMAUDIO_RATE);
        if (err != 0)
            m_fnNote("the microphones' file " + mics + " cannot be written: " + std::strerror(-err));
    }
    m_bLive = m_oLive.Open();
    if (!m_bLive)
        m_fnNote("no live source for the microphones (the run's object \"simaudio\"): they play their files");
    return m_bLive;
}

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
    return {a.m_dX + f * (b.m_dX - a.m_dX), a.m_dY + f * (b.m_dY - a.m_dY),
            a.m_dTheta + f * SIM_WrapDeg(b.m_dTheta - a.m_dTheta)};
}

void CSimDasSound::Advance(const CSimWorld& world, const SimTraceRow_t& row, bool lockstep) {
    if (m_poRenderer == nullptr)
        return;
    const double now = world.Ticks() * CSimWorld::TICK_SECONDS;
    m_asPoses.push_back({now, ROOMAUDIO_PoseOf(world.TruePose())});
    if (m_asPoses.size() > kPosesKept)
        m_asPoses.erase(m_asPoses.begin());
    // Each sound is placed from the robot's pose at its start, before the block holding its start.
    while (m_nNextSound < m_asSounds.size() && m_asSounds[m_nNextSound].m_dTime <= now + 1e-9) {
        const RoomAudioSound_t& sound = m_asSounds[m_nNextSound++];
        RoomAudioPoint_t place;
        const std::string reason = ROOMAUDIO_Play(m_poRenderer.get(), sound, PoseAt(sound.m_dTime), &place);
        if (!reason.empty()) {
            m_fnNote("sound refused: " + reason);
            continue;
        }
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
    bool rendered = false;
    while (ROOMAUDIO_FrameOf(now) >= m_poRenderer->Frame() + ROOMAUDIO_BLOCK_FRAMES) {
        const int64_t first = m_poRenderer->Frame();
        const RoomAudioPose_t from = PoseAt(static_cast<double>(first) / ROOMAUDIO_RATE);
        const RoomAudioPose_t to =
            PoseAt(static_cast<double>(first + ROOMAUDIO_BLOCK_FRAMES) / ROOMAUDIO_RATE);
        m_poRenderer->Render(from, to, state, ROOMAUDIO_BLOCK_FRAMES, m_anBlock.data());
        m_oLive.Publish(m_anBlock.data(), ROOMAUDIO_BLOCK_FRAMES);
        if (m_oMics.IsOpen() && m_oMics.Append(m_anBlock.data(), ROOMAUDIO_BLOCK_FRAMES) != 0) {
            m_fnNote("the microphones' file could not be written whole; it ends here");
            m_oMics.Close();
        }
        rendered = true;
    }
    if (rendered && lockstep && m_bLive && m_bWaiting && !m_oLive.WaitForReaders(kReadersGiveUpMs)) {
        m_bWaiting = false;
        m_fnNote("a capture device stopped reading the microphones: the packets no longer wait for them");
    }
}

void CSimDasSound::Finish() {
    m_oMics.Close();
    m_poRenderer.reset();
}
