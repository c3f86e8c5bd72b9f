// Matching ceiling scenes: one image against one stored scene, the fundamental-matrix RANSAC per
// call, saving and loading a database of 300 scenes, and the share of wrong pairs (farther than
// 2 px from the renderer's truth) on each ceiling kind. Times are also given as a share of the
// 50 ms between two images of a run at 20 x real time (one image per 300 mm at 300 mm/s).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_percentile.h"
#include "ceiling_extraction.h"
#include "ceiling_views.h"
#include "fem/fem_db.h"
#include "fem/fundmat.h"

namespace {

constexpr double kFrameBudgetMs = 50.0;

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

SimPose_t Ahead(const SimPose_t& p, double mm, double turn) {
    const double r = p.m_dTheta * M_PI / 180.0;
    return {p.m_dX + mm * std::cos(r), p.m_dY + mm * std::sin(r), p.m_dTheta + turn};
}

void Timings(benchmark::State& state, std::vector<double>* ms) {
    state.counters["median_ms"] = BENCH_Percentile(ms, 0.5);
    state.counters["p99_ms"] = BENCH_Percentile(ms, 0.99);
    state.counters["budget_share"] = BENCH_Percentile(ms, 0.5) / kFrameBudgetMs;
}

// r3_dock's plaster at a pose where both views keep 128 corners.
void BM_MatchImageAgainstScene(benchmark::State& state) {
    const SimPose_t a = {2900, 2100, 90};
    const CeilingView_t va = SLAMTEST_RenderView("r3_dock.room", a);
    const CeilingView_t vb = SLAMTEST_RenderView("r3_dock.room", Ahead(a, 250.0, 15.0), 1, 1);
    CCeilingExtractor extractor(SLAMTEST_SimCameraRecord());
    CeilingFeatures_t fa, fb;
    extractor.Extract(va.m_anRaw.data(), &fa);
    FEM_AddToDB(0, 0, nullptr);
    extractor.Extract(vb.m_anRaw.data(), &fb);
    std::vector<int> current(512), scene(512);
    int pairs = 0, score = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        score = FEM_MatchFeatures_Current2Scene_MatchScore(0, 0, current.data(), scene.data(), nullptr,
                                                           &pairs, nullptr);
        ms.push_back(Ms(start));
        benchmark::DoNotOptimize(score);
    }
    Timings(state, &ms);
    state.counters["features_a"] = static_cast<double>(fa.m_asCorners.size());
    state.counters["features_b"] = static_cast<double>(fb.m_asCorners.size());
    state.counters["score"] = score;
    state.counters["pairs"] = pairs;
}

// The matcher's call: 20 best candidates, 30 % of them wrong, points at ceiling, beam and table
// heights seen by two pinhole cameras.
void BM_FundamentalMatrixRansac(benchmark::State& state) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> xy(-900.0, 900.0), px(0.0, 320.0), py(0.0, 240.0);
    std::normal_distribution<double> noise(0.0, 0.2);
    std::vector<Point2d_t> m0, m1;
    const double heights[] = {2500.0, 2200.0, 700.0};
    for (int i = 0; i < 20; ++i) {
        if (i % 10 >= 7) {
            m0.push_back({px(gen), py(gen)});
            m1.push_back({px(gen), py(gen)});
            continue;
        }
        const double z = heights[i % 3], x = xy(gen) * z / 2500.0, y = xy(gen) * 0.7 * z / 2500.0;
        const double c = std::cos(0.26), s = std::sin(0.26);
        m0.push_back({160.0 + 160.0 * x / z + noise(gen), 120.0 + 160.0 * y / z + noise(gen)});
        const double bx = c * (x - 250.0) + s * (y - 60.0), by = -s * (x - 250.0) + c * (y - 60.0);
        m1.push_back({160.0 + 160.0 * bx / z + noise(gen), 120.0 + 160.0 * by / z + noise(gen)});
    }
    InitAllBufs(320, 240, 0, 32);
    uint8_t mask[20];
    double F[9];
    int found = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = FundMat_RANSAC(m0.data(), m1.data(), mask, 20, F, 1.0, 0.99, -1, 1);
        ms.push_back(Ms(start));
        benchmark::DoNotOptimize(F);
    }
    ReleaseAllBufs();
    Timings(state, &ms);
    int inliers = 0;
    for (uint8_t m : mask) {
        inliers += m;
    }
    state.counters["found"] = found;
    state.counters["inliers"] = inliers;
}

