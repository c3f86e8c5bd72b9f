// The feature database: memory and settings, scenes in sectors and their blocks, the matching
// entry points on frames the test draws (a pattern and the same pattern shifted), and the line
// components of a turned tile grid.
#include "fem_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fem_test_support.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

// The engine's settings on a fresh module, released after each case.
class FemDbTest : public ::testing::Test {
protected:
    void SetUp() override { Configure(128, 0); }
    void TearDown() override { FEM_ReleaseAllMemories(); }
    static void Configure(int features, int memory) {
        FEM_InitAllMemories(features, memory);
        FEM_SetFeatureType(1);
        FEM_SetMaxNumofFeatures(features);
        FEM_SetScalingValue(100);
        FEM_SetFeatureQualityThreshold(50);
    }
};

int Extract(const std::vector<uint8_t>& img) {
    EXPECT_EQ(FEM_ExtractFeatures(img.data(), kW, kH), 1);
    int count = 0;
    FEM_GetFeatures_st(&count, 1);
    return count;
}

TEST_F(FemDbTest, SettingsAndLimits) {
    EXPECT_EQ(FEM_GetScalingValue(), 100);
    EXPECT_EQ(FEM_GetNumberofSectors(), 0);
    EXPECT_EQ(FEM_CheckMemoryOverflow(), 0);
    // A second initialisation keeps both limits: the pools were cut for them.
    FEM_InitAllMemories(512, 0);
    FEM_SetMaxNumofFeatures(512);
    Extract(Pattern(1, 0, 0, 120));
    int count = 0;
    const CornerFeature_t* records = FEM_GetFeatures_st(&count, 1);
    EXPECT_LE(count, 128);
    // Positions as floats of the stored values, not divided by the scaling value.
    std::vector<float> xy(2 * 512);
    int listed = 0;
    FEM_GetFeatures(xy.data(), &listed, 1);
    ASSERT_EQ(listed, count);
    EXPECT_EQ(xy[0], static_cast<float>(records[0].x));
    EXPECT_EQ(xy[2 * count - 1], static_cast<float>(records[count - 1].y));
    FEM_GetFeatures(xy.data(), &listed, 0);
    EXPECT_EQ(listed, 0);
    FEM_StoreCurrentAsPrevious(nullptr);
    FEM_GetFeatures(xy.data(), &listed, 0);
    EXPECT_EQ(listed, count);
    ASSERT_GE(FEM_AddToDB(0, -1, nullptr), 0);
    EXPECT_NE(FEM_GetSingleFeatureFromDB(0, 0, count - 1), nullptr);
    EXPECT_EQ(FEM_GetSingleFeatureFromDB(0, 0, count), nullptr);
}

TEST_F(FemDbTest, SectorsAndSceneIds) {
    Extract(Pattern(2));
    struct Add {
        int sector, requested, id;
    } adds[] = {{3, -1, 0}, {3, -1, 1}, {7, 5, 5}, {7, 5, 6}, {7, 2, 2}, {7, -1, 7}};
    for (const Add& a : adds) {
        EXPECT_EQ(FEM_AddToDB(a.sector, a.requested, nullptr), a.id) << a.sector << " " << a.requested;
    }
    EXPECT_EQ(FEM_GetNumberofSectors(), 8);
    EXPECT_EQ(FEM_GetNumberofScenes(3), 2);
    EXPECT_EQ(FEM_GetNumberofScenes(7), 8);
    EXPECT_EQ(FEM_GetNumberofScenes(4), 0);
    // Deleting the first scene makes the second the first.
    EXPECT_EQ(FEM_DeleteScene(3, 0), 1);
    EXPECT_EQ(FEM_DeleteScene(3, 0), 0);
    int count = -5;
    EXPECT_EQ(FEM_GetFeaturesFromDB(3, 0, &count), nullptr);
    EXPECT_EQ(count, -5);
    EXPECT_NE(FEM_GetFeaturesFromDB(3, 1, &count), nullptr);
    EXPECT_EQ(FEM_AddToDB(3, -1, nullptr), 2);
    FEM_DeleteSector(7);
    FEM_DeleteSector(9);  // none: nothing happens
    EXPECT_EQ(FEM_GetNumberofSectors(), 4);
    FEM_DeleteSector(3);
    EXPECT_EQ(FEM_GetNumberofSectors(), 0);
    // Poses.
    EXPECT_EQ(FEM_ReplaceScenePose(3, 1, nullptr), 0);
    FemPose_t pose = {100.0f, 200.0f, 30.0f};
    ASSERT_EQ(FEM_AddToDB(1, -1, &pose), 0);
    EXPECT_NE(FEM_ReplaceScenePose(1, 0, nullptr), 0);
    EXPECT_NE(FEM_ReplaceScenePose(1, 0, &pose), 0);
}

