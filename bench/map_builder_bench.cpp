// What the map builder spends on one "Sensor" packet on the navigation service's thread: a real
// frame as it comes out of the mailbox, handed to the builder while the robot drives lanes, with
// the simulated robot's geometry.
#include <benchmark/benchmark.h>

#include <vector>

#include "Navi/map_builder.h"
#include "Navi/navi_behavior_test_support.h"
#include "library/navi_map_test_support.h"
#include "catalog/das_service_message.h"
#include "config/parameter_list.h"
#include "library/grid_map.h"
#include "navi_bench_support.h"
#include "service/aservice.h"
#include "service/current_service.h"
#include "support/port_map_fixture.h"

namespace {

enum Scene_t { eSCENE_STANDING, eSCENE_OPEN_FLOOR, eSCENE_ALONG_A_WALL };
const char* const kSceneNames[] = {"standing still", "driving on open floor", "driving along a wall"};

void BM_MapBuilderSensorPacket(benchmark::State& state) {
    const Scene_t eScene = static_cast<Scene_t>(state.range(0));
    // "/Navi" with the parameters the simulated robot runs with.
    CParameterList oParameters;
    if (!BENCH_LoadSimNaviParameters(&oParameters)) {
        state.SkipWithError("cannot read the simulated robot's Navi.xml");
        return;
    }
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
    if (eScene == eSCENE_ALONG_A_WALL)
        BENCH_WallBeside(pstData);

    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    CMapBuilder oBuilder(&oMap);
    oBuilder.Initialize();
    uint64_t nPacket = 0;
    for (auto _ : state) {
        BENCH_LanePose(eScene == eSCENE_STANDING ? 0 : nPacket++, pstData);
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
