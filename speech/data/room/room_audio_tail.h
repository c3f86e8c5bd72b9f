#pragma once
// The room's diffuse tail: a feedback delay network of four lines whose loop gains give the
// reverberation time, its outputs mixed by the rows of a Hadamard matrix so that each capsule
// hears its own tail. Its level is the diffuse field of the room (4 W / R beside the direct
// W / 4 pi r^2, R the room constant from the volume, surface and reverberation time).
#include <vector>

#include "data/room/room_audio_types.h"

class CRoomAudioTail {
public:
    static constexpr int LINES = 4;

    // A room whose time is 0 has no tail.
    explicit CRoomAudioTail(const RoomAudioRoom_t& room);

    // `feed` the sound of the sources at 1 m as it reaches the robot; adds the tail to out[c].
    void Add(const double* feed, int frames, double* const out[]);
    bool Present() const { return m_dScale > 0.0; }

private:
    void Step(double in, double* y);

    std::vector<double> m_adLine[LINES];
    int m_anAt[LINES] = {0, 0, 0, 0};
    double m_adGain[LINES] = {0.0, 0.0, 0.0, 0.0};
    double m_dScale = 0.0;
};
