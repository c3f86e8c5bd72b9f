#pragma once
// The robot's own noise at its microphones, one seeded model for the simulated runs and for
// whatever is trained on that noise: the suction fan (broadband, strongest from 300 Hz to 3 kHz,
// heard by each capsule on its own), the brush motor (harmonics near 110 Hz) and the wheel motors
// (a whine whose pitch rises with speed), the motors' tones alike at every capsule. 70 dB SPL
// while cleaning at the normal suction, 4 dB more at the turbo suction, 55 dB while only the
// wheels drive, nothing at rest; the fan and brush spin up and down over a fraction of a second.
// Usage: CRobotNoise noise(seed, 1); noise.Add(state, frames, &out) adds `frames` samples of one
// channel (capture units) to `out`; calls follow one another in time.
#include <cstdint>
#include <vector>

#include "data/noise/room_audio_biquad.h"
#include "data/noise/room_audio_random.h"
#include "data/noise/room_audio_scale.h"

// The robot's suction speeds (its application's "SPEED_SUCTION_NORMAL" and "_TURBO").
constexpr int ROBOTNOISE_SUCTION_NORMAL = 8500;
constexpr int ROBOTNOISE_SUCTION_TURBO = 10000;

// What makes the robot's own noise: suction and brush speeds as commanded (0 off), the wheels'
// actual speeds in mm/s.
struct RobotNoiseState_t {
    int m_nSuctionSpeed = 0;
    int m_nAgitatorSpeed = 0;
    double m_adWheelSpeed[2] = {0.0, 0.0};
};

class CRobotNoise {
public:
    CRobotNoise(uint64_t seed, int channels);

    // Adds `frames` samples of each channel to out[channel].
    void Add(const RobotNoiseState_t& state, int frames, double* const out[]);

    // The steady levels of the model, dB SPL at the microphones (0 for silence).
    static double FanDb(int suctionSpeed);
    static double BrushDb(int agitatorSpeed);
    static double WheelsDb(const double wheelSpeed[2]);

private:
    struct Fan_t {
        CRoomAudioRandom m_oRandom;
        CRoomAudioBiquad m_oHigh;
        CRoomAudioBiquad m_oLow;
    };
    // A motor's tone: one period of its harmonics (RMS 1) in a table, read at its pitch.
    struct Tone_t {
        std::vector<double> m_adPeriod;
        double m_dPhase;  // in periods, 0 to 1
    };
    static Tone_t Harmonics(int count, CRoomAudioRandom* phases);
    // Adds `frames` samples of `tone` at `hz` whose RMS ramps from `from` to `to`.
    static void Play(Tone_t* tone, double hz, double from, double to, int frames, double* out);

    std::vector<Fan_t> m_asFan;
    double m_dFanNorm;  // the fan filter's gain: its output at 1 RMS
    Tone_t m_sBrush;
    double m_dBrushHz;
    Tone_t m_asWheel[2];
    double m_dFanRms = 0.0, m_dBrushRms = 0.0, m_adWheelRms[2] = {0.0, 0.0};
    std::vector<double> m_adTone;  // a block's tones, common to the channels
};
