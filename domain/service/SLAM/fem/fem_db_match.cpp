// The matching entry points of the feature database and the line components of the current
// image.
#include <cmath>

#include "common.h"
#include "fem_db_state.h"

namespace {

// Returned when there is nothing to match, such as an unknown scene. It differs from 0, which a
// sector search gives when no scene scored, and from the -99 of a failed matcher run.
constexpr int kMissing = -1;

// One side of a match: features, their number and the pose they were seen at (or null).
struct FeatureSet {
    // Borrowed, not owned: it points into the module's current, previous or gather buffers and is
    // valid only until that buffer is refilled.
    const CornerFeature_t* features;
    int count;
    const FemPose_t* pose;
};

// Copies the scene's blocks into one contiguous gather buffer. Two scenes used in the same match
// need different gather numbers, or the second would overwrite the first.
FeatureSet SceneSet(const FemScene_t* scene, int gather) {
    return {g_Fem.gather[gather], FemGatherFeatures(scene, gather),
            scene->pose_valid ? &scene->pose : nullptr};
}

// The matcher's run over the module's buffers; its total.
float RunMatcher(const FeatureSet& first, const FeatureSet& second, const float* points3d, int radius,
                 int* matcher_result) {
    // Stays at -1 if the matcher sets no total; Score() then turns it into -99, which is what
    // matching an empty scene returns.
    float total = -1.0f;
    // The index and score buffers are filled per feature of the second set: entry i holds the
    // partner of second feature i in the first set. They are shared, so the next run overwrites
    // them.
    const int result = MatchCornerFeatures(first.features, first.count, second.features, second.count,
                                           g_Fem.quality, g_Fem.match_indices, g_Fem.match_scores,
                                           g_Fem.scale, first.pose, second.pose, points3d, radius, &total);
    if (matcher_result != nullptr) {
        *matcher_result = result;
    }
    return total;
}

// Radians to whole degrees, with the half added before truncation: 1.5708 becomes 90.0 + 0.5 and
// is cut to 90.
int Orientation(float radians) {
    return static_cast<int>(radians * 180.0 / M_PI + 0.5);
}

// The matcher's output as pairs, and the last match record.
void CollectPairs(const FeatureSet& first, const FeatureSet& second, int indices_second[],
                  int indices_first[], int pair_scores[], int* pair_count) {
    // Features of the second set outside the type mask lose their match here, after the total has
    // been computed. A mask that fits no feature therefore gives no pairs but leaves the score
    // unchanged.
    for (int i = 0; i < second.count; ++i) {
        if ((second.features[i].type & g_Fem.feature_type) == 0) {
            g_Fem.match_scores[i] = -1.0f;
        }
    }
    *pair_count = 0;
    // The record always describes the latest collected match, so it starts again with each call.
    g_Fem.last.count = 0;
    for (int i = 0; i < second.count; ++i) {
        const int m = g_Fem.match_indices[i];
        // Either a negative index or a negative score means no pair. The latter includes the
        // features masked out above.
        if (m < 0 || g_Fem.match_scores[i] < 0.0f) {
            continue;
        }
        // There is at most one pair per feature of the second set, so the caller's arrays need
        // room for second.count entries.
        indices_second[*pair_count] = i;
        indices_first[*pair_count] = m;
        if (pair_scores != nullptr) {
            // Scores are handed out in hundredths, rounded: 0.873 becomes 87.
            pair_scores[*pair_count] = static_cast<int>(g_Fem.match_scores[i] * 100.0f + 0.5f);
        }
        ++*pair_count;
        // The record reads the first set at m, so the index must lie within it.
        if (m < first.count) {
            const int r = g_Fem.last.count++;
            g_Fem.last.orientation2[r] = Orientation(second.features[i].orientation);
            g_Fem.last.strength2[r] = second.features[i].strength;
            g_Fem.last.orientation1[r] = Orientation(first.features[m].orientation);
            g_Fem.last.strength1[r] = first.features[m].strength;
        }
    }
}

// The total in rounded hundredths: 0.876 gives 88, and an unset total of -1 gives -99.5, which is
// cut to -99.
int Score(float total) {
    return static_cast<int>(total * 100.0f + 0.5f);
}

int MatchAndCollect(const FeatureSet& first, const FeatureSet& second, const float* points3d, int radius,
                    int indices_second[], int indices_first[], int pair_scores[], int* pair_count,
                    int* matcher_result) {
    // The matcher has to run first, because CollectPairs reads the index and score buffers it
    // fills.
    const float total = RunMatcher(first, second, points3d, radius, matcher_result);
    CollectPairs(first, second, indices_second, indices_first, pair_scores, pair_count);
    return Score(total);
}

FeatureSet Current(const FemPose_t* pose) {
    return {g_Fem.current, g_Fem.current_count, pose};
}

// The best of the sector's scenes (only those listed in ids when ids is given).
int MatchSector(int sector, const int ids[], int id_count, int indices_current[], int* best_scene,
                int indices_scene[], int pair_scores[], int* pair_count, const FemPose_t* pose) {
    *pair_count = 0;
    // With an unknown or empty sector the function returns before *best_scene is written, so the
    // caller's value stays.
    FemSector_t* s = FemEnsureInit() ? FemFindSector(sector) : nullptr;
    if (s == nullptr || s->first_scene == nullptr) {
        return kMissing;
    }
    // Starting at 0 means that a scene needs a positive total to be chosen. If none has one, the
    // result is score 0, best scene -1 and no pairs.
    float best = 0.0f;
    *best_scene = -1;
    for (FemScene_t* c = s->first_scene; c != nullptr; c = c->next) {
        // Without a list every scene counts as listed; otherwise the ids are searched until the
        // first hit.
        bool listed = ids == nullptr;
        for (int k = 0; !listed && k < id_count; ++k) {
            listed = ids[k] == c->id;
        }
        if (!listed) {
            continue;
        }
        // Every scene goes through gather buffer 0, so only the one being compared is held at a
        // time.
        const FeatureSet scene = SceneSet(c, 0);
        const float total = RunMatcher(scene, Current(pose), nullptr, 0, nullptr);
        // The strict comparison lets the earlier scene win a tie, in the order in which the scenes
        // were added.
        if (total > best) {
            best = total;
            *best_scene = c->id;
            // Collected at once, because the next scene's run overwrites the match buffers. Each
            // better scene restarts the pair list, so the pairs left at the end belong to the best
            // one.
            CollectPairs(scene, Current(pose), indices_current, indices_scene, pair_scores, pair_count);
        }
    }
    return Score(best);
}

}  // namespace

