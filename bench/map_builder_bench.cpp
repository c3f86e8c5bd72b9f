// What the map builder spends on one "Sensor" packet on the navigation service's thread: a real
// frame as it comes out of the mailbox, handed to the builder while the robot drives lanes across
// a 20 m x 20 m floor, with the simulated robot's geometry.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Navi/map_builder.h"
#include "Navi/navi_behavior_test_support.h"
#include "Navi/navi_map_test_support.h"
#include "catalog/das_service_message.h"
#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "library/grid_map.h"
#include "service/aservice.h"
#include "service/current_service.h"
#include "support/port_map_fixture.h"

namespace {

constexpr int kLaneStartMM = 1000;
constexpr int kLaneEndMM = 19000;
constexpr int kLaneGapMM = 300;
constexpr int kStepMM = 20;  // per packet, so that every packet is mapped

enum Scene_t { eSCENE_STANDING, eSCENE_OPEN_FLOOR, eSCENE_ALONG_A_WALL };
const char* const kSceneNames[] = {"standing still", "driving on open floor", "driving along a wall"};

// The robot's pose of packet `n` on lanes that alternate direction and step up the floor.
void LanePose(uint64_t n, SensorData_t* data) {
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

void BM_MapBuilderSensorPacket(benchmark::State& state) {
    const Scene_t eScene = static_cast<Scene_t>(state.range(0));
    // "/Navi" with the parameters the simulated robot runs with.
    CParameterList oParameters;
    std::ifstream oFile(CLEANER_SOURCE_DIR "/config/sim/params/Navi.xml");
    const std::string strText((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
    if (strText.empty()) {
        state.SkipWithError("cannot read the simulated robot's Navi.xml");
        return;
    }
    ParameterForStream(&oParameters, strText.c_str());
    navi_map_test::CCurrentNaviService oService;
    GetService()->SetParameterList(&oParameters);

    navi_test::SetUpNaviPortMap();
    navi_test::PublishSensor(navi_test::MakeSensor());
    std::vector<unsigned char> vecFrame = test_support::ReceiveFrame("/Navi", 1000);
    if (vecFrame.empty()) {
        state.SkipWithError("no sensor frame arrived");
        return;
    }
    AServiceMessage oMessage(reinterpret_cast<signed char*>(vecFrame.data()),
                             static_cast<int>(vecFrame.size()));
    SensorData_t* pstData = CDataAccessServiceMessage(&oMessage).DasGetSensorData();
    if (pstData == nullptr) {
        state.SkipWithError("the frame holds no sensor packet");
        return;
    }
    if (eScene == eSCENE_ALONG_A_WALL) {
        pstData->m_anPSDRangemm[0] = 60;                                // a hit beside the robot
        pstData->m_anUltrasonic[0] = pstData->m_anUltrasonic[1] = 100;  // echoes ahead
    }

    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    CMapBuilder oBuilder(&oMap);
    oBuilder.Initialize();
    uint64_t nPacket = 0;
    for (auto _ : state) {
        LanePose(eScene == eSCENE_STANDING ? 0 : nPacket++, pstData);
        oBuilder.OnMessageHandler(&oMessage);
    }
    benchmark::DoNotOptimize(oMap.GetNumberofNode());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(kSceneNames[eScene]);
}
BENCHMARK(BM_MapBuilderSensorPacket)
    ->DenseRange(eSCENE_STANDING, eSCENE_ALONG_A_WALL)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
