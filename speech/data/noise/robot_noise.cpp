#include "data/noise/robot_noise.h"

#include <cmath>

namespace {

// The parts' levels: the fan makes up 70 dB with the brush at 60 dB and the wheels at 55 dB,
// and 74 dB at the turbo suction.
constexpr double kBrushDb = 60.0;
constexpr double kWheelsDb = 55.0;
constexpr double kFanNormalDb = 69.45;
constexpr double kFanTurboDb = 73.77;
// The wheels' whine reaches its full level at this speed (mm/s) and below is as loud as fast.
constexpr double kWheelFullSpeed = 100.0;
// Its pitch: each motor's fundamental at rest (the two differ a little, as two motors do) and its
// rise per mm/s.
constexpr double kWhineHz[2] = {300.0, 313.0};
constexpr double kWhineHzPerSpeed = 7.0;
constexpr double kBrushHz = 110.0;
constexpr int kBrushHarmonics = 6;
constexpr int kWhineHarmonics = 2;
// The fan's spin-up and the motors' response, seconds.
constexpr double kSpinUp = 0.2;
constexpr double kMotorResponse = 0.05;
// Points of a tone's period table (read with linear interpolation).
constexpr int kTablePoints = 1024;
// The fan's broadband share beside its band.
constexpr double kFanBroadband = 0.25;

double Power(double db) {
    return db > 0.0 ? std::pow(10.0, db / 10.0) : 0.0;
}

double Smooth(double current, double target, double seconds, int frames) {
    const double keep = std::exp(-frames / (seconds * ROOMAUDIO_RATE));
    const double next = target + (current - target) * keep;
    // A part that stops falls silent in the end rather than fading for ever.
    return target == 0.0 && next < 1.0 ? 0.0 : next;
}

double FanSample(CRoomAudioRandom* random, CRoomAudioBiquad* high, CRoomAudioBiquad* low) {
    const double white = random->Symmetric();
    return low->Filter(high->Filter(white)) + kFanBroadband * white;
}

}  // namespace

CRobotNoise::CRobotNoise(uint64_t seed, int channels) {
    for (int c = 0; c < channels; ++c) {
        m_asFan.push_back({CRoomAudioRandom(seed, 100 + c), CRoomAudioBiquad::HighPass(300.0, ROOMAUDIO_RATE),
                           CRoomAudioBiquad::LowPass(3000.0, ROOMAUDIO_RATE)});
    }
    // The fan filter's gain, measured on a stream of its own (the same for every seed).
    CRoomAudioRandom random(0, 99);
    CRoomAudioBiquad high = CRoomAudioBiquad::HighPass(300.0, ROOMAUDIO_RATE);
    CRoomAudioBiquad low = CRoomAudioBiquad::LowPass(3000.0, ROOMAUDIO_RATE);
    double energy = 0.0;
    for (int n = 0; n < 4 * ROOMAUDIO_RATE; ++n) {
        const double s = FanSample(&random, &high, &low);
        energy += s * s;
    }
    m_dFanNorm = 1.0 / std::sqrt(energy / (4 * ROOMAUDIO_RATE));
    CRoomAudioRandom phases(seed, 90);
    m_dBrushHz = kBrushHz * (1.0 + 0.02 * phases.Symmetric());
    m_sBrush = Harmonics(kBrushHarmonics, &phases);
    m_asWheel[0] = Harmonics(kWhineHarmonics, &phases);
    m_asWheel[1] = Harmonics(kWhineHarmonics, &phases);
}

CRobotNoise::Tone_t CRobotNoise::Harmonics(int count, CRoomAudioRandom* phases) {
    double sum = 0.0;
    for (int k = 1; k <= count; ++k)
        sum += 1.0 / (k * k);
    Tone_t tone;
    tone.m_adPeriod.assign(kTablePoints + 1, 0.0);
    tone.m_dPhase = 0.0;
    for (int k = 1; k <= count; ++k) {
        const double phase = M_PI * phases->Symmetric();
        // Amplitudes 1/k, RMS 1 in all: each sinusoid's RMS is its amplitude over sqrt 2.
        const double amplitude = std::sqrt(2.0 / sum) / k;
        for (int i = 0; i <= kTablePoints; ++i)
            tone.m_adPeriod[static_cast<size_t>(i)] +=
                amplitude * std::sin(2.0 * M_PI * k * i / kTablePoints + phase);
    }
    return tone;
}