TEST_F(FemDbTest, SeventyFeaturesTakeThreeBlocks) {
    FEM_SetMaxNumofFeatures(70);
    ASSERT_EQ(Extract(Pattern(3, 0, 0, 120)), 70);
    const int free_before = FEM_CheckMemoryOverflow();
    ASSERT_EQ(FEM_AddToDB(0, -1, nullptr), 0);
    EXPECT_EQ(free_before, 0);
    int count = 0;
    const CornerFeature_t* current = FEM_GetFeatures_st(&count, 1);
    struct Case {
        int index;
        bool present;
    } cases[] = {{0, true}, {31, true}, {32, true}, {64, true}, {69, true}, {70, false}, {-1, false}};
    for (const Case& c : cases) {
        const CornerFeature_t* f = FEM_GetSingleFeatureFromDB(0, 0, c.index);
        ASSERT_EQ(f != nullptr, c.present) << c.index;
        if (f != nullptr) {
            EXPECT_EQ(std::memcmp(f, &current[c.index], sizeof(*f)), 0) << c.index;
        }
    }
    EXPECT_EQ(FEM_GetSingleFeatureFromDB(0, 1, 0), nullptr);
    EXPECT_EQ(FEM_GetSingleFeatureFromDB(1, 0, 0), nullptr);
    // Index 69 is the sixth record of the third block: a scene of 70 holds 32 + 32 + 6.
    EXPECT_EQ(FEM_GetSingleFeatureFromDB(0, 0, 69) - FEM_GetSingleFeatureFromDB(0, 0, 64), 5);
}

TEST_F(FemDbTest, AFullFeaturePoolRefusesAScenesWithNothingHalfAdded) {
    FEM_ReleaseAllMemories();
    // Room for six blocks of 32 features: one scene of 128 and a half.
    Configure(128, 6 * 32 * 64);
    Extract(Pattern(4, 0, 0, 120));
    EXPECT_EQ(FEM_CheckMemoryOverflow(), 0);
    ASSERT_EQ(FEM_AddToDB(0, -1, nullptr), 0);
    EXPECT_EQ(FEM_CheckMemoryOverflow(), 1);
    EXPECT_EQ(FEM_AddToDB(5, -1, nullptr), -1);
    EXPECT_EQ(FEM_GetNumberofSectors(), 1) << "no empty sector 5 was left behind";
    EXPECT_EQ(FEM_AddToDB(0, -1, nullptr), -1);
    EXPECT_EQ(FEM_GetNumberofScenes(0), 1);
    FEM_DeleteScene(0, 0);
    EXPECT_EQ(FEM_CheckMemoryOverflow(), 0);
    EXPECT_EQ(FEM_AddToDB(5, -1, nullptr), 0);
}

TEST_F(FemDbTest, ExtractionKeepsLargeEnoughGradientImages) {
    std::vector<uint8_t> small(160 * 120, 200), big(640 * 480, 200);
    for (int i = 0; i < 160 * 120; i += 7) {
        small[i] = 10;
    }
    const std::vector<int> before = {g_ImgBufs.blocks};
    FEM_ExtractFeatures(small.data(), 160, 120);
    EXPECT_EQ(std::vector<int>{g_ImgBufs.blocks}, before);
    // Larger than the pools were made for: refused cleanly, and the next frame works again.
    EXPECT_EQ(FEM_ExtractFeatures(big.data(), 640, 480), 0);
    EXPECT_EQ(FEM_ExtractFeatures(nullptr, 320, 240), 0);
    EXPECT_GT(Extract(Pattern(5)), 0);
}

