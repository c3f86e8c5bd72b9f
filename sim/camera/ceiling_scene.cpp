/*
 * Lays out a ceiling from a room and a seed, then answers how bright a point of it is. The
 * constructor collects the walls, places lamps, then vents, then beams, and adds the table tops,
 * all drawing from one random sequence: an extra draw anywhere changes everything drawn after it.
 * The radiance methods only read that layout and a lattice of random values filled once, so the
 * same seed gives the same ceiling. Lengths are in mm, and every radiance is scaled by the room's
 * light.
 */
#include "camera/ceiling_scene.h"

#include <algorithm>
#include <cmath>

#include "world/sim_random.h"

namespace {

constexpr double kLampSpacing = 1200.0;
constexpr double kWallMargin = 500.0;
// In square mm despite the name: 8.0e6 is 8 square metres.
constexpr double kSquareMetresPerLamp = 8.0e6;
constexpr double kLampRim = 25.0;
constexpr double kBeamWidth = 180.0;
constexpr double kBeamDepth = 250.0;
constexpr int kPlacementTries = 40;
constexpr float kLampRadiance = 3.5f;

// Depends on nothing but its arguments, so a cell looks the same whenever it is asked for. The
// products wrap as unsigned values, which makes negative coordinates valid too.
uint32_t Hash(int64_t x, int64_t y, uint64_t seed) {
    uint64_t h = seed ^ (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL) ^
                 (static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    return static_cast<uint32_t>(h >> 32);
}

// -1 .. 1 at a lattice point.
float Lattice(int64_t x, int64_t y, uint64_t seed) {
    return static_cast<float>(Hash(x, y, seed)) * (2.0f / 4294967296.0f) - 1.0f;
}

// SIMCAM_InsideRect reads the stored sine and cosine, not the angle, so this must run after the
// last change to the angle.
void SetAngle(CeilingRect_t* rect) {
    rect->m_dCos = std::cos(rect->m_dAngle * M_PI / 180.0);
    rect->m_dSin = std::sin(rect->m_dAngle * M_PI / 180.0);
}

double Fraction(double value) {
    // Uses floor, so the pattern carries on below zero: -0.25 gives 0.75.
    return value - std::floor(value);
}

// Places rectangles of the given half sizes at least `spacing` from each other and from those
// placed before, within the room's margins; gives up on one that finds no room.
class CPlacer {
public:
    CPlacer(const CRoom& room, CSimRandom* random) : m_oRoom(room), m_poRandom(random) {}

    // The spacing is between centres and counts against all earlier places of this placer, lamps
    // and vents alike. On false, *x and *y hold the last rejected draw.
    bool Place(double spacing, double* x, double* y) {
        // A quarter of the shorter side in a small room, so the range never closes: a 1600 mm side
        // gives 400 instead of 500.
        const double margin = std::min(kWallMargin, 0.25 * std::min(m_oRoom.m_dWidth, m_oRoom.m_dHeight));
        for (int i = 0; i < kPlacementTries; ++i) {
            *x = m_poRandom->Uniform(margin, m_oRoom.m_dWidth - margin);
            *y = m_poRandom->Uniform(margin, m_oRoom.m_dHeight - margin);
            bool free = true;
            for (const auto& p : m_asTaken) {
                free = free && std::hypot(p.first - *x, p.second - *y) >= spacing;
            }
            if (free) {
                m_asTaken.emplace_back(*x, *y);
                return true;
            }
        }
        return false;
    }

private:
    const CRoom& m_oRoom;
    CSimRandom* m_poRandom;
    std::vector<std::pair<double, double>> m_asTaken;
};

}  // namespace

bool SIMCAM_InsideRect(const CeilingRect_t& rect, double x, double y, double* localX, double* localY) {
    const double dx = x - rect.m_dX, dy = y - rect.m_dY, reach = rect.m_dHalfX + rect.m_dHalfY;
    // The sum of the half sizes is at least the half diagonal, so no inside point is lost at any
    // angle: 600 and 100 give 700 against 608. The local coordinates are not set here, so read
    // them only after true.
    if (std::fabs(dx) > reach || std::fabs(dy) > reach) {
        return false;  // most points of a frame are far from any one rectangle
    }
    *localX = rect.m_dCos * dx + rect.m_dSin * dy;
    *localY = -rect.m_dSin * dx + rect.m_dCos * dy;
    return std::fabs(*localX) <= rect.m_dHalfX && std::fabs(*localY) <= rect.m_dHalfY;
}

void CCeilingScene::FinishFrame(double x, double y, double* rx, double* ry) const {
    *rx = m_dCos * x + m_dSin * y;
    *ry = -m_dSin * x + m_dCos * y;
}

CCeilingScene::CCeilingScene(const CRoom& room, uint64_t seed)
    : m_sCeiling(room.m_sCeiling),
      m_nSeed(seed),
      m_dCos(std::cos(room.m_sCeiling.m_dAngle * M_PI / 180.0)),
      m_dSin(std::sin(room.m_sCeiling.m_dAngle * M_PI / 180.0)),
      m_afLattice(static_cast<size_t>(kLattice * kLattice)) {
    for (int y = 0; y < kLattice; ++y) {
        for (int x = 0; x < kLattice; ++x) {
            m_afLattice[static_cast<size_t>(y * kLattice + x)] = Lattice(x, y, seed);
        }
    }
    const double w = room.m_dWidth, h = room.m_dHeight;
    m_asWalls = {{0, 0, w, 0}, {w, 0, w, h}, {w, h, 0, h}, {0, h, 0, 0}};
    for (const RoomShape_t& shape : room.m_asShapes) {
        // Only walls of exactly two points become segments; other shapes are left out.
        if (shape.m_eKind == eROOMSHAPE_WALL && shape.m_asPoints.size() == 2) {
            m_asWalls.push_back({shape.m_asPoints[0].m_dX, shape.m_asPoints[0].m_dY, shape.m_asPoints[1].m_dX,
                                 shape.m_asPoints[1].m_dY});
        }
    }
    CSimRandom random(seed * 2654435761ULL + 17);
    CPlacer placer(room, &random);
    const double ceilingHeight = m_sCeiling.m_dHeight;
    int lamps = m_sCeiling.m_nLamps;
    // A negative count asks for one by area, while 0 means none: 6000 by 5000 gives 30e6 / 8e6 =
    // 3.75, so 4 lamps.
    if (lamps < 0) {
        lamps = std::max(1, static_cast<int>(std::lround(w * h / kSquareMetresPerLamp)));
    }
    for (int i = 0; i < lamps; ++i) {
        double x, y;
        // Once one lamp finds no place, the rest are not tried.
        if (!placer.Place(kLampSpacing, &x, &y)) {
            break;
        }
        const bool round = random.Uniform() < 0.5;
        // Drawn for round lamps as well, so both kinds take the same number of draws after
        // placement.
        const bool longLamp = random.Uniform() < 0.5;
        CeilingLamp_t lamp = {i + 1, round, {x, y, 0.0, 0.0, m_sCeiling.m_dAngle, ceilingHeight}};
        if (round) {
            // For a round lamp both half sizes are the radius.
            lamp.m_sRect.m_dHalfX = lamp.m_sRect.m_dHalfY = random.Uniform(140.0, 220.0);
        } else {
            lamp.m_sRect.m_dHalfX = longLamp ? 600.0 : 300.0;
            lamp.m_sRect.m_dHalfY = longLamp ? 100.0 : 150.0;
            // Half of the long lamps lie across the ceiling's own direction.
            lamp.m_sRect.m_dAngle += random.Uniform() < 0.5 ? 0.0 : 90.0;
        }
        m_asLamps.push_back(lamp);
    }
    for (int i = 0; i < m_sCeiling.m_nVents; ++i) {
        double x, y;
        // Uses the lamps' placer, so a vent also keeps 900 mm from every lamp centre.
        if (!placer.Place(900.0, &x, &y)) {
            break;
        }
        const bool square = random.Uniform() < 0.5;
        m_asVents.push_back(
            {x, y, square ? 150.0 : 250.0, square ? 150.0 : 100.0, m_sCeiling.m_dAngle, ceilingHeight});
    }
    for (int i = 0; i < m_sCeiling.m_nBeams; ++i) {
        const bool alongX = random.Uniform() < 0.5;
        // The side the beam's position is chosen on: a beam along x is placed by its y.
        const double across = alongX ? h : w;
        // A beam runs below the ceiling: no lamp or vent can be fixed where it passes.
        bool clear = false;
        double at = 0.0;
        for (int k = 0; k < kPlacementTries && !clear; ++k) {
            // Keeps 800 mm from both walls: 800 to 4200 in a 5000 mm room. Under 1600 mm both
            // bounds become the middle, so the range is never reversed.
            at = random.Uniform(std::min(800.0, across / 2), std::max(across - 800.0, across / 2));
            // Lamps and vents must already be in their lists, or the beam would be cleared against
            // nothing.
            clear = BeamClearsFixtures(alongX, at);
        }
        if (!clear) {
            break;
        }
        const double y = ceilingHeight - kBeamDepth;
        m_asBeams.push_back(alongX ? CeilingRect_t{w / 2, at, w / 2, kBeamWidth / 2, 0.0, y}
                                   : CeilingRect_t{at, h / 2, kBeamWidth / 2, h / 2, 0.0, y});
    }
    for (const RoomTableTop_t& top : m_sCeiling.m_asTableTops) {
        m_asTops.push_back({(top.m_dX0 + top.m_dX1) / 2, (top.m_dY0 + top.m_dY1) / 2,
                            std::fabs(top.m_dX1 - top.m_dX0) / 2, std::fabs(top.m_dY1 - top.m_dY0) / 2, 0.0,
                            top.m_dHeight});
    }
    // The last step, since lamp angles change while they are placed; before it no rectangle is
    // ready for SIMCAM_InsideRect.
    for (CeilingLamp_t& lamp : m_asLamps) {
        SetAngle(&lamp.m_sRect);
    }
    for (std::vector<CeilingRect_t>* rects : {&m_asVents, &m_asBeams, &m_asTops}) {
        for (CeilingRect_t& rect : *rects) {
            SetAngle(&rect);
        }
    }
}

float CCeilingScene::Noise(double x, double y, int octave) const {
    // Each octave reads the one lattice at its own offset; it repeats every kLattice cells.
    const double fx = std::floor(x), fy = std::floor(y);
    // The mask needs kLattice to be a power of two. It wraps negative cells as well: -1 becomes
    // the last one.
    const int ix = static_cast<int>(static_cast<int64_t>(fx) + 97 * octave) & (kLattice - 1);
    const int iy = static_cast<int>(static_cast<int64_t>(fy) + 41 * octave) & (kLattice - 1);
    const int ix1 = (ix + 1) & (kLattice - 1);
    const float tx = static_cast<float>(x - fx), ty = static_cast<float>(y - fy);
    // Eases the step so the slope is zero at each lattice point, 0.25 becoming 0.156; straight
    // blending would show creases along the cells.
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float* row = &m_afLattice[static_cast<size_t>(iy * kLattice)];
    const float* next = &m_afLattice[static_cast<size_t>(((iy + 1) & (kLattice - 1)) * kLattice)];
    const float top = row[ix] + (row[ix1] - row[ix]) * sx;
    const float bottom = next[ix] + (next[ix1] - next[ix]) * sx;
    // A blend of four lattice values, so it stays within -1 to 1.
    return top + (bottom - top) * sy;
}

bool CCeilingScene::BeamClearsFixtures(bool alongX, double at) const {
    auto clears = [&](const CeilingRect_t& r) {
        // Half the beam's width plus the fixture's half diagonal, which holds at any angle and so
        // works before SetAngle has run. A lamp of half sizes 600 and 100 needs 90 + 608 = 698 mm.
        return std::fabs((alongX ? r.m_dY : r.m_dX) - at) >=
               kBeamWidth / 2 + std::hypot(r.m_dHalfX, r.m_dHalfY);
    };
    for (const CeilingLamp_t& lamp : m_asLamps) {
        if (!clears(lamp.m_sRect)) {
            return false;
        }
    }
    return std::all_of(m_asVents.begin(), m_asVents.end(), clears);
}

float CCeilingScene::Finish(double x, double y) const {
    double rx, ry;
    switch (m_sCeiling.m_eFinish) {
        case eCEILING_BLANK:
            return 0.80f + 0.006f * Noise(x / 500.0, y / 500.0, 0);
        case eCEILING_BOARDS: {
            constexpr double kBoard = 140.0;
            FinishFrame(x, y, &rx, &ry);
            const double board = std::floor(ry / kBoard);
            // The first 6 mm of each 140 mm board is the dark gap.
            if (Fraction(ry / kBoard) * kBoard < 6.0) {
                return 0.35f;
            }
            // One shade per board, from its index alone, so it holds along the whole length.
            const float shade = 0.06f * Lattice(static_cast<int64_t>(board), 7, m_nSeed);
            // The grain runs along the board, and the index shifts its phase so that neighbours do
            // not line up.
            return 0.64f + shade + 0.02f * static_cast<float>(std::sin(rx / 23.0 + board * 1.7));
        }
        case eCEILING_TILES: {
            constexpr double kTile = 600.0;
            constexpr double kSeam = 12.0;
            FinishFrame(x, y, &rx, &ry);
            // A seam 12 mm wide at the start of each 600 mm tile, in both directions.
            if (Fraction(rx / kTile) * kTile < kSeam || Fraction(ry / kTile) * kTile < kSeam) {
                return 0.45f;
            }
            return 0.85f;
        }
        case eCEILING_PLASTER:
        default:
            // Broad patches plus finer grain, between 0.725 and 0.875; the second octave reads
            // other cells, so the two do not simply repeat each other.
            return 0.80f + 0.05f * Noise(x / 400.0, y / 400.0, 0) + 0.025f * Noise(x / 60.0, y / 60.0, 1);
    }
}

// The first lamp that holds the point decides, then the first vent, then the finish.
float CCeilingScene::CeilingRadiance(double x, double y) const {
    const float light = static_cast<float>(m_sCeiling.m_dLight);
    double lx, ly;
    for (const CeilingLamp_t& lamp : m_asLamps) {
        const CeilingRect_t& r = lamp.m_sRect;
        if (lamp.m_bRound) {
            const double dx = x - r.m_dX, dy = y - r.m_dY, d2 = dx * dx + dy * dy;
            // Compares squares to spare a root. With a radius of 200, the dim rim covers 175 to
            // 200.
            if (d2 <= r.m_dHalfX * r.m_dHalfX) {
                const double inner = r.m_dHalfX - kLampRim;
                return (d2 > inner * inner ? 0.15f : kLampRadiance) * light;
            }
        } else if (SIMCAM_InsideRect(r, x, y, &lx, &ly)) {
            const bool rim = std::fabs(lx) > r.m_dHalfX - kLampRim || std::fabs(ly) > r.m_dHalfY - kLampRim;
            return (rim ? 0.15f : kLampRadiance) * light;
        }
    }
    for (const CeilingRect_t& vent : m_asVents) {
        if (SIMCAM_InsideRect(vent, x, y, &lx, &ly)) {
            const bool rim = std::fabs(lx) > vent.m_dHalfX - 20.0 || std::fabs(ly) > vent.m_dHalfY - 20.0;
            // Slats every 30 mm: 12 mm dark, then 18 mm lighter, inside a plain 20 mm rim.
            return (rim ? 0.3f : (Fraction(ly / 30.0) < 0.4 ? 0.22f : 0.55f)) * light;
        }
    }
    return Finish(x, y) * light;
}

float CCeilingScene::WallRadiance(double height) const {
    const float light = static_cast<float>(m_sCeiling.m_dLight);
    // The same 0.80 the blank ceiling is built around, so the wall's edge hardly shows.
    if (m_sCeiling.m_eFinish == eCEILING_BLANK) {
        return 0.80f * light;
    }
    // Brightens with height, from 0.48 at the floor to 0.60 at the ceiling, before the light is
    // applied.
    return 0.60f * light * static_cast<float>(0.8 + 0.2 * height / m_sCeiling.m_dHeight);
}

float CCeilingScene::BeamRadiance(double x, double y) const {
    // Between 0.69 and 0.75, with an octave of its own, so its mottling does not copy the
    // plaster's.
    return (0.72f + 0.03f * Noise(x / 80.0, y / 80.0, 2)) * static_cast<float>(m_sCeiling.m_dLight);
}

float CCeilingScene::TableRadiance() const {
    return 0.30f * static_cast<float>(m_sCeiling.m_dLight);
}
