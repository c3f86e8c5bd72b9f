#pragma once
// Where a run lost floor: every reachable cell that was never under the brush, put into one
// class by where it lies (a hole the robot never came near, a band along a wall or around
// furniture where lanes end on it or where they pass beside it, open floor between lanes;
// lanes run along the robot's start heading, as the zigzag planner lays them), with the share of the
// reachable floor per class and a histogram of the missed cells' distance to the nearest
// body-blocking cell. Written beside the run picture as loss.json and loss.png.
#include <cstdint>
#include <string>
#include <vector>

#include "world/ground_truth.h"

enum eSimLoss_t : uint8_t {
    eSIMLOSS_NONE = 0,        // cleaned, or not reachable
    eSIMLOSS_UNENTERED,       // a hole: far from every brushed cell, or its rim
    eSIMLOSS_WALL_LANE_END,   // near a room wall met along the lanes: where they end
    eSIMLOSS_WALL_LANE_SIDE,  // near a room wall met across the lanes: beside the outer ones
    eSIMLOSS_OBSTACLE_LANE_END,
    eSIMLOSS_OBSTACLE_LANE_SIDE,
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

    // One class per raster cell; lanes run along laneHeading (degrees) and its opposite.
    static std::vector<uint8_t> Classify(const CRoomRaster& raster, const CGroundTruth& truth,
                                         double laneHeading);
    static SimLossFigures_t Figures(const CRoomRaster& raster, const CGroundTruth& truth,
                                    const std::vector<uint8_t>& classes);
    static std::string Json(const SimLossFigures_t& figures);
    static const char* Name(eSimLoss_t kind);
    // The room with the classes in colour; 0, or -1 with a reason.
    static int WritePng(const CRoomRaster& raster, const CGroundTruth& truth,
                        const std::vector<uint8_t>& classes, const char* path, std::string* error);
};
