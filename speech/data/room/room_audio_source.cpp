#include "data/room/room_audio_source.h"

#include <cmath>
#include <vector>

#include "data/room/room_audio_array.h"

namespace {

constexpr double kFramesPerMetre = ROOMAUDIO_RATE / ROOMAUDIO_SPEED_OF_SOUND;
// Below this a listener is at the place itself: 1/r is held there.
constexpr double kNearest = 0.05;
// The fractional delay: a Kaiser-windowed sinc of eight taps, flat to some 6 kHz, tabulated at
// 1/512 of a sample (an error of at most 1/1024 sample in the delay).
constexpr int kTaps = 8;
constexpr int kPhases = 512;
constexpr double kCutoff = 0.45;  // of the rate
constexpr double kKaiserBeta = 6.0;

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The taps of each phase: phase p (the point read p/kPhases past the fourth tap) at p * kTaps.
const double* TapTable() {
    static const std::vector<double> table = [] {
        std::vector<double> t(static_cast<size_t>((kPhases + 1) * kTaps));
        for (int p = 0; p <= kPhases; ++p) {
            const double f = static_cast<double>(p) / kPhases;
            double sum = 0.0;
            for (int k = 0; k < kTaps; ++k) {
                const double x = k - (kTaps / 2 - 1) - f;  // distance of tap k from the point read
                const double arg = 2.0 * kCutoff * x;
                const double sinc = std::fabs(arg) < 1e-12 ? 1.0 : std::sin(M_PI * arg) / (M_PI * arg);
                const double r = x / (kTaps / 2.0);
                const double window = std::fabs(r) >= 1.0 ? 0.0
                                                          : BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) /
                                                                BesselI0(kKaiserBeta);
                t[static_cast<size_t>(p * kTaps + k)] = sinc * window;
                sum += sinc * window;
            }
            // Unit gain at low frequencies for every fraction.
            for (int k = 0; k < kTaps; ++k)
                t[static_cast<size_t>(p * kTaps + k)] /= sum;
        }
        return t;
    }();
    return table.data();
}

// The floor, without a call into the maths library.
inline int64_t Floor(double x) {
    const int64_t i = static_cast<int64_t>(x);
    return i - (x < static_cast<double>(i));
}

}  // namespace

CRoomAudioSource::CRoomAudioSource(const std::vector<int16_t>& samples, double db,
                                   const RoomAudioPoint_t& place, int64_t start)
    : m_sPlace(place), m_nStart(start) {
    double energy = 0.0;
    for (int16_t s : samples)
        energy += static_cast<double>(s) * s;
    const double rms = samples.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(samples.size()));
    const double scale = rms > 0.0 ? ROOMAUDIO_RmsOfDb(db) / rms : 0.0;
    m_adSamples.reserve(samples.size());
    for (int16_t s : samples)
        m_adSamples.push_back(scale * s);
    SetPaths(RoomAudioRoom_t(), false);
}

void CRoomAudioSource::SetPaths(const RoomAudioRoom_t& room, bool reflections) {
    m_asPaths.assign(1, {m_sPlace, 1.0});
    if (!reflections)
        return;
    const double reflected = std::sqrt(1.0 - ROOMAUDIO_WALL_ABSORPTION);
    const RoomAudioPoint_t& p = m_sPlace;
    m_asPaths.push_back({{-p.m_dX, p.m_dY, p.m_dZ}, reflected});
    m_asPaths.push_back({{2.0 * room.m_dWidth - p.m_dX, p.m_dY, p.m_dZ}, reflected});
    m_asPaths.push_back({{p.m_dX, -p.m_dY, p.m_dZ}, reflected});
    m_asPaths.push_back({{p.m_dX, 2.0 * room.m_dDepth - p.m_dY, p.m_dZ}, reflected});
    m_asPaths.push_back({{p.m_dX, p.m_dY, -p.m_dZ}, reflected});
}

double CRoomAudioSource::At(double at, const double* table) const {
    int64_t i = Floor(at);
    const double* taps = table + static_cast<int>((at - static_cast<double>(i)) * kPhases + 0.5) * kTaps;
    i -= kTaps / 2 - 1;
    const int64_t size = static_cast<int64_t>(m_adSamples.size());
    double sum = 0.0;
    for (int k = 0; k < kTaps; ++k) {
        if (i + k >= 0 && i + k < size)
            sum += taps[k] * m_adSamples[static_cast<size_t>(i + k)];
    }
    return sum;
}

