// The feature database's memory, settings and the extraction of the current image's features.
#include <cstring>

#include "fem_db_state.h"

FemState_t g_Fem;
// These defaults hold until FEM_SetCameraParameter or a loaded database file replaces them.
float g_fCx = 160.0f;
float g_fCy = 120.0f;
float g_fFocalLength = 100.0f;
float g_fDistortionValue = 1.8e-05f;

namespace {

constexpr int kBufferBytes = kFemMaxFeatures * static_cast<int>(sizeof(CornerFeature_t));
// Four bytes per entry serve both the int32_t indices and the float scores.
constexpr int kIndexBytes = kFemMaxFeatures * 4;

// Reads the size from the state, so width and height must be set before a buffer is requested: 320
// x 240 needs 307200 bytes.
int GradientBytes() {
    return g_Fem.width * g_Fem.height * static_cast<int>(sizeof(int32_t));
}

void* Work(int bytes) {
    return StaticAlloc(&g_FEMBufs, bytes);
}

// The working buffers of an initialised module; false (and the module left uninitialised, its
// pools freed) when one of them cannot be had.
bool TakeWorkingBuffers() {
    g_Fem.current_count = 0;
    g_Fem.previous_count = 0;
    g_Fem.previous_pose = nullptr;
    // The sector list is dropped without freeing its elements, because both callers have just set
    // up or reset the pools it lived in.
    g_Fem.sectors = nullptr;
    g_Fem.current = static_cast<CornerFeature_t*>(Work(kBufferBytes));
    g_Fem.previous = static_cast<CornerFeature_t*>(Work(kBufferBytes));
    g_Fem.gather[0] = static_cast<CornerFeature_t*>(Work(kBufferBytes));
    g_Fem.gather[1] = static_cast<CornerFeature_t*>(Work(kBufferBytes));
    g_Fem.match_indices = static_cast<int32_t*>(Work(kIndexBytes));
    g_Fem.match_scores = static_cast<float*>(Work(kIndexBytes));
    g_Fem.description = static_cast<ContourDescription_t*>(
        StaticAlloc(&g_DscBuf, static_cast<int>(sizeof(ContourDescription_t))));
    if (g_Fem.description != nullptr) {
        // An all-zero description counts as empty. Without this, the first build or clear would
        // take leftover bytes for pointers to old arrays and free them.
        std::memset(g_Fem.description, 0, sizeof(ContourDescription_t));
    }
    bool ok = g_Fem.current && g_Fem.previous && g_Fem.gather[0] && g_Fem.gather[1] && g_Fem.match_indices &&
              g_Fem.match_scores && g_Fem.description;
    // Taken by reference, so the pointers in the state itself are set; a failure is remembered in
    // ok while the loop goes on.
    for (int32_t*& g : g_Fem.gradients) {
        g = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, GradientBytes()));
        ok = ok && g != nullptr;
    }
    g_Fem.initialised = ok ? 1 : 0;
    return ok;
}

// Frees nothing, it only drops pointers and counts that no longer mean anything. Image size,
// capacity and settings stay, so a later FemEnsureInit starts again with the same limits.
void Forget() {
    g_Fem.current = g_Fem.previous = nullptr;
    g_Fem.gather[0] = g_Fem.gather[1] = nullptr;
    g_Fem.match_indices = nullptr;
    g_Fem.match_scores = nullptr;
    g_Fem.description = nullptr;
    for (int32_t*& g : g_Fem.gradients) {
        g = nullptr;
    }
    g_Fem.sectors = nullptr;
    g_Fem.current_count = g_Fem.previous_count = 0;
    g_Fem.previous_pose = nullptr;
    g_Fem.initialised = 0;
}

bool InitFull(int feature_memory_bytes) {
    // Rounded up, so that four blocks always hold a full scene: a capacity of 512 gives 128 per
    // block, a capacity of 10 gives 3, room for 12.
    g_Fem.features_per_block = (g_Fem.capacity + kFemBlocksPerScene - 1) / kFemBlocksPerScene;
    g_Fem.feature_type = 7;
    // The working buffers are requested only after the pools were set up, since they are cut from
    // them.
    if (InitAllBufs(g_Fem.width, g_Fem.height, feature_memory_bytes, g_Fem.features_per_block) != 0 ||
        !TakeWorkingBuffers()) {
        ReleaseAllBufs();
        Forget();
        return false;
    }
    return true;
}

}  // namespace

// Initialises on first use, with 0 as the feature memory size. A failed attempt leaves the flag at
// 0, so the next call tries again.
bool FemEnsureInit() {
    return g_Fem.initialised || InitFull(0);
}

// Empties the database but keeps the limits, the features per block and the settings; loading a
// file relies on that. The flag falls first, so a failure leaves the module uninitialised.
bool FemReinitReset() {
    g_Fem.initialised = 0;
    ResetAllBufs();
    if (!TakeWorkingBuffers()) {
        Forget();
        return false;
    }
    return true;
}

// Rounds up: with 128 features per block, 0 features need 0 blocks, 128 need 1 and 129 need 2. The
// module must be initialised, or the divisor is not set.
int FemBlocksFor(int n) {
    return (n + g_Fem.features_per_block - 1) / g_Fem.features_per_block;
}

void FEM_InitAllMemories(int max_features, int feature_memory_bytes) {
    if (g_Fem.initialised) {
        // The pools were cut for the present limits: a scene must never claim more than its
        // four blocks hold, so the limits stay.
        return;
    }
    int n = max_features > kFemMaxFeatures ? kFemMaxFeatures : max_features;
    // At least one, so that features_per_block is never 0 as a divisor in FemBlocksFor.
    n = n < 1 ? 1 : n;
    g_Fem.capacity = g_Fem.max_features = n;
    // The result is not passed on; a failure shows only in g_Fem.initialised, and the next
    // FemEnsureInit tries again.
    InitFull(feature_memory_bytes < 0 ? 0 : feature_memory_bytes);
}

