#pragma once
// Where a run lost floor: every reachable cell that was never under the brush, put into one
// class by where it lies (a hole the robot never came near, a band along a wall or around
// furniture facing across or along x, open floor between lanes), with the share of the
// reachable floor per class and a histogram of the missed cells' distance to the nearest
// body-blocking cell. Written beside the run picture as loss.json and loss.png.
#include <cstdint>
#include <string>
#include <vector>

#include "world/ground_truth.h"

enum eSimLoss_t : uint8_t {
    eSIMLOSS_NONE = 0,       // cleaned, or not reachable
    eSIMLOSS_UNENTERED,      // a hole: far from every brushed cell, or its rim
    eSIMLOSS_WALL_ACROSS_X,  // near a room wall met along x (the ends of lanes along x)
    eSIMLOSS_WALL_ACROSS_Y,  // near a room wall met along y (beside lanes along x)
    eSIMLOSS_OBSTACLE_ACROSS_X,
    eSIMLOSS_OBSTACLE_ACROSS_Y,
    eSIMLOSS_OPEN,  // open floor: gaps between lanes
    eSIMLOSS_KINDS
};

struct SimLossFigures_t {
    double m_dReachableM2 = 0.0;
    double m_adShare[eSIMLOSS_KINDS] = {};  // of the reachable floor, 0..1
    // Missed cells by distance (cell centre to the nearest blocking cell's centre) in
    // BAND_MM steps; the last bin holds everything farther.
    std::vector<double> m_adBandShare;
};

class CLossMap {
public:
    // A missed cell this close to a blocking cell belongs to that boundary.
    static constexpr double NEAR_MM = 300.0;
    // A missed cell this far from every brushed one lies in a hole never entered.
    static constexpr double UNENTERED_MM = 150.0;
    static constexpr double BAND_MM = 25.0;

    // One class per raster cell.
    static std::vector<uint8_t> Classify(const CRoomRaster& raster, const CGroundTruth& truth);
    static SimLossFigures_t Figures(const CRoomRaster& raster, const CGroundTruth& truth,
                                    const std::vector<uint8_t>& classes);
    static std::string Json(const SimLossFigures_t& figures);
    static const char* Name(eSimLoss_t kind);
    // The room with the classes in colour; 0, or -1 with a reason.
    static int WritePng(const CRoomRaster& raster, const CGroundTruth& truth,
                        const std::vector<uint8_t>& classes, const char* path, std::string* error);
};
