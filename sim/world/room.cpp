#include "world/room.h"

CRoom::CRoom()
    : m_dWidth(0.0),
      m_dHeight(0.0),
      m_sDock{},
      m_bHasStart(false),
      m_bStartOnDock(false),
      m_sStart{0.0, 0.0, 0.0} {
    m_sDock.m_bPresent = false;
    for (int i = 0; i < 3; ++i) {
        m_sDock.m_asBeam[i] = DefaultBeam(i);
    }
    m_sDock.m_dWidth = 300.0;
    m_sDock.m_dDepth = 120.0;
    m_sDock.m_dContactGap = 20.0;
    m_sDock.m_dContactOffset = 40.0;
    m_sDock.m_dContactHeading = 15.0;
}

// The side emitters sit close to the centre one, so that their near beams overlap on the axis
// from about 180 mm out, inside the centre beam: a side receiver crossing the axis sees all three
// near at once. All three near beams reach equally far; a longer centre one would leave a band in
// which a side receiver crossing the axis sees the centre near without the side beams.
DockBeam_t CRoom::DefaultBeam(int index) const {
    switch (index) {
        case 0:
            return {32.0, 35.0, 45.0, 800.0, 2500.0};
        case 1:
            return {0.0, 0.0, 8.0, 800.0, 3000.0};
        default:
            return {-32.0, -35.0, 45.0, 800.0, 2500.0};
    }
}
