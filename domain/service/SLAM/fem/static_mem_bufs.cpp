/*
 * Defines the library's six global pools and gives them one shared life: they are created, emptied
 * and freed together. Only the image pool and the feature pool vary with the arguments; the other
 * four have fixed sizes. An argument out of range returns -1 before any pool is touched, and a
 * feature memory of 0 selects the default size.
 */
#include "static_mem_bufs.h"

StaticMemory_t g_ImgBufs;
StaticMemory_t g_FEMBufs;
StaticMemory_t g_DscBuf;
SlicedArray_t g_Features;
StaticArray_t g_Sectors;
StaticArray_t g_Scenes;

namespace {

constexpr int kImageBytesPerPixel = 25;
constexpr int kImageBlocks = 256;
constexpr int kWorkBytes = 1572864;
constexpr int kWorkBlocks = 2048;
constexpr int kDescriptionBytes = 259776;
constexpr int kDescriptionBlocks = 1804;
constexpr int kFeatureBytes = 64;
constexpr int kSliceBytes = 1 << 20;
constexpr int kSectors = 256;
constexpr int kScenes = 8192;

}  // namespace

int InitAllBufs(int width, int height, int feature_memory_bytes, int features_per_block) {
    if (width <= 0 || height <= 0 || features_per_block <= 0 || feature_memory_bytes < 0) {
        return -1;
    }
    int memory = feature_memory_bytes == 0 ? kDefaultFeatureMemoryBytes : feature_memory_bytes;
    int block_bytes = features_per_block * kFeatureBytes;
    InitStaticMemory(&g_ImgBufs, width * height * kImageBytesPerPixel, 0, kImageBlocks);
    InitStaticMemory(&g_FEMBufs, kWorkBytes, 0, kWorkBlocks);
    InitStaticMemory(&g_DscBuf, kDescriptionBytes, 0, kDescriptionBlocks);
    // With 32 features a block takes 32 * 64 = 2048 bytes, so the default memory gives 19988480 /
    // 2048 = 9760 blocks. The division drops a remainder too small for a whole block.
    InitSlicedArray(&g_Features, memory / block_bytes, block_bytes, kSliceBytes);
    InitStaticArray(&g_Sectors, kSectors, sizeof(FemSector_t));
    InitStaticArray(&g_Scenes, kScenes, sizeof(FemScene_t));
    return 0;
}

void ResetAllBufs() {
    ResetStaticMemory(&g_ImgBufs);
    ResetStaticMemory(&g_FEMBufs);
    ResetStaticMemory(&g_DscBuf);
    ResetSlicedArray(&g_Features);
    ResetStaticArray(&g_Sectors);
    ResetStaticArray(&g_Scenes);
}

void ReleaseAllBufs() {
    ReleaseStaticMemory(&g_ImgBufs);
    ReleaseStaticMemory(&g_FEMBufs);
    ReleaseStaticMemory(&g_DscBuf);
    ReleaseSlicedArray(&g_Features);
    ReleaseStaticArray(&g_Sectors);
    ReleaseStaticArray(&g_Scenes);
}