int FEM_MatchFeatures_Scene2Scene_MatchScore_3Dfeatures(int sectorA, int sceneA, int sectorB, int sceneB,
                                                        int indicesA[], int indicesB[], int pair_scores[],
                                                        int* pair_count, const float* points3dB, int radius,
                                                        int* prior_flag) {
    *pair_count = 0;
    // The pair count is already 0 here, so a caller that gets -1 also sees an empty list.
    const FemScene_t* a = FemFindScene(sectorA, sceneA);
    const FemScene_t* b = FemFindScene(sectorB, sceneB);
    if (a == nullptr || b == nullptr) {
        return kMissing;
    }
    // Scene B is the first set and A the second, so there is at most one pair per feature of A,
    // and the 3D points go with B's features. The separate gather buffers keep both copies intact,
    // whichever argument is evaluated first.
    return MatchAndCollect(SceneSet(b, 1), SceneSet(a, 0), points3dB, radius, indicesA, indicesB, pair_scores,
                           pair_count, prior_flag);
}

int FEM_MatchFeatures_Scene2Scene_MatchScore(int sectorA, int sceneA, int sectorB, int sceneB, int indicesA[],
                                             int indicesB[], int pair_scores[], int* pair_count) {
    return FEM_MatchFeatures_Scene2Scene_MatchScore_3Dfeatures(
        sectorA, sceneA, sectorB, sceneB, indicesA, indicesB, pair_scores, pair_count, nullptr, 0, nullptr);
}