// 300 scenes of the engine's 128 features, from frames of one run's worth of poses.
void BM_SaveAndLoad300Scenes(benchmark::State& state) {
    CCeilingExtractor extractor(SLAMTEST_SimCameraRecord());
    std::vector<CeilingView_t> views;
    for (int i = 0; i < 10; ++i) {
        views.push_back(SLAMTEST_RenderView("r5_large.room", {1500.0 + 1200.0 * i, 6000.0, 30.0 * i}));
    }
    CeilingFeatures_t f;
    for (int k = 0; k < 300; ++k) {
        extractor.Extract(views[k % views.size()].m_anRaw.data(), &f);
        FEM_AddToDB(k / 30, -1, nullptr);
    }
    char dir[] = "/tmp/slam_match_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/VSLAM_FEM.dat";
    std::vector<double> save_ms, load_ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FEM_SaveVisualFeatures(path.c_str());
        save_ms.push_back(Ms(start));
        start = std::chrono::steady_clock::now();
        FEM_LoadVisualFeatures(path.c_str());
        load_ms.push_back(Ms(start));
    }
    struct stat st {};
    stat(path.c_str(), &st);
    unlink(path.c_str());
    rmdir(dir);
    state.counters["save_median_ms"] = BENCH_Percentile(&save_ms, 0.5);
    state.counters["load_median_ms"] = BENCH_Percentile(&load_ms, 0.5);
    state.counters["file_bytes"] = static_cast<double>(st.st_size);
    state.counters["scenes"] = 300;
}

const char* const kKinds[][4] = {
    {"plaster", "r3_dock.room", "r0_empty.room", "r6_dining.room"},
    {"tiles", "r1_lshape.room", "r7_kitchen.room", "r5_large.room"},
    {"boards", "r2_floors.room", "r8_bedroom.room", nullptr},
};

// Views 250 mm and 15 degrees apart on a grid of poses (range 1: 3000 mm across the camera's axis,
// no turn). A view spans about 4.6 x 3.5 m of a ceiling 2.3 m above the lens, so views 3 m apart
// still share a strip of ceiling (13 % of the view when the step is across the axis, the least
// there is: BM_SharedCeiling3m). Pairs farther than 20 px from the truth are not the shared strip
// matching. A pair whose corner of the first view has no vertex corner of the second within 2 px
// of its true place cannot be right whatever partner it takes: the share of the first view's
// vertex corners found again so is what the corners allow.
// A coordinate 3 m from `at` within a room side of `side` mm, 300 mm clear of the walls.
bool StepAcross(double at, double side, double* to) {
    *to = at + 3000.0 <= side - 300.0 ? at + 3000.0 : at - 3000.0;
    return *to >= 300.0;
}

// Two views matched as the engine matches the current image against a stored scene: A stored,
// B matched against it, with the engine's settings from an empty database.
struct ViewMatch_t {
    CeilingFeatures_t m_sA, m_sB;
    std::vector<int> m_anA = std::vector<int>(512), m_anB = std::vector<int>(512);  // pair indices
    int m_nPairs = 0;
};

