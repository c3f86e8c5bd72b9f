// What "/Navi" spends on one "Sensor" packet: the real service (behaviour manager, homing pointer,
// map builder) with the simulated robot's parameters gets each packet out of its mailbox as its
// thread does, while the robot drives lanes. Each packet is timed on its own, so the figures are
// the distribution's median, 99th percentile and maximum, not only a mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Navi/navi_behavior_test_support.h"
#include "Navi/navigation_service.h"
#include "config/parameter_list.h"
#include "bench_percentile.h"
#include "navi_bench_support.h"
#include "registry/class_entry.h"
#include "service/current_service.h"

namespace {

enum Scene_t { eSCENE_OPEN_FLOOR, eSCENE_ALONG_A_WALL };
const char* const kSceneNames[] = {"driving on open floor", "driving along a wall"};
// What "/Navi" sends meanwhile is taken out of the other mailboxes this often, so that none fills.
constexpr uint64_t kDrainEvery = 50;

void BM_NavigationServiceSensorPacket(benchmark::State& state) {
    const Scene_t eScene = static_cast<Scene_t>(state.range(0));
    CParameterList oParameters;
    if (!BENCH_LoadSimNaviParameters(&oParameters)) {
        state.SkipWithError("cannot read the simulated robot's Navi.xml");
        return;
    }
    navi_test::SetUpNaviPortMap();
    std::unique_ptr<CNavigationService> poService(static_cast<CNavigationService*>(
        static_cast<IService*>(CClassEntry::GetClassForName("CNavigationService"))));
    if (poService == nullptr) {
        state.SkipWithError("the navigation service is not registered");
        return;
    }
    poService->SetName("/Navi");
    poService->SetParameterList(&oParameters);
    if (poService->Start() != 0) {
        state.SkipWithError("the navigation service did not start");
        return;
    }
    navi_test::DrainAll();

    SensorData_t stSensor = navi_test::MakeSensor();
    if (eScene == eSCENE_ALONG_A_WALL)
        BENCH_WallBeside(&stSensor);
    std::vector<double> vecMicros;
    uint64_t nPacket = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BENCH_LanePose(nPacket, &stSensor);
        navi_test::PublishSensor(stSensor);
        if (++nPacket % kDrainEvery == 0)
            navi_test::DrainAll();
        state.ResumeTiming();
        navi_test::DeliverToNavi([&](AServiceMessage* message) {
            const auto start = std::chrono::steady_clock::now();
            poService->OnReceive(message);
            const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
            vecMicros.push_back(spent.count());
        });
    }
    poService->Finalize();
    poService.reset();
    tl_poService = nullptr;
    navi_test::DrainAll();

    const double dMax = vecMicros.empty() ? 0.0 : *std::max_element(vecMicros.begin(), vecMicros.end());
    state.counters["p50_us"] = BENCH_Percentile(&vecMicros, 0.50);
    state.counters["p99_us"] = BENCH_Percentile(&vecMicros, 0.99);
    state.counters["max_us"] = dMax;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(kSceneNames[eScene]);
}
BENCHMARK(BM_NavigationServiceSensorPacket)
    ->DenseRange(eSCENE_OPEN_FLOOR, eSCENE_ALONG_A_WALL)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
