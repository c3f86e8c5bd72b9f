#pragma once
// The robot's body, a disc, against the room raster: finds overlaps and moves the disc by a
// displacement as far as it fits, sliding along what it meets (the component of the motion
// into the contact is removed). Rotation never collides, so it is not handled here. Furniture
// low enough to stop the body meets the bumper shell's top edge and presses it; a sill too
// high to climb passes under the shell and stops the wheels only.
#include <cstdint>

#include "world/room_raster.h"

struct SimContact_t {
    SimPoint_t m_sPoint;   // the obstacle point nearest to the centre
    SimPoint_t m_sNormal;  // unit vector from that point to the centre
    double m_dDistance;    // centre to that point
    uint8_t m_nFlags;      // obstacle flags of the cell
    bool m_bBumper;        // the bumper shell meets it (a low overhang does, a high sill does not)
};

struct SimMove_t {
    bool m_bConstrained;         // some of the motion was taken away by a contact
    uint8_t m_nFlags;            // flags of the cells met
    bool m_bVisible;             // a bumper-visible obstacle was met
    SimPoint_t m_sVisiblePoint;  // where the (last) bumper-visible contact was
    bool m_bOverhang;            // only a body-only obstacle (a high sill) was met
};

class CBodyCollider {
public:
    CBodyCollider(const CRoomRaster* raster, double radius);

    // The deepest contact within the radius at p; false when the disc fits.
    bool Overlap(SimPoint_t p, SimContact_t* contact) const;
    // The nearest obstacle that presses the bumper shell within travel of the body at p: the
    // shell stays pressed while the body rests against it, moving or not.
    bool BumperContact(SimPoint_t p, double travel, SimContact_t* contact) const;
    // Distance from p to the nearest body-blocking surface, at most limit.
    double Clearance(SimPoint_t p, double limit) const;
    // Moves the disc from p (which fits) by d; returns where it ends (which fits).
    SimPoint_t Move(SimPoint_t p, SimPoint_t d, SimMove_t* result) const;

private:
    // The nearest body-blocking cell within radius of p (only those the shell meets when
    // bumperOnly).
    bool Nearest(SimPoint_t p, double radius, bool bumperOnly, SimContact_t* contact) const;

    const CRoomRaster* m_poRaster;
    double m_dRadius;
};
