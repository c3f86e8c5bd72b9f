#include "data/noise/cleaning_noise.h"

#include <algorithm>

#include "data/noise/robot_noise.h"

namespace {

// The wheels' speed while cleaning (mm/s), and the time the fan and brush take to come up to
// speed, left out of the stream.
constexpr double kDriveSpeed = 200.0;
constexpr size_t kSpinUpFrames = 2 * ROOMAUDIO_RATE;
constexpr int kBlockFrames = 400;

}  // namespace

std::vector<double> ROBOTNOISE_Cleaning(uint64_t seed, size_t frames) {
    RobotNoiseState_t cleaning;
    cleaning.m_nSuctionSpeed = ROBOTNOISE_SUCTION_NORMAL;
    cleaning.m_nAgitatorSpeed = 1000;
    cleaning.m_adWheelSpeed[0] = kDriveSpeed;
    cleaning.m_adWheelSpeed[1] = kDriveSpeed;
    CRobotNoise noise(seed, 1);
    std::vector<double> out(kSpinUpFrames + frames, 0.0);
    for (size_t at = 0; at < out.size(); at += kBlockFrames) {
        double* channel[1] = {out.data() + at};
        noise.Add(cleaning, static_cast<int>(std::min<size_t>(kBlockFrames, out.size() - at)), channel);
    }
    out.erase(out.begin(), out.begin() + kSpinUpFrames);
    return out;
}