struct Pairs {
    std::vector<int> current, other, scores;
    int count = -1;
};

// Pairs whose corners moved by the shift of the drawing, in features of both sets.
int Consistent(const Pairs& p, const CornerFeature_t* second, const CornerFeature_t* first, int dx, int dy) {
    int good = 0;
    for (int k = 0; k < p.count; ++k) {
        const CornerFeature_t& a = first[p.other[k]];
        const CornerFeature_t& b = second[p.current[k]];
        good += std::hypot((b.x - a.x) / 100.0 - dx, (b.y - a.y) / 100.0 - dy) <= 2.0 ? 1 : 0;
    }
    return good;
}

TEST_F(FemDbTest, CurrentAgainstSceneAndPrevious) {
    Pairs p;
    p.current.resize(512);
    p.other.resize(512);
    p.scores.resize(512);
    // Nothing to match yet.
    EXPECT_EQ(FEM_MatchFeatures_Current2Previous_MatchScores(p.current.data(), p.other.data(), nullptr,
                                                             &p.count, nullptr),
              -1);
    EXPECT_EQ(FEM_MatchFeatures_Current2Scene_MatchScore(0, 0, p.current.data(), p.other.data(), nullptr,
                                                         &p.count, nullptr),
              -1);
    EXPECT_EQ(p.count, 0);

    Extract(Pattern(6));
    ASSERT_EQ(FEM_AddToDB(2, -1, nullptr), 0);
    FEM_StoreCurrentAsPrevious(nullptr);
    Extract(Pattern(6, 9, -5));
    int n = 0;
    const CornerFeature_t* current = FEM_GetFeatures_st(&n, 1);
    std::vector<CornerFeature_t> scene(FEM_GetFeaturesFromDB(2, 0, &n), FEM_GetFeaturesFromDB(2, 0, &n) + n);

    const int score = FEM_MatchFeatures_Current2Scene_MatchScore(2, 0, p.current.data(), p.other.data(),
                                                                 p.scores.data(), &p.count, nullptr);
    EXPECT_GT(score, 50);
    ASSERT_GT(p.count, 10);
    EXPECT_GE(Consistent(p, current, scene.data(), 9, -5) * 10, p.count * 9);
    for (int k = 0; k < p.count; ++k) {
        EXPECT_GT(p.scores[k], 0);
        EXPECT_LE(p.scores[k], 200);
        EXPECT_EQ(current[p.current[k]].type & 1, 1) << "only corner types of the mask are paired";
    }
    std::vector<int> s1(512), o1(512), s2(512), o2(512);
    FEM_GetMatchedFeatureDescriptor(s1.data(), o1.data(), s2.data(), o2.data());
    EXPECT_EQ(s1[0], current[p.current[0]].strength);
    EXPECT_EQ(s2[0], scene[p.other[0]].strength);

    Pairs q = p;
    EXPECT_EQ(FEM_MatchFeatures_Current2Previous_MatchScores(q.current.data(), q.other.data(), nullptr,
                                                             &q.count, nullptr),
              score);
    EXPECT_EQ(q.count, p.count);
    EXPECT_EQ(FEM_MatchFeatures_Current2Scene(2, 0, q.current.data(), q.other.data(), &q.count, nullptr),
              score);

    // A mask no corner type has: no pairs, yet the score is the matcher's.
    FEM_SetFeatureType(8);
    EXPECT_EQ(FEM_MatchFeatures_Current2Scene_MatchScore(2, 0, q.current.data(), q.other.data(), nullptr,
                                                         &q.count, nullptr),
              score);
    EXPECT_EQ(q.count, 0);
}

