// What "/Planner" spends on one message in the largest room: the zigzag and the sector-based
// planner get the behaviour responses of a run on the map of the 15 x 12 m flat (its walls and
// furniture as obstacles, the left half cleaned, the rest unexplored) and answer each with the
// next behaviour, as the service thread does. Every behaviour the planner starts is reported
// complete at once, from covered floor cells spread over the cleaned half, so that region
// finding, path planning, sub-sector planning and sector selection all run. Each message is timed
// on its own: median, 99th percentile and maximum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Planner/planner_table.h"
#include "Planner/planner_test_support.h"
#include "Planner/trap/trap_detector.h"
#include "Planner/trap/trap_monitor.h"
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "bench_percentile.h"
#include "library/grid_map.h"
#include "world/room.h"
#include "world/room_raster.h"
#include "world/room_reader.h"

using namespace planner_test;

namespace {

constexpr const char* kRoom = CLEANER_SOURCE_DIR "/sim/rooms/r5_large.room";
constexpr int kCellMm = CGridMap::STANDARD_CELL_MM;
constexpr int kCommandStart = 0;
// The robot stands on one of this many covered cells, the next one every few messages.
constexpr int kPoses = 64;
constexpr int kMessagesPerPose = 4;

// The room as map drawing rows (top row first): a 100 mm cell with any body-blocking part is a
// wall, floor left of the middle covered, the rest unexplored.
bool RoomRows(std::vector<std::string>* rows, std::string* error) {
    CRoom oRoom;
    CRoomRaster oRaster;
    if (CRoomReader::ReadFile(kRoom, &oRoom, error) != 0 || oRaster.Compile(oRoom, error) != 0)
        return false;
    const int nPerCell = kCellMm / static_cast<int>(CRoomRaster::CELL_MM);
    const int nCols = oRaster.Columns() / nPerCell;
    const int nRows = oRaster.Rows() / nPerCell;
    rows->assign(nRows, std::string(nCols, '?'));
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            bool bBlocked = false;
            for (int i = 0; i < nPerCell * nPerCell && !bBlocked; ++i)
                bBlocked = (oRaster.ObstacleAt(c * nPerCell + i % nPerCell, r * nPerCell + i / nPerCell) &
                            SIMCELL_BODY) != 0;
            (*rows)[nRows - 1 - r][c] = bBlocked ? '#' : (c < nCols / 2 ? '.' : '?');
        }
    }
    return true;
}

// Covered cells spread over the cleaned half.
std::vector<XYThetaInt32_t> RobotPoses(const std::vector<std::string>& rows) {
    std::vector<XYThetaInt32_t> vecAll;
    const int nRows = static_cast<int>(rows.size());
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
            if (rows[r][c] == '.')
                vecAll.push_back({CellCentre(c, nRows - 1 - r).nXmm, CellCentre(c, nRows - 1 - r).nYmm, 0});
    std::vector<XYThetaInt32_t> vecPoses;
    for (int i = 0; i < kPoses && !vecAll.empty(); ++i)
        vecPoses.push_back(vecAll[(vecAll.size() * static_cast<size_t>(i) * 7 / kPoses) % vecAll.size()]);
    return vecPoses;
}

// The behaviour of the last request the planner sent "/Navi", or -1; whether it ended the plan.
int TakeRequestedBehaviour(bool* planEnded) {
    int nBehaviour = -1;
    for (const ReceivedFrame_t& f : TakeAll("/Navi"))
        if (f.nId == eNAVIGATIONSERVICE_REQUEST_BEHAVIOR)
            nBehaviour = f.nParam;
    *planEnded = !TakeAll("/Event", ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE).empty();
    DrainAll();
    return nBehaviour;
}

void BM_PlannerMessage(benchmark::State& state) {
    const int nPlanner = static_cast<int>(state.range(0));
    std::vector<std::string> vecRows;
    std::string strError;
    if (!RoomRows(&vecRows, &strError)) {
        state.SkipWithError(strError.c_str());
        return;
    }
    SetUpPlannerPortMap();
    PlannerFactory_t pfnFactory = CPlannerRegistration::GetFactory(nPlanner);
    std::unique_ptr<IPlanner> poPlanner(pfnFactory != nullptr ? pfnFactory(nPlanner) : nullptr);
    if (poPlanner == nullptr || poPlanner->Initialize() != 0) {
        state.SkipWithError("the planner is not registered");
        return;
    }
    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    DrawCells(&oMap, vecRows);
    const std::vector<XYThetaInt32_t> vecPoses = RobotPoses(vecRows);
    if (vecPoses.empty()) {
        state.SkipWithError("no floor in the room");
        return;
    }

    std::vector<double> vecMicros;
    int nNext = -1;  // the behaviour to report complete; -1: start the plan
    uint64_t nMessage = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const XYThetaInt32_t stPose = vecPoses[(nMessage++ / kMessagesPerPose) % vecPoses.size()];
        if (nNext < 0)
            PublishCommandTransfer(nPlanner, kCommandStart, &oMap, stPose);
        else
            PublishResponseBehavior(nNext, eBEHAVIOR_STATUS_COMPLETE, &oMap, stPose);
        state.ResumeTiming();
        DeliverToPlanner([&](AServiceMessage* message) {
            const auto start = std::chrono::steady_clock::now();
            poPlanner->OnMessageHandler(message);
            const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
            vecMicros.push_back(spent.count());
        });
        state.PauseTiming();
        bool bEnded = false;
        const int nRequested = TakeRequestedBehaviour(&bEnded);
        nNext = bEnded || nRequested < 0 ? -1 : nRequested;
        state.ResumeTiming();
    }
    poPlanner->Finalize();
    CTrapMonitor::DestroyInstance();
    CTrapDetector::DestroyInstance();
    DrainAll();

    const double dMax = vecMicros.empty() ? 0.0 : *std::max_element(vecMicros.begin(), vecMicros.end());
    state.counters["p50_us"] = BENCH_Percentile(&vecMicros, 0.50);
    state.counters["p99_us"] = BENCH_Percentile(&vecMicros, 0.99);
    state.counters["max_us"] = dMax;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(nPlanner == ePLANNER_ZZ ? "zigzag planner, r5_large" : "sector-based planner, r5_large");
}
BENCHMARK(BM_PlannerMessage)
    ->Arg(ePLANNER_ZZ)
    ->Arg(ePLANNER_SB)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