int FEM_MatchFeatures_Scene2Scene(int sectorA, int sceneA, int sectorB, int sceneB, int indicesA[],
                                  int indicesB[], int* pair_count) {
    return FEM_MatchFeatures_Scene2Scene_MatchScore(sectorA, sceneA, sectorB, sceneB, indicesA, indicesB,
                                                    nullptr, pair_count);
}

int FEM_MatchFeatures_Current2Scene_MatchScore(int sector, int scene, int indices_current[],
                                               int indices_scene[], int pair_scores[], int* pair_count,
                                               const FemPose_t* pose) {
    *pair_count = 0;
    const FemScene_t* c = FemFindScene(sector, scene);
    if (c == nullptr) {
        return kMissing;
    }
    // The stored scene is the first set and the current image the second. The scene brings its own
    // pose if it has a valid one; the current pose comes from the caller.
    return MatchAndCollect(SceneSet(c, 0), Current(pose), nullptr, 0, indices_current, indices_scene,
                           pair_scores, pair_count, nullptr);
}

int FEM_MatchFeatures_Current2Scene(int sector, int scene, int indices_current[], int indices_scene[],
                                    int* pair_count, const FemPose_t* pose) {
    return FEM_MatchFeatures_Current2Scene_MatchScore(sector, scene, indices_current, indices_scene, nullptr,
                                                      pair_count, pose);
}

// Unlike the other matching functions, this returns the matcher's own result and passes the score
// through match_score. An unknown scene returns 0 and leaves *match_score as it was.
int FEM_MatchFeatures_Current2Scene_MatchScore_3DBoundary(int sector, int scene, int indices_current[],
                                                          int indices_scene[], int pair_scores[],
                                                          int* pair_count, const float* points3d, int radius,
                                                          const FemPose_t* pose, int* match_score) {
    *pair_count = 0;
    const FemScene_t* c = FemFindScene(sector, scene);
    if (c == nullptr) {
        return 0;
    }
    int result = 0;
    *match_score = MatchAndCollect(SceneSet(c, 1), Current(pose), points3d, radius, indices_current,
                                   indices_scene, pair_scores, pair_count, &result);
    return result;
}

int FEM_MatchFeatures_Current2Sector_MatchScore(int sector, int indices_current[], int* best_scene,
                                                int indices_scene[], int pair_scores[], int* pair_count,
                                                const FemPose_t* pose) {
    return MatchSector(sector, nullptr, 0, indices_current, best_scene, indices_scene, pair_scores,
                       pair_count, pose);
}

int FEM_MatchFeatures_Current2Sector(int sector, int indices_current[], int* best_scene, int indices_scene[],
                                     int* pair_count, const FemPose_t* pose) {
    return MatchSector(sector, nullptr, 0, indices_current, best_scene, indices_scene, nullptr, pair_count,
                       pose);
}

int FEM_MatchFeatures_Current2MultiScenes_MatchScore(int sector, const int scene_ids[], int id_count,
                                                     int indices_current[], int* best_scene,
                                                     int indices_scene[], int pair_scores[], int* pair_count,
                                                     const FemPose_t* pose) {
    // MatchSector takes a null list to mean all scenes. Here a null list must mean none, so it is
    // replaced by a non-null pointer with a count of 0.
    static const int kNone[1] = {0};
    return MatchSector(sector, scene_ids != nullptr ? scene_ids : kNone, scene_ids != nullptr ? id_count : 0,
                       indices_current, best_scene, indices_scene, pair_scores, pair_count, pose);
}

int FEM_MatchFeatures_Current2MultiScenes(int sector, const int scene_ids[], int id_count,
                                          int indices_current[], int* best_scene, int indices_scene[],
                                          int* pair_count, const FemPose_t* pose) {
    return FEM_MatchFeatures_Current2MultiScenes_MatchScore(
        sector, scene_ids, id_count, indices_current, best_scene, indices_scene, nullptr, pair_count, pose);
}