TEST_F(FemDbTest, SectorsScenesAndTheBestScene) {
    Extract(Pattern(7));
    ASSERT_EQ(FEM_AddToDB(1, -1, nullptr), 0);  // another ceiling
    Extract(Pattern(8));
    ASSERT_EQ(FEM_AddToDB(1, -1, nullptr), 1);  // this ceiling
    ASSERT_EQ(FEM_AddToDB(1, -1, nullptr), 2);  // this ceiling again: equal score, the earlier wins
    Extract(Pattern(8, -6, 4));
    ASSERT_EQ(FEM_AddToDB(4, -1, nullptr), 0);
    Pairs p;
    p.current.resize(512);
    p.other.resize(512);
    int best = -7;
    const int score = FEM_MatchFeatures_Current2Sector_MatchScore(1, p.current.data(), &best, p.other.data(),
                                                                  nullptr, &p.count, nullptr);
    EXPECT_GT(score, 50);
    EXPECT_EQ(best, 1);
    const int ids[] = {0, 2};
    EXPECT_EQ(FEM_MatchFeatures_Current2MultiScenes_MatchScore(1, ids, 2, p.current.data(), &best,
                                                               p.other.data(), nullptr, &p.count, nullptr),
              score);
    EXPECT_EQ(best, 2);
    // Only the other ceiling listed: it does not match, so no best scene and no pairs.
    EXPECT_LT(FEM_MatchFeatures_Current2MultiScenes(1, ids, 1, p.current.data(), &best, p.other.data(),
                                                    &p.count, nullptr),
              50);
    EXPECT_EQ(FEM_MatchFeatures_Current2Sector(9, p.current.data(), &best, p.other.data(), &p.count, nullptr),
              -1);
    // Scene against scene: sector 4's shifted view against sector 1's.
    const int s2s = FEM_MatchFeatures_Scene2Scene_MatchScore(4, 0, 1, 1, p.current.data(), p.other.data(),
                                                             nullptr, &p.count);
    EXPECT_GT(s2s, 50);
    EXPECT_GT(p.count, 10);
    EXPECT_EQ(FEM_MatchFeatures_Scene2Scene(4, 0, 1, 9, p.current.data(), p.other.data(), &p.count), -1);
    EXPECT_EQ(p.count, 0);
    int prior = -3;
    int score3d = 0;
    EXPECT_EQ(FEM_MatchFeatures_Scene2Scene_MatchScore_3Dfeatures(
                  4, 0, 1, 1, p.current.data(), p.other.data(), nullptr, &p.count, nullptr, 0, &prior),
              s2s);
    EXPECT_EQ(prior, 1);
    EXPECT_EQ(FEM_MatchFeatures_Current2Scene_MatchScore_3DBoundary(
                  1, 9, p.current.data(), p.other.data(), nullptr, &p.count, nullptr, 0, nullptr, &score3d),
              0);
}

// The projection prior: camera-frame points of the scene's corners that project next to the
// current corners are applied (the matcher then answers 0); points behind the camera are not.
TEST_F(FemDbTest, ThePriorOfProjectedPointsIsAppliedWhereItFits) {
    Extract(Pattern(10));
    ASSERT_EQ(FEM_AddToDB(0, -1, nullptr), 0);
    int n = 0;
    const CornerFeature_t* scene = FEM_GetFeaturesFromDB(0, 0, &n);
    ASSERT_GT(n, 20);
    struct Case {
        float depth;
        int shift;
        int prior;
    } cases[] = {{1000.0f, 0, 0}, {1000.0f, 8, 0}, {-1000.0f, 0, 1}, {200000.0f, 0, 1}};
    for (const Case& c : cases) {
        std::vector<float> points;
        for (int i = 0; i < n; ++i) {
            // u = x f / z + cx with the module's camera model (cx 160, cy 120, f 100).
            points.push_back((scene[i].x / 100.0f + c.shift - g_fCx) * c.depth / g_fFocalLength);
            points.push_back((scene[i].y / 100.0f - g_fCy) * c.depth / g_fFocalLength);
            points.push_back(c.depth);
        }
        Extract(Pattern(10, c.shift, 0));
        Pairs p;
        p.current.resize(512);
        p.other.resize(512);
        int score = -1000;
        EXPECT_EQ(FEM_MatchFeatures_Current2Scene_MatchScore_3DBoundary(0, 0, p.current.data(),
                                                                        p.other.data(), nullptr, &p.count,
                                                                        points.data(), 20, nullptr, &score),
                  c.prior)
            << c.depth << " " << c.shift;
        EXPECT_GT(score, 50) << c.depth << " " << c.shift;
    }
}

