#pragma once
// Probe mode of the dock beams: the four receiver bytes, the position field and the area the
// docking behaviour would make of them, at poses given in the dock's frame (x out of the dock,
// y to its left, heading 180 faces the dock). The self-test rows check the beam model.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "world/dock_beams.h"

struct DockProbe_t {
    SimPose_t m_sPose;  // in the dock frame
    uint8_t m_anReceivers[4];
    uint32_t m_nField;
    int m_nArea;
};

struct DockProbeRow_t {
    const char* m_pcName;
    SimPose_t m_sPose;     // in the dock frame
    int m_anAreas[2];      // either area passes
    uint32_t m_nNearBits;  // when non-zero, the six near bits of receivers 0 and 1 must be exactly these
};

DockProbe_t DOCKPROBE_At(const CDockBeams& beams, const SimPose_t& dockFramePose);
void DOCKPROBE_Print(FILE* out, const DockProbe_t& probe);
// The static rows of the self-test table.
const std::vector<DockProbeRow_t>& DOCKPROBE_SelfTestRows();
// Whether a probe meets its row.
bool DOCKPROBE_Passes(const DockProbeRow_t& row, const DockProbe_t& probe);
