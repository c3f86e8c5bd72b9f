#pragma once
// What the ceiling camera can see of a room, drawn from its ceiling description and the run's
// seed: the walls rising from the room's outline and wall lines to the ceiling, the ceiling's
// finish, lamps (round and rectangular, bright with a closed dark rim), vents, beams and the
// undersides of table tops. Radiance is linear: 1 is a white surface in an ordinary room.
#include <cstdint>
#include <vector>

#include "world/room.h"

// A rectangle of the ceiling or below it: centre and half sizes in mm, its angle in degrees.
struct CeilingRect_t {
    double m_dX, m_dY, m_dHalfX, m_dHalfY, m_dAngle;
    double m_dHeight;                   // of the face seen from below
    double m_dCos = 1.0, m_dSin = 0.0;  // of the angle, set once the scene is drawn
};

struct CeilingLamp_t {
    int m_nId;
    bool m_bRound;  // a disc of radius m_dHalfX
    CeilingRect_t m_sRect;
};

struct CeilingSegment_t {
    double m_dX0, m_dY0, m_dX1, m_dY1;
};

class CCeilingScene {
public:
    CCeilingScene(const CRoom& room, uint64_t seed);

    const RoomCeiling_t& Description() const { return m_sCeiling; }
    const std::vector<CeilingLamp_t>& Lamps() const { return m_asLamps; }
    const std::vector<CeilingRect_t>& Vents() const { return m_asVents; }
    const std::vector<CeilingRect_t>& Beams() const { return m_asBeams; }
    const std::vector<CeilingRect_t>& TableTops() const { return m_asTops; }
    const std::vector<CeilingSegment_t>& Walls() const { return m_asWalls; }

    // Radiance of the ceiling plane's finish, lamps and vents at a point.
    float CeilingRadiance(double x, double y) const;
    // Radiance of a wall at a height above the floor.
    float WallRadiance(double height) const;
    float BeamRadiance(double x, double y) const;
    float TableRadiance() const;

private:
    // Smooth value noise in -1 .. 1, one lattice cell per unit, one octave of the lattice.
    float Noise(double x, double y, int octave) const;
    float Finish(double x, double y) const;
    // The point in the frame of the boards or tiles.
    void FinishFrame(double x, double y, double* rx, double* ry) const;
    // Whether a beam across the room at this position keeps clear of every lamp and vent.
    bool BeamClearsFixtures(bool alongX, double at) const;

    RoomCeiling_t m_sCeiling;
    uint64_t m_nSeed;
    double m_dCos, m_dSin;  // of the finish's angle
    static constexpr int kLattice = 256;
    std::vector<float> m_afLattice;
    std::vector<CeilingLamp_t> m_asLamps;
    std::vector<CeilingRect_t> m_asVents;
    std::vector<CeilingRect_t> m_asBeams;
    std::vector<CeilingRect_t> m_asTops;
    std::vector<CeilingSegment_t> m_asWalls;
};

// The point (x, y) in the frame of a rectangle: |local x| <= half x and |local y| <= half y.
bool SIMCAM_InsideRect(const CeilingRect_t& rect, double x, double y, double* localX, double* localY);