double CRobotNoise::FanDb(int suctionSpeed) {
    if (suctionSpeed <= 0)
        return 0.0;
    const double octaves =
        std::log(static_cast<double>(suctionSpeed) / ROBOTNOISE_SUCTION_NORMAL) /
        std::log(static_cast<double>(ROBOTNOISE_SUCTION_TURBO) / ROBOTNOISE_SUCTION_NORMAL);
    return std::fmax(0.0, kFanNormalDb + (kFanTurboDb - kFanNormalDb) * octaves);
}

double CRobotNoise::BrushDb(int agitatorSpeed) {
    return agitatorSpeed > 0 ? kBrushDb : 0.0;
}

double CRobotNoise::WheelsDb(const double wheelSpeed[2]) {
    double power = 0.0;
    for (int w = 0; w < 2; ++w) {
        const double share = std::fmin(1.0, std::fabs(wheelSpeed[w]) / kWheelFullSpeed);
        power += Power(kWheelsDb) / 2.0 * share * share;
    }
    return power > 1.0 ? 10.0 * std::log10(power) : 0.0;
}

void CRobotNoise::Play(Tone_t* tone, double hz, double from, double to, int frames, double* out) {
    if (from <= 0.0 && to <= 0.0)
        return;
    const double advance = hz / ROOMAUDIO_RATE, step = (to - from) / frames;
    const double* period = tone->m_adPeriod.data();
    double phase = tone->m_dPhase, amplitude = from;
    for (int n = 0; n < frames; ++n, amplitude += step) {
        const double at = phase * kTablePoints;
        const int i = static_cast<int>(at);
        out[n] += amplitude * (period[i] + (at - i) * (period[i + 1] - period[i]));
        phase += advance;
        phase -= phase >= 1.0;
    }
    tone->m_dPhase = phase;
}

void CRobotNoise::Add(const RobotNoiseState_t& state, int frames, double* const out[]) {
    if (frames <= 0)
        return;
    auto rms = [](double db) { return db > 0.0 ? ROOMAUDIO_RmsOfDb(db) : 0.0; };
    const double fan = Smooth(m_dFanRms, rms(FanDb(state.m_nSuctionSpeed)), kSpinUp, frames);
    const double brush = Smooth(m_dBrushRms, rms(BrushDb(state.m_nAgitatorSpeed)), kSpinUp, frames);
    m_adTone.assign(static_cast<size_t>(frames), 0.0);
    Play(&m_sBrush, m_dBrushHz, m_dBrushRms, brush, frames, m_adTone.data());
    m_dBrushRms = brush;
    for (int w = 0; w < 2; ++w) {
        const double one[2] = {state.m_adWheelSpeed[w], 0.0};
        const double wheel = Smooth(m_adWheelRms[w], rms(WheelsDb(one)), kMotorResponse, frames);
        const double hz = kWhineHz[w] + kWhineHzPerSpeed * std::fabs(state.m_adWheelSpeed[w]);
        Play(&m_asWheel[w], hz, m_adWheelRms[w], wheel, frames, m_adTone.data());
        m_adWheelRms[w] = wheel;
    }
    for (size_t c = 0; c < m_asFan.size(); ++c) {
        Fan_t& f = m_asFan[c];
        double* o = out[c];
        const bool bFan = fan > 0.0 || m_dFanRms > 0.0;
        const double from = m_dFanRms * m_dFanNorm, step = (fan - m_dFanRms) * m_dFanNorm / frames;
        for (int n = 0; n < frames; ++n) {
            o[n] += m_adTone[static_cast<size_t>(n)];
            if (bFan)
                o[n] += (from + step * n) * FanSample(&f.m_oRandom, &f.m_oHigh, &f.m_oLow);
        }
    }
    m_dFanRms = fan;
}
