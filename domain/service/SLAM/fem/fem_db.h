#pragma once
// The feature database of the vision library: the corners of the current and the previous image,
// the stored scenes (sectors of scenes, each scene's corners in up to four pool blocks), the
// matching of images and scenes, and the database file. Plain functions over one module-wide
// state, used from one thread only.
#include <cstdint>

#include "deriche_feat.h"
#include "features.h"
#include "static_mem_bufs.h"

// The camera model the projection prior uses and the database file keeps.
extern float g_fCx;
extern float g_fCy;
extern float g_fFocalLength;
extern float g_fDistortionValue;

constexpr int kFemMaxFeatures = 512;
constexpr int kFemBlocksPerScene = 4;

// A ceiling line for the visual compass.
struct LineInfo_t {
    int16_t index;
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
    uint16_t direction;  // gradient direction across the line, whole degrees 0 to 359
    int16_t mean_value;  // mean gradient magnitude along the line
    float length;        // pixels
};

// Configuration and memory.
void FEM_InitAllMemories(int max_features, int feature_memory_bytes);
void FEM_ResetAllMemories();
void FEM_ReleaseAllMemories();
void FEM_SetMaxNumofFeatures(int n);
void FEM_SetFeatureType(int mask);
void FEM_SetScalingValue(int scale);
int FEM_GetScalingValue();
void FEM_SetFeatureQualityThreshold(int threshold);
void FEM_SetCameraParameter(float cx, float cy, float focal_length, float distortion);
// 1 when fewer than four feature blocks are free: the next scene might not fit.
int FEM_CheckMemoryOverflow();

// Current features.
int FEM_ExtractFeatures(const uint8_t* image, int width, int height);
void FEM_GetFeatures(float xy[], int* count, int which);
CornerFeature_t* FEM_GetFeatures_st(int* count, int which);
// The contour and line description of the current image (for the developer tools); null before
// the module is initialised.
const ContourDescription_t* FEM_GetDescription();

// Database.
int FEM_AddToDB(int sector, int scene, const FemPose_t* pose);
int FEM_AddToDB_simple(int sector);
int FEM_AddSceneToDB(int sector, const uint8_t* image, int width, int height);
CornerFeature_t* FEM_GetSingleFeatureFromDB(int sector, int scene, int index);
CornerFeature_t* FEM_GetFeaturesFromDB(int sector, int scene, int* count);
int FEM_GetNumberofSectors();
int FEM_GetNumberofScenes(int sector);
void FEM_DeleteSector(int sector);
int FEM_DeleteScene(int sector, int scene);
int FEM_ReplaceScenePose(int sector, int scene, const FemPose_t* pose);

// Matching: pairs (index in the second set, index in the first) and a match score, the matcher's
// total x 100 rounded (-99 when the matcher could not run).
int FEM_MatchFeatures_Scene2Scene_MatchScore(int sectorA, int sceneA, int sectorB, int sceneB, int indicesA[],
                                             int indicesB[], int pair_scores[], int* pair_count);
int FEM_MatchFeatures_Scene2Scene(int sectorA, int sceneA, int sectorB, int sceneB, int indicesA[],
                                  int indicesB[], int* pair_count);
int FEM_MatchFeatures_Scene2Scene_MatchScore_3Dfeatures(int sectorA, int sceneA, int sectorB, int sceneB,
                                                        int indicesA[], int indicesB[], int pair_scores[],
                                                        int* pair_count, const float* points3dB, int radius,
                                                        int* prior_flag);
int FEM_MatchFeatures_Current2Scene_MatchScore(int sector, int scene, int indices_current[],
                                               int indices_scene[], int pair_scores[], int* pair_count,
                                               const FemPose_t* pose);
int FEM_MatchFeatures_Current2Scene(int sector, int scene, int indices_current[], int indices_scene[],
                                    int* pair_count, const FemPose_t* pose);
int FEM_MatchFeatures_Current2Scene_MatchScore_3DBoundary(int sector, int scene, int indices_current[],
                                                          int indices_scene[], int pair_scores[],
                                                          int* pair_count, const float* points3d, int radius,
                                                          const FemPose_t* pose, int* match_score);
int FEM_MatchFeatures_Current2Sector_MatchScore(int sector, int indices_current[], int* best_scene,
                                                int indices_scene[], int pair_scores[], int* pair_count,
                                                const FemPose_t* pose);
int FEM_MatchFeatures_Current2Sector(int sector, int indices_current[], int* best_scene, int indices_scene[],
                                     int* pair_count, const FemPose_t* pose);
int FEM_MatchFeatures_Current2MultiScenes_MatchScore(int sector, const int scene_ids[], int id_count,
                                                     int indices_current[], int* best_scene,
                                                     int indices_scene[], int pair_scores[], int* pair_count,
                                                     const FemPose_t* pose);
int FEM_MatchFeatures_Current2MultiScenes(int sector, const int scene_ids[], int id_count,
                                          int indices_current[], int* best_scene, int indices_scene[],
                                          int* pair_count, const FemPose_t* pose);
int FEM_MatchFeatures_Current2Previous_MatchScores(int indices_current[], int indices_previous[],
                                                   int pair_scores[], int* pair_count, const FemPose_t* pose);
void FEM_StoreCurrentAsPrevious(const FemPose_t* pose);
void FEM_GetMatchedFeatureDescriptor(int strengths1[], int orientations1[], int strengths2[],
                                     int orientations2[]);
void FEM_GetLineComponents(LineInfo_t* out, int maximum, int16_t* count);

// The database file: 1, or 0 when it cannot be written (a failed write or close included).
int FEM_SaveVisualFeatures(const char* path);
// 1, or 0 with the database as it was when the file cannot be read, was saved with other limits,
// is cut short or damaged, or holds more than the pools can take. *reason (may be null) then
// names the fault.
int FEM_LoadVisualFeatures(const char* path);
int FEM_LoadVisualFeaturesWithReason(const char* path, const char** reason);
