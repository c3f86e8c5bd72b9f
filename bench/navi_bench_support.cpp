/*
 * Supplies the map builder's bench with its input: the simulated robot's parameters, and edits to
 * a sensor record the caller owns, which set either a pose on a back-and-forth course or near
 * readings for a wall. Nothing is kept between calls.
 */
#include "navi_bench_support.h"

#include <fstream>
#include <iterator>
#include <string>

#include "config/parameter_files.h"
#include "config/parameter_list.h"

namespace {

constexpr int kLaneStartMM = 1000;
constexpr int kLaneEndMM = 19000;
constexpr int kLaneGapMM = 300;
constexpr int kStepMM = 20;

}  // namespace

bool BENCH_LoadSimNaviParameters(CParameterList* list) {
    std::ifstream oFile(CLEANER_SOURCE_DIR "/config/sim/params/Navi.xml");
    const std::string strText((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty text, and the list is then left untouched.
    if (strText.empty())
        return false;
    ParameterForStream(list, strText.c_str());
    return true;
}

// A lane has 900 steps and the course 60 lanes: n = 900 gives lane 1, step 0, so x 19000, y 1300,
// heading 18000; n = 54000 is back at the start.
void BENCH_LanePose(uint64_t n, SensorData_t* data) {
    const int nPerLane = (kLaneEndMM - kLaneStartMM) / kStepMM;
    const int nLanes = (kLaneEndMM - kLaneStartMM) / kLaneGapMM;
    const int nLane = static_cast<int>(n / nPerLane % nLanes);
    const int nStep = static_cast<int>(n % nPerLane);
    const bool bEastward = nLane % 2 == 0;
    data->m_nPoseXmm = bEastward ? kLaneStartMM + nStep * kStepMM : kLaneEndMM - nStep * kStepMM;
    data->m_nPoseYmm = kLaneStartMM + nLane * kLaneGapMM;
    data->m_nPoseTheta = bEastward ? 0 : 18000;
    data->m_nOdometryXmm = data->m_nPoseXmm;
    data->m_nOdometryYmm = data->m_nPoseYmm;
    data->m_nOdometryTheta = data->m_nPoseTheta;
}

void BENCH_WallBeside(SensorData_t* data) {
    data->m_anPSDRangemm[0] = 60;
    data->m_anUltrasonic[0] = data->m_anUltrasonic[1] = 100;
}