int MatchViews(CCeilingExtractor* extractor, const CeilingView_t& a, const CeilingView_t& b, ViewMatch_t* m) {
    FEM_ResetAllMemories();
    FEM_SetFeatureType(CCeilingExtractor::kFeatureType);
    FEM_SetMaxNumofFeatures(CCeilingExtractor::kWantedCorners);
    FEM_SetScalingValue(CCeilingExtractor::kScale);
    FEM_SetFeatureQualityThreshold(CCeilingExtractor::kQualityThreshold);
    extractor->Extract(a.m_anRaw.data(), &m->m_sA);
    FEM_AddToDB(0, 0, nullptr);
    extractor->Extract(b.m_anRaw.data(), &m->m_sB);
    return FEM_MatchFeatures_Current2Scene_MatchScore(0, 0, m->m_anB.data(), m->m_anA.data(), nullptr,
                                                      &m->m_nPairs, nullptr);
}

// The distance from (u, v) to the nearest vertex corner of a frame.
double NearestVertex(const CeilingFeatures_t& f, double u, double v) {
    double nearest = 1e9;
    for (const CornerFeature_t& c : f.m_asCorners) {
        if (c.type == kCornerVertex) {
            nearest = std::min(nearest, std::hypot(c.x / 100.0 - u, c.y / 100.0 - v));
        }
    }
    return nearest;
}

void BM_WrongPairsPerCeilingKind(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool far = state.range(1) != 0;
    int pairs = 0, wrong = 0, wrong5 = 0, wrong20 = 0, views = 0, above = 0;
    int alone = 0, vertices = 0, refound = 0;
    double shared = 0.0;
    for (auto _ : state) {
        pairs = wrong = wrong5 = wrong20 = views = above = 0;
        alone = vertices = refound = 0;
        shared = 0.0;
        for (int r = 1; r < 4 && kKinds[kind][r] != nullptr; ++r) {
            const std::string room = kKinds[kind][r];
            double width, height, z;
            SLAMTEST_RoomFacts(room, &width, &height, &z);
            CCeilingExtractor extractor(SLAMTEST_SimCameraRecord());
            for (int i = 1; i <= 3; ++i) {
                for (int j = 1; j <= 2; ++j) {
                    SimPose_t a = {width * i / 4.0, height * j / 3.0, 20.0 + 90.0 * i};
                    SimPose_t b_pose = Ahead(a, 250.0, 15.0);
                    if (far) {
                        // 3 m across the camera's axis: along y facing along x, else along x
                        // facing along y.
                        double to = 0.0;
                        if (StepAcross(a.m_dY, height, &to)) {
                            a.m_dTheta = 0.0;
                            b_pose = {a.m_dX, to, 0.0};
                        } else if (StepAcross(a.m_dX, width, &to)) {
                            a.m_dTheta = 90.0;
                            b_pose = {to, a.m_dY, 90.0};
                        } else {
                            continue;
                        }
                    }
                    const CeilingView_t va = SLAMTEST_RenderView(room, a);
                    const CeilingView_t vb = SLAMTEST_RenderView(room, b_pose, 1, 1);
                    ViewMatch_t m;
                    const int score = MatchViews(&extractor, va, vb, &m);
                    const int n = m.m_nPairs;
                    const CeilingFeatures_t &fa = m.m_sA, &fb = m.m_sB;
                    const std::vector<int>&ia = m.m_anA, &ib = m.m_anB;
                    ++views;
                    shared += SLAMTEST_SharedView(va.m_sModel, z, a, b_pose);
                    above += score > 50 ? 1 : 0;
                    for (int k = 0; k < n; ++k) {
                        const CornerFeature_t& ca = fa.m_asCorners[ia[k]];
                        const CornerFeature_t& cb = fb.m_asCorners[ib[k]];
                        double u, v;
                        SLAMTEST_TrueMotion(va.m_sModel, z, a, b_pose, ca.x / 100.0, ca.y / 100.0, &u, &v);
                        const double error = std::hypot(u - cb.x / 100.0, v - cb.y / 100.0);
                        wrong += error > 2.0 ? 1 : 0;
                        wrong5 += error > 5.0 ? 1 : 0;
                        wrong20 += error > 20.0 ? 1 : 0;
                        alone += NearestVertex(fb, u, v) > 2.0 ? 1 : 0;
                    }
                    pairs += n;
                    for (const CornerFeature_t& c : fa.m_asCorners) {
                        double u, v;
                        SLAMTEST_TrueMotion(va.m_sModel, z, a, b_pose, c.x / 100.0, c.y / 100.0, &u, &v);
                        if (c.type == kCornerVertex && u >= 8.0 && v >= 8.0 && u < SIMCAM_WIDTH - 8.0 &&
                            v < SIMCAM_HEIGHT - 8.0) {
                            ++vertices;
                            refound += NearestVertex(fb, u, v) <= 2.0 ? 1 : 0;
                        }
                    }
                }
            }
        }
    }
    state.SetLabel(std::string(kKinds[kind][0]) + (far ? " 3000 mm apart" : " 250 mm, 15 deg apart"));
    state.counters["view_pairs"] = views;
    state.counters["scores_above_50"] = above;
    state.counters["pairs"] = pairs;
    state.counters["wrong_share"] = pairs > 0 ? static_cast<double>(wrong) / pairs : 0.0;
    state.counters["wrong_5px_share"] = pairs > 0 ? static_cast<double>(wrong5) / pairs : 0.0;
    state.counters["wrong_20px_share"] = pairs > 0 ? static_cast<double>(wrong20) / pairs : 0.0;
    state.counters["shared_view"] = views > 0 ? shared / views : 0.0;
    state.counters["without_counterpart_share"] = pairs > 0 ? static_cast<double>(alone) / pairs : 0.0;
    state.counters["vertices_refound_share"] = vertices > 0 ? static_cast<double>(refound) / vertices : 0.0;
}