double CRoomAudioSource::Between(double at) const {
    const int64_t i = Floor(at);
    const double f = at - static_cast<double>(i);
    const int64_t size = static_cast<int64_t>(m_adSamples.size());
    const double a = i >= 0 && i < size ? m_adSamples[static_cast<size_t>(i)] : 0.0;
    const double b = i + 1 >= 0 && i + 1 < size ? m_adSamples[static_cast<size_t>(i + 1)] : 0.0;
    return a + f * (b - a);
}

void CRoomAudioSource::AddHeard(int64_t first, int frames, const RoomAudioPoint_t& from,
                                const RoomAudioPoint_t& to, double* out) const {
    for (size_t k = 0; k < m_asPaths.size(); ++k) {
        const RoomAudioPath_t& path = m_asPaths[k];
        const double r0 = std::fmax(kNearest, ROOMAUDIO_Distance(path.m_sFrom, from));
        const double r1 = std::fmax(kNearest, ROOMAUDIO_Distance(path.m_sFrom, to));
        // Delay and gain move linearly over the frames, from the listener's first place to its last.
        const double delay0 = r0 * kFramesPerMetre, delayStep = (r1 - r0) * kFramesPerMetre / frames;
        const double gain0 = path.m_dGain / r0, gainStep = (path.m_dGain / r1 - gain0) / frames;
        const double at0 = static_cast<double>(first - m_nStart) - delay0, step = 1.0 - delayStep;
        const double atLast = at0 + frames * step;
        if (std::fmax(at0, atLast) < -kTaps || std::fmin(at0, atLast) > m_adSamples.size() + kTaps)
            continue;
        // The direct sound carries the direction: read exactly; the reflections between two samples.
        // Reads wholly inside the recording skip the checks at its ends.
        const double* x = m_adSamples.data();
        const bool inside =
            std::fmin(at0, atLast) >= kTaps && std::fmax(at0, atLast) < m_adSamples.size() - kTaps - 1.0;
        double gain = gain0;
        if (k == 0 && inside) {
            const double* table = TapTable();
            for (int n = 0; n < frames; ++n, gain += gainStep) {
                const double at = at0 + n * step;
                const int64_t i = Floor(at);
                const double* taps =
                    table + static_cast<int>((at - static_cast<double>(i)) * kPhases + 0.5) * kTaps;
                const double* p = x + i - (kTaps / 2 - 1);
                double sum = 0.0;
                for (int t = 0; t < kTaps; ++t)
                    sum += taps[t] * p[t];
                out[n] += gain * sum;
            }
        } else if (k == 0) {
            const double* table = TapTable();
            for (int n = 0; n < frames; ++n, gain += gainStep)
                out[n] += gain * At(at0 + n * step, table);
        } else if (inside) {
            // A reflection keeps the block's middle delay and gain: within a block the robot moves
            // its capsules a fraction of a sample.
            const double mid = at0 + 0.5 * frames * (step - 1.0);
            const int64_t i = Floor(mid);
            const double f = mid - static_cast<double>(i), g = 0.5 * (gain0 + path.m_dGain / r1);
            const double a = g * (1.0 - f), b = g * f;
            const double* p = x + i;
            for (int n = 0; n < frames; ++n)
                out[n] += a * p[n] + b * p[n + 1];
        } else {
            for (int n = 0; n < frames; ++n, gain += gainStep)
                out[n] += gain * Between(at0 + n * step);
        }
    }
}

void CRoomAudioSource::AddEmitted(int64_t first, int frames, double delay, double gain, double* out) const {
    const double at0 = static_cast<double>(first - m_nStart) - delay;
    if (at0 + frames < -kTaps || at0 > m_adSamples.size() + kTaps)
        return;
    // What feeds the diffuse tail needs no exact delay: between two samples.
    for (int n = 0; n < frames; ++n)
        out[n] += gain * Between(at0 + n);
}

int64_t CRoomAudioSource::EndFrame(double reach) const {
    return m_nStart + static_cast<int64_t>(m_adSamples.size()) + kTaps +
           static_cast<int64_t>(std::ceil(reach * kFramesPerMetre));
}
