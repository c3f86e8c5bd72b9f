#pragma once
// Whether the robot moved from one pose to another: 10 mm along either axis or one degree of
// heading (hundredths of a degree, not wrapped). The behaviour manager's watch over a robot that
// stands still and the docking's own back-off judge motion alike, so the few hundredths of a
// degree that the heading of a robot held in place wanders by do not count as motion.
#include <cstdint>
#include <cstdlib>

constexpr int32_t NAVI_MOVED_DISTANCE_MM = 10;
constexpr int32_t NAVI_MOVED_THETA = 100;

inline bool NAVI_HasMoved(int32_t dxMm, int32_t dyMm, int32_t dTheta) {
    return std::abs(dxMm) >= NAVI_MOVED_DISTANCE_MM || std::abs(dyMm) >= NAVI_MOVED_DISTANCE_MM ||
           std::abs(dTheta) >= NAVI_MOVED_THETA;
}