TEST_F(FemDbTest, AnEmptySceneCannotBeMatched) {
    std::vector<uint8_t> blank(kW * kH, 90);
    EXPECT_EQ(FEM_ExtractFeatures(blank.data(), kW, kH), 0);
    ASSERT_EQ(FEM_AddToDB(0, -1, nullptr), 0);
    Extract(Pattern(9));
    Pairs p;
    p.current.resize(512);
    p.other.resize(512);
    EXPECT_EQ(FEM_MatchFeatures_Current2Scene_MatchScore(0, 0, p.current.data(), p.other.data(), nullptr,
                                                         &p.count, nullptr),
              -99);
    EXPECT_EQ(p.count, 0);
    // A sector whose scenes all fail to score: score 0, no best scene, no pairs.
    int best = 5;
    EXPECT_EQ(FEM_MatchFeatures_Current2Sector_MatchScore(0, p.current.data(), &best, p.other.data(), nullptr,
                                                          &p.count, nullptr),
              0);
    EXPECT_EQ(best, -1);
    EXPECT_EQ(p.count, 0);
}

// A tile grid turned by `angle` degrees clockwise on the image (rows run downwards): dark joints
// every 24 pixels. The gradient directions across its lines are counted the other way round.
std::vector<uint8_t> Tiles(double angle) {
    std::vector<uint8_t> img(kW * kH);
    const double a = angle * M_PI / 180.0;
    // Each pixel the mean of 4 x 4 samples, so that the joints' edges are not staircases.
    for (int v = 0; v < kH; ++v) {
        for (int u = 0; u < kW; ++u) {
            double sum = 0.0;
            for (int k = 0; k < 16; ++k) {
                const double su = u + (k % 4 + 0.5) / 4.0 - 160.0, sv = v + (k / 4 + 0.5) / 4.0 - 120.0;
                const double x = std::cos(a) * su + std::sin(a) * sv + 1000.0;
                const double y = -std::sin(a) * su + std::cos(a) * sv + 1000.0;
                sum += std::fmod(x, 24.0) < 3.0 || std::fmod(y, 24.0) < 3.0 ? 60.0 : 190.0;
            }
            img[v * kW + u] = static_cast<uint8_t>(sum / 16.0 + 0.5);
        }
    }
    return img;
}

TEST_F(FemDbTest, LineComponentsOfATurnedGridGiveItsAngle) {
    LineInfo_t lines[128];
    int16_t count = -1;
    FEM_GetLineComponents(lines, 128, &count);
    EXPECT_EQ(count, 0);
    for (double angle : {0.0, 15.0, 33.0, 45.0, 71.0}) {
        FEM_ExtractFeatures(Tiles(angle).data(), kW, kH);
        FEM_GetLineComponents(lines, 128, &count);
        ASSERT_GT(count, 5) << angle;
        // Each long line's direction against the grid's, modulo 90 degrees (signed, -45 to 45);
        // the directions are truncated to whole degrees, half a degree low on average.
        std::vector<double> diffs;
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(lines[k].index, k);
            EXPECT_LT(lines[k].direction, 360);
            if (lines[k].length >= 20.0f) {
                double d = std::fmod(lines[k].direction + 0.5 + angle + 720.0, 90.0);
                diffs.push_back(d > 45.0 ? d - 90.0 : d);
            }
        }
        ASSERT_GT(diffs.size(), 5u) << angle;
        std::sort(diffs.begin(), diffs.end());
        EXPECT_LE(std::fabs(diffs[diffs.size() / 2]), 1.0) << angle;
        int near = 0;
        for (double d : diffs) {
            near += std::fabs(d) <= 2.0 ? 1 : 0;
        }
        EXPECT_GE(near * 10, static_cast<int>(diffs.size()) * 9) << angle;
        int16_t few = 0;
        FEM_GetLineComponents(lines, 3, &few);
        EXPECT_EQ(few, 3);
    }
}

}  // namespace
