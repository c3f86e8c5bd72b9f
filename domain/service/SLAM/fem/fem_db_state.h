#pragma once
// The feature database's module state and the helpers its parts share.
#include <cstdint>

#include "fem_db.h"

struct FemState_t {
    int32_t initialised = 0;
    int32_t feature_type = 7;
    CornerFeature_t* current = nullptr;
    CornerFeature_t* previous = nullptr;
    int32_t* match_indices = nullptr;
    float* match_scores = nullptr;
    int32_t current_count = 0;
    int32_t previous_count = 0;
    int32_t max_features = kFemMaxFeatures;
    int32_t capacity = kFemMaxFeatures;
    int32_t features_per_block = (kFemMaxFeatures + 3) / 4;
    int32_t image_flags = 0;
    FemSector_t* sectors = nullptr;
    int32_t scale = 1;
    float quality = 0.0f;
    FemPose_t previous_pose_value = {0.0f, 0.0f, 0.0f};
    FemPose_t* previous_pose = nullptr;
    ContourDescription_t* description = nullptr;
    int32_t* gradients[3] = {nullptr, nullptr, nullptr};  // gx, gy, magnitude
    int32_t width = 320;
    int32_t height = 240;
    CornerFeature_t* gather[2] = {nullptr, nullptr};
    struct {
        int32_t count = 0;
        int32_t orientation2[kFemMaxFeatures];
        int32_t strength2[kFemMaxFeatures];
        int32_t orientation1[kFemMaxFeatures];
        int32_t strength1[kFemMaxFeatures];
    } last;
};

extern FemState_t g_Fem;

// Initialises with the default feature memory when needed; false when the module has no memory.
bool FemEnsureInit();
// Empties the database and the pools and takes the working buffers again; false without memory.
bool FemReinitReset();
FemSector_t* FemFindSector(int sector);
FemScene_t* FemFindScene(int sector, int scene);
// The scene's features into gather buffer `which`; their number.
int FemGatherFeatures(const FemScene_t* scene, int which);
// Blocks a scene of n features needs.
int FemBlocksFor(int n);