int FEM_MatchFeatures_Current2Previous_MatchScores(int indices_current[], int indices_previous[],
                                                   int pair_scores[], int* pair_count,
                                                   const FemPose_t* pose) {
    *pair_count = 0;
    // Both sets need at least one feature. The flag is tested directly, without initialising, as a
    // module just set up would have no frames to compare.
    if (!g_Fem.initialised || g_Fem.current_count <= 0 || g_Fem.previous_count <= 0) {
        return kMissing;
    }
    // The previous frame's pose may be null, which means that it was stored without one.
    const FeatureSet previous = {g_Fem.previous, g_Fem.previous_count, g_Fem.previous_pose};
    return MatchAndCollect(previous, Current(pose), nullptr, 0, indices_current, indices_previous,
                           pair_scores, pair_count, nullptr);
}

// Hands out the record of the last collected match; each array needs room for as many entries as
// that match recorded.
void FEM_GetMatchedFeatureDescriptor(int strengths1[], int orientations1[], int strengths2[],
                                     int orientations2[]) {
    for (int r = 0; r < g_Fem.last.count; ++r) {
        // The numbering is swapped on purpose of the interface: output 1 is the matcher's second
        // set, the current image when that was matched, and output 2 is the first set, the scene
        // or previous frame.
        strengths1[r] = g_Fem.last.strength2[r];
        orientations1[r] = g_Fem.last.orientation2[r];
        strengths2[r] = g_Fem.last.strength1[r];
        orientations2[r] = g_Fem.last.orientation1[r];
    }
}

// Walks along each contour line, sums the gradients under it, and derives the line's direction and
// mean strength from the sums. *count is both the number of results and the next write position.
void FEM_GetLineComponents(LineInfo_t* out, int maximum, int16_t* count) {
    *count = 0;
    const ContourDescription_t* desc = g_Fem.initialised ? g_Fem.description : nullptr;
    int32_t* const* g = g_Fem.gradients;
    // Before an image has been processed these may be null; the count then stays 0.
    if (desc == nullptr || desc->lines == nullptr || g[0] == nullptr || g[1] == nullptr || g[2] == nullptr) {
        return;
    }
    const int w = g_Fem.width, h = g_Fem.height;
    for (int k = 0; k < desc->line_count && *count < maximum; ++k) {
        const ContourLine_t& line = desc->lines[k];
        const double L = line.length;
        // Written as a negation so that a NaN length is skipped as well. A length of at least 1
        // guarantees one sample, so neither division below is by zero.
        if (!(L >= 1.0)) {
            continue;
        }
        int64_t A = 0, B = 0, C = 0;
        int samples = 0;
        // Steps of about one pixel from the first end: a length of 20.5 gives s = 0 to 20, which
        // is 21 samples.
        for (int s = 0; s < L; ++s) {
            const int x = static_cast<int>(line.x1 + 0.5 + s * (line.x2 - line.x1) / L);
            const int y = static_cast<int>(line.y1 + 0.5 + s * (line.y2 - line.y1) / L);
            // Counted before the bounds test, so the mean is taken over the whole line and points
            // outside the image add zero.
            ++samples;
            if (x >= 0 && y >= 0 && x < w && y < h) {
                A += g[0][y * w + x];
                B += g[1][y * w + x];
                C += g[2][y * w + x];
            }
        }
        // Image rows run downwards, so the sign is turned to count angles the other way round. A =
        // 0 and B = 100, brightness rising down the image, give -90 and then 270.
        double direction = -std::atan2(static_cast<double>(B), static_cast<double>(A)) * 180.0 / M_PI;
        while (direction < 0.0) {
            direction += 360.0;
        }
        LineInfo_t& r = out[*count];
        r.index = *count;
        r.x1 = static_cast<int16_t>(roundi(line.x1));
        r.y1 = static_cast<int16_t>(roundi(line.y1));
        r.x2 = static_cast<int16_t>(roundi(line.x2));
        r.y2 = static_cast<int16_t>(roundi(line.y2));
        // Cut to whole degrees, so 44.9 becomes 44. The remainder covers a tiny negative angle
        // that rounds to exactly 360 when 360 is added.
        r.direction = static_cast<uint16_t>(static_cast<int>(direction) % 360);
        r.mean_value = static_cast<int16_t>(C / samples);
        r.length = static_cast<float>(L);
        ++*count;
    }
}
