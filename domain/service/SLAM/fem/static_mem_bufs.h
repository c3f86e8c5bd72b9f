// The six pools of the vision feature library, created, emptied and freed together.
#pragma once

#include <cstdint>

#include "static_mem.h"

// A pose stored with a scene: three 32-bit values.
struct FemPose_t {
    float x;
    float y;
    float theta;
};

struct FemScene_t;

// A sector of the feature database: one slot of g_Sectors.
struct FemSector_t {
    int32_t id;
    FemScene_t* first_scene;
    FemSector_t* previous;
    FemSector_t* next;
};

// A scene of the feature database: one slot of g_Scenes.
struct FemScene_t {
    int32_t id;
    void* feature_blocks[4];  // elements of g_Features
    int32_t feature_count;
    FemPose_t pose;
    int32_t pose_valid;
    int32_t image_flags;
    FemScene_t* previous;
    FemScene_t* next;
};

extern StaticMemory_t g_ImgBufs;  // image-sized buffers, matrices, line groups
extern StaticMemory_t g_FEMBufs;  // the feature database's and the line code's working buffers
extern StaticMemory_t g_DscBuf;   // the contour and line description of the current image
extern SlicedArray_t g_Features;  // feature blocks of stored scenes
extern StaticArray_t g_Sectors;
extern StaticArray_t g_Scenes;

constexpr int kDefaultFeatureMemoryBytes = 19988480;

// 0, or -1 for sizes that make no pools (the pools are then left empty).
int InitAllBufs(int width, int height, int feature_memory_bytes, int features_per_block);
void ResetAllBufs();
void ReleaseAllBufs();