// The least ceiling two views 3 m apart share, over the directions of the step and both headings
// (every 15 degrees), from the renderer's geometry: the share of the first view's pixels that the
// second sees. Below 3.5 m no two views of a flat ceiling are apart.
void BM_SharedCeiling3m(benchmark::State& state) {
    double width, height, z;
    SLAMTEST_RoomFacts("r3_dock.room", &width, &height, &z);
    const SimCameraModel_t model;
    double least = 1.0;
    for (auto _ : state) {
        least = 1.0;
        for (int step = 0; step < 360; step += 15) {
            const double r = step * M_PI / 180.0;
            for (int ha = 0; ha < 360; ha += 15) {
                for (int hb = 0; hb < 360; hb += 15) {
                    const SimPose_t a = {0.0, 0.0, static_cast<double>(ha)};
                    const SimPose_t b = {3000.0 * std::cos(r), 3000.0 * std::sin(r), static_cast<double>(hb)};
                    least = std::min(least, SLAMTEST_SharedView(model, z, a, b));
                }
            }
        }
    }
    state.counters["least_shared_view"] = least;
}

}  // namespace

BENCHMARK(BM_MatchImageAgainstScene)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FundamentalMatrixRansac)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveAndLoad300Scenes)->Unit(benchmark::kMillisecond)->Iterations(20);
// The scores of view pairs over draws of the sensor noise: the second view taken as frames 1 to
// 12 of the run (the first as frame 0). Range 0: r3_dock 250 mm and 15 degrees apart (goal: score
// above 50 and at least 20 pairs); 1: r3_dock against r6_dining and r7_kitchen; 2: r3_dock's
// ceiling 3 m apart (goal for 1 and 2: below 50); 3: r3_dock 3.5 m apart, views that share no
// ceiling at all.
struct ViewPair_t {
    const char* m_sRoomA;
    SimPose_t m_sA;
    const char* m_sRoomB;
    SimPose_t m_sB;
};

