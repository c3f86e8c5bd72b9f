/*
 * Finds where a disc meets the blocking cells of a raster and moves it as far as it fits. The
 * overlap and bumper queries share one search, Nearest, and Clearance runs it through a temporary
 * collider whose radius is the limit. Move tries the whole step, bisects to a fitting fraction
 * when blocked, then spends the remainder along the contact. The raster is held by pointer only
 * and must outlive the collider.
 */
#include "world/body_collider.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SLIDE_PASSES = 3;
constexpr int SEARCH_STEPS = 12;

}  // namespace

CBodyCollider::CBodyCollider(const CRoomRaster* raster, double radius)
    : m_poRaster(raster), m_dRadius(radius) {}

bool CBodyCollider::Overlap(SimPoint_t p, SimContact_t* contact) const {
    return Nearest(p, m_dRadius, false, contact);
}

bool CBodyCollider::BumperContact(SimPoint_t p, double travel, SimContact_t* contact) const {
    return Nearest(p, m_dRadius + travel, true, contact);
}

bool CBodyCollider::Nearest(SimPoint_t p, double radius, bool bumperOnly, SimContact_t* contact) const {
    // A clearance that overstated the distance would hide a contact here; one that understates it
    // only costs the search below.
    if (m_poRaster->BodyClearance(p.m_dX, p.m_dY) >= radius) {
        return false;
    }
    const double cell = CRoomRaster::CELL_MM;
    // Floor rather than a plain cast, which rounds towards zero: a small negative coordinate
    // belongs to cell -1, not 0.
    const int c0 = static_cast<int>(std::floor((p.m_dX - radius) / cell));
    const int c1 = static_cast<int>(std::floor((p.m_dX + radius) / cell));
    const int r0 = static_cast<int>(std::floor((p.m_dY - radius) / cell));
    const int r1 = static_cast<int>(std::floor((p.m_dY + radius) / cell));
    bool hit = false;
    double best = radius;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const uint8_t flags = m_poRaster->ObstacleAt(c, r);
            if (!(flags & SIMCELL_BODY)) {
                continue;
            }
            const bool bumper =
                (flags & SIMCELL_BUMPER) != 0 ||
                ((flags & eSIMCELL_OVERHANG) && !(m_poRaster->FloorAt(c, r) & eSIMFLOOR_SILL));
            if (bumperOnly && !bumper) {
                continue;
            }
            const double qx = std::clamp(p.m_dX, c * cell, (c + 1) * cell);
            const double qy = std::clamp(p.m_dY, r * cell, (r + 1) * cell);
            const double d = std::hypot(p.m_dX - qx, p.m_dY - qy);
            // The strict test against a start value of radius means that a disc exactly touching a
            // cell has no contact. Without a hit, contact stays unwritten.
            if (d < best) {
                best = d;
                hit = true;
                contact->m_sPoint = {qx, qy};
                contact->m_dDistance = d;
                contact->m_nFlags = flags;
                contact->m_bBumper = bumper;
                if (d > 1e-9) {
                    contact->m_sNormal = {(p.m_dX - qx) / d, (p.m_dY - qy) / d};
                } else {
                    // Centre on the obstacle: push back towards the cell's outside.
                    const double cx = (c + 0.5) * cell, cy = (r + 0.5) * cell;
                    const double n = std::hypot(p.m_dX - cx, p.m_dY - cy);
                    contact->m_sNormal =
                        n > 1e-9 ? SimPoint_t{(p.m_dX - cx) / n, (p.m_dY - cy) / n} : SimPoint_t{1.0, 0.0};
                }
            }
        }
    }
    return hit;
}

double CBodyCollider::Clearance(SimPoint_t p, double limit) const {
    const double quick = m_poRaster->BodyClearance(p.m_dX, p.m_dY);
    if (quick >= limit) {
        return limit;
    }
    CBodyCollider wide(m_poRaster, limit);
    SimContact_t contact;
    // The distance may be read only after a hit, since a miss leaves contact unset.
    return wide.Overlap(p, &contact) ? contact.m_dDistance : limit;
}

SimPoint_t CBodyCollider::Move(SimPoint_t p, SimPoint_t d, SimMove_t* result) const {
    *result = SimMove_t{};
    for (int pass = 0; pass < SLIDE_PASSES; ++pass) {
        if (std::hypot(d.m_dX, d.m_dY) < 1e-9) {
            break;
        }
        SimContact_t contact;
        const SimPoint_t target = {p.m_dX + d.m_dX, p.m_dY + d.m_dY};
        if (!Overlap(target, &contact)) {
            p = target;
            break;
        }
        // The largest part of d that still fits.
        double lo = 0.0, hi = 1.0;
        // Twelve halvings narrow the fraction to 1/4096 of d. lo takes only fractions found free,
        // so p keeps fitting, while contact follows the smallest blocked one and so describes the
        // obstacle that stops the disc.
        for (int i = 0; i < SEARCH_STEPS; ++i) {
            const double mid = (lo + hi) / 2.0;
            SimContact_t c;
            if (Overlap({p.m_dX + mid * d.m_dX, p.m_dY + mid * d.m_dY}, &c)) {
                hi = mid;
                contact = c;
            } else {
                lo = mid;
            }
        }
        p = {p.m_dX + lo * d.m_dX, p.m_dY + lo * d.m_dY};
        result->m_bConstrained = true;
        result->m_nFlags |= contact.m_nFlags;
        if (contact.m_bBumper) {
            result->m_bVisible = true;
            result->m_sVisiblePoint = contact.m_sPoint;
        }
        SimPoint_t rest = {(1.0 - lo) * d.m_dX, (1.0 - lo) * d.m_dY};
        // A negative product means the rest still points into the obstacle. With rest (5, 0) and
        // normal (-0.6, 0.8), into is -3 and the rest becomes (3.2, 2.4), which runs along the
        // surface; the next pass tests it like a fresh step.
        const double into = rest.m_dX * contact.m_sNormal.m_dX + rest.m_dY * contact.m_sNormal.m_dY;
        if (into < 0.0) {
            rest.m_dX -= into * contact.m_sNormal.m_dX;
            rest.m_dY -= into * contact.m_sNormal.m_dY;
        }
        d = rest;
    }
    result->m_bOverhang = result->m_bConstrained && !result->m_bVisible;
    return p;
}
