#pragma once
// What really happened in a run, for its figures and picture: the cleaned floor (under the
// main brush, under the lane strip, under the body), the reachable floor and the lower bound
// of the cleaning time, the true path, bumps, falls and any penetration of an obstacle.
#include <cstdint>
#include <vector>

#include "world/room_raster.h"

enum eSimCoverage_t : uint8_t {
    eSIMCOVERAGE_BRUSH = 0x01,
    eSIMCOVERAGE_LANE = 0x02,
    eSIMCOVERAGE_BODY = 0x04,
};

struct SimMark_t {
    SimPoint_t m_sPoint;
    uint32_t m_nBits;  // bump bits; 0 for a fall
};

class CGroundTruth {
public:
    // Lane spacing and speed of the cleaning patterns, for the lower bound of the time.
    static constexpr double LANE_SPACING_MM = 200.0;
    static constexpr double LANE_SPEED_MM_S = 300.0;

    CGroundTruth();

    // Computes the reachable floor from the start.
    void Init(const CRoomRaster* raster, const CRobotGeometry& robot, const SimPose_t& start);
    // The body moved from one pose to the next (one sub-step).
    void Sweep(const SimPose_t& from, const SimPose_t& to);
    void AddPathPoint(const SimPoint_t& p);
    void AddBump(const SimPoint_t& p, uint32_t bits) { m_asBumps.push_back({p, bits}); }
    void AddFall(const SimPoint_t& p) { m_asFalls.push_back({p, 0}); }
    void AddPenetration() { ++m_nPenetrations; }

    // Shares of the reachable floor, 0..1.
    double Coverage(eSimCoverage_t kind) const;
    double ReachableAreaMM2() const;
    // Seconds: reachable area / (lane spacing x lane speed).
    double LowerBoundSeconds() const;

    const std::vector<uint8_t>& Cleaned() const { return m_anCleaned; }
    const std::vector<uint8_t>& Reachable() const { return m_anReachable; }
    const std::vector<SimPoint_t>& Path() const { return m_asPath; }
    const std::vector<SimMark_t>& Bumps() const { return m_asBumps; }
    const std::vector<SimMark_t>& Falls() const { return m_asFalls; }
    int Penetrations() const { return m_nPenetrations; }

private:
    void StampStrip(const SimPose_t& from, const SimPose_t& to, double width, uint8_t bit);
    void StampDisc(const SimPoint_t& centre, double radius, uint8_t bit);

    const CRoomRaster* m_poRaster;
    double m_dRadius;
    double m_dBrushWidth;
    double m_dLaneWidth;
    std::vector<uint8_t> m_anCleaned;
    std::vector<uint8_t> m_anReachable;
    size_t m_nReachableCells;
    SimPoint_t m_sLastDisc;
    std::vector<SimPoint_t> m_asPath;
    std::vector<SimMark_t> m_asBumps;
    std::vector<SimMark_t> m_asFalls;
    int m_nPenetrations;
};