const ViewPair_t kNearPairs[] = {
    {"r3_dock.room", {2900, 2100, 90}, "r3_dock.room", {2900, 2350, 105}},
    {"r3_dock.room", {1300, 1300, 0}, "r3_dock.room", {1550, 1300, 15}},
    {"r3_dock.room", {2100, 2100, 270}, "r3_dock.room", {2100, 1850, 285}},
};
const ViewPair_t kOtherCeilings[] = {
    {"r3_dock.room", {2500, 2500, 0}, "r6_dining.room", {2500, 2000, 0}},
    {"r3_dock.room", {2900, 2100, 90}, "r6_dining.room", {2900, 2100, 90}},
    {"r3_dock.room", {2500, 2500, 0}, "r7_kitchen.room", {3000, 2500, 0}},
    {"r3_dock.room", {2100, 2100, 90}, "r7_kitchen.room", {2100, 2100, 90}},
};
const ViewPair_t kFarPairs[] = {
    {"r3_dock.room", {1000, 4000, 0}, "r3_dock.room", {4000, 4000, 0}},
    {"r3_dock.room", {1000, 1000, 0}, "r3_dock.room", {1000, 4000, 180}},
    {"r3_dock.room", {2500, 1000, 0}, "r3_dock.room", {2500, 4000, 180}},
    {"r3_dock.room", {1000, 2500, 90}, "r3_dock.room", {4000, 2500, 270}},
};
const ViewPair_t kApartPairs[] = {
    {"r3_dock.room", {750, 2500, 90}, "r3_dock.room", {4250, 2500, 90}},
    {"r3_dock.room", {750, 1500, 90}, "r3_dock.room", {4250, 1500, 270}},
    {"r3_dock.room", {2500, 750, 0}, "r3_dock.room", {2500, 4250, 0}},
    {"r3_dock.room", {1500, 750, 0}, "r3_dock.room", {1500, 4250, 180}},
};

void BM_ScoresOverNoiseDraws(benchmark::State& state) {
    const ViewPair_t* const tables[] = {kNearPairs, kOtherCeilings, kFarPairs, kApartPairs};
    const int sizes[] = {3, 4, 4, 4};
    const ViewPair_t* cases = tables[state.range(0)];
    const int count = sizes[state.range(0)];
    constexpr int kDraws = 12;
    CCeilingExtractor extractor(SLAMTEST_SimCameraRecord());
    std::vector<double> scores;
    int above = 0, enough = 0;
    double shared = 0.0;
    for (auto _ : state) {
        scores.clear();
        above = enough = 0;
        shared = 0.0;
        for (int k = 0; k < count; ++k) {
            const ViewPair_t& c = cases[k];
            const CeilingView_t va = SLAMTEST_RenderView(c.m_sRoomA, c.m_sA);
            if (std::string(c.m_sRoomA) == c.m_sRoomB) {
                double width, height, z;
                SLAMTEST_RoomFacts(c.m_sRoomA, &width, &height, &z);
                shared = std::max(shared, SLAMTEST_SharedView(va.m_sModel, z, c.m_sA, c.m_sB));
            }
            for (int frame = 1; frame <= kDraws; ++frame) {
                const CeilingView_t vb = SLAMTEST_RenderView(c.m_sRoomB, c.m_sB, 1, frame);
                ViewMatch_t m;
                const int score = MatchViews(&extractor, va, vb, &m);
                scores.push_back(score);
                above += score > 50 ? 1 : 0;
                enough += score > 50 && m.m_nPairs >= 20 ? 1 : 0;
            }
        }
    }
    const char* const labels[] = {"r3 250 mm, 15 deg apart", "r3 against r6 and r7", "r3 3000 mm apart",
                                  "r3 3500 mm apart, no ceiling shared"};
    state.SetLabel(labels[state.range(0)]);
    state.counters["view_pairs"] = static_cast<double>(scores.size());
    state.counters["most_shared_view"] = shared;
    state.counters["scores_above_50"] = above;
    state.counters["above_50_and_20_pairs"] = enough;
    state.counters["score_min"] = BENCH_Percentile(&scores, 0.0);
    state.counters["score_median"] = BENCH_Percentile(&scores, 0.5);
    state.counters["score_max"] = BENCH_Percentile(&scores, 1.0);
}

BENCHMARK(BM_SharedCeiling3m)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScoresOverNoiseDraws)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WrongPairsPerCeilingKind)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();