void FEM_ResetAllMemories() {
    if (!g_Fem.initialised) {
        FemEnsureInit();
        return;
    }
    FemReinitReset();
}

void FEM_ReleaseAllMemories() {
    if (g_Fem.initialised) {
        // Must come before the pools are released, because the description's arrays are pool
        // blocks.
        clear_desc_info(g_Fem.description);
    }
    ReleaseAllBufs();
    Forget();
}

void FEM_SetMaxNumofFeatures(int n) {
    if (!FemEnsureInit()) {
        return;
    }
    // Held between 0 and the capacity the blocks were cut for: with 512, a request for 600 becomes
    // 512 and -3 becomes 0.
    g_Fem.max_features = n > g_Fem.capacity ? g_Fem.capacity : (n < 0 ? 0 : n);
}

void FEM_SetFeatureType(int mask) {
    if (FemEnsureInit()) {
        g_Fem.feature_type = mask;
    }
}

void FEM_SetScalingValue(int scale) {
    g_Fem.scale = scale;
}

int FEM_GetScalingValue() {
    return g_Fem.scale;
}

void FEM_SetFeatureQualityThreshold(int threshold) {
    // The threshold comes in hundredths: 35 is stored as 0.35.
    g_Fem.quality = static_cast<float>(threshold * 0.01);
}

void FEM_SetCameraParameter(float cx, float cy, float focal_length, float distortion) {
    g_fCx = cx;
    g_fCy = cy;
    g_fFocalLength = focal_length;
    g_fDistortionValue = distortion;
}

int FEM_CheckMemoryOverflow() {
    return SlicedCountAvailable(&g_Features) < kFemBlocksPerScene ? 1 : 0;
}

int FEM_ExtractFeatures(const uint8_t* image, int width, int height) {
    if (!FemEnsureInit()) {
        return 0;
    }
    // Cleared before the image is checked, so a refused image leaves no corners of an earlier one
    // behind.
    g_Fem.current_count = 0;
    if (image == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    // Compared before the new size overwrites the old, and in 64 bits so the product cannot
    // overflow. The old size is the last image's, not the largest seen: after 640 x 480 and then
    // 320 x 240, another 640 x 480 takes new buffers.
    const bool larger =
        static_cast<int64_t>(width) * height > static_cast<int64_t>(g_Fem.width) * g_Fem.height;
    g_Fem.width = width;
    g_Fem.height = height;
    bool ok = true;
    for (int32_t*& g : g_Fem.gradients) {
        if (g == nullptr || larger) {
            // The old buffer goes back first, so its room is available to the larger one.
            StaticFree(&g_ImgBufs, g);
            g = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, GradientBytes()));
        }
        ok = ok && g != nullptr;
    }
    if (!ok) {
        // All three go, so that a frame the pools can hold takes them whole again.
        for (int32_t*& g : g_Fem.gradients) {
            StaticFree(&g_ImgBufs, g);
            g = nullptr;
        }
        return 0;
    }
    // Goes in as the wanted maximum and comes back as the number found.
    int count = g_Fem.max_features;
    CornerFeature_t* corners = g_Fem.current;
    GetDericheCorners(image, width, height, g_Fem.description, g_Fem.gradients[0], g_Fem.gradients[1],
                      g_Fem.gradients[2], &corners, &count, &g_Fem.image_flags, kFemMaxFeatures, g_Fem.scale);
    if (corners != g_Fem.current) {
        // The detector never grows an array that is large enough; should it, nothing is kept.
        count = 0;
    }
    g_Fem.current_count = count;
    return count > 0 ? 1 : 0;
}

// A nonzero which selects the current corners, zero the previous ones. The caller's array needs
// two floats per corner, up to 2 * kFemMaxFeatures.
void FEM_GetFeatures(float xy[], int* count, int which) {
    if (!FemEnsureInit()) {
        *count = 0;
        return;
    }
    const CornerFeature_t* f = which != 0 ? g_Fem.current : g_Fem.previous;
    *count = which != 0 ? g_Fem.current_count : g_Fem.previous_count;
    for (int i = 0; i < *count; ++i) {
        xy[2 * i] = f[i].x;
        xy[2 * i + 1] = f[i].y;
    }
}

// Hands out the module's own array, not a copy; the next extraction or store writes over it.
CornerFeature_t* FEM_GetFeatures_st(int* count, int which) {
    *count = which != 0 ? g_Fem.current_count : g_Fem.previous_count;
    return which != 0 ? g_Fem.current : g_Fem.previous;
}

const ContourDescription_t* FEM_GetDescription() {
    return g_Fem.initialised ? g_Fem.description : nullptr;
}

void FEM_StoreCurrentAsPrevious(const FemPose_t* pose) {
    if (!g_Fem.initialised) {
        return;
    }
    // Copied rather than swapped, so the current corners stay readable after the call.
    std::memcpy(g_Fem.previous, g_Fem.current, sizeof(CornerFeature_t) * g_Fem.current_count);
    g_Fem.previous_count = g_Fem.current_count;
    if (pose != nullptr) {
        // The pose is copied into the state and previous_pose points at that copy, so the caller's
        // object need not outlive the call.
        g_Fem.previous_pose_value = *pose;
        g_Fem.previous_pose = &g_Fem.previous_pose_value;
    }
}
