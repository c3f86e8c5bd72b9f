/*
 * Runs a pose through the beam model and the area logic, and compares the outcome with a table of
 * expected areas. DOCKPROBE_At does the work for both printing and checking; the table and the
 * check hold no state of their own beyond the constant rows.
 */
#include "world/dock_probe.h"

#include "world/dock_area.h"

DockProbe_t DOCKPROBE_At(const CDockBeams& beams, const SimPose_t& dockFramePose) {
    DockProbe_t probe{};
    probe.m_sPose = dockFramePose;
    // The beams need a world pose, while the probe keeps the dock-frame one for printing. Field
    // and area each build on the step before, so this order is fixed.
    beams.Receivers(beams.FromDockFrame(dockFramePose), probe.m_anReceivers);
    probe.m_nField = CDockArea::Field(probe.m_anReceivers);
    probe.m_nArea = CDockArea::Area(probe.m_nField);
    return probe;
}

void DOCKPROBE_Print(FILE* out, const DockProbe_t& probe) {
    std::fprintf(out, "(%6.0f %6.0f %6.1f)  rx 0x%02x 0x%02x 0x%02x 0x%02x  field 0x%06x  area %d\n",
                 probe.m_sPose.m_dX, probe.m_sPose.m_dY, probe.m_sPose.m_dTheta, probe.m_anReceivers[0],
                 probe.m_anReceivers[1], probe.m_anReceivers[2], probe.m_anReceivers[3], probe.m_nField,
                 probe.m_nArea);
}

// The rows are built on the first call and live until the program ends, so the reference stays
// valid. Pairs such as {1, 4} accept the near and the far area of one pattern; a repeated number
// such as {11, 11} allows a single area. No row lists 0, so an unclassified field fails.
const std::vector<DockProbeRow_t>& DOCKPROBE_SelfTestRows() {
    static const std::vector<DockProbeRow_t> rows = {
        {"1 m out on the axis, facing the dock: centre on receivers 0 and 1", {1000, 0, 180}, {1, 4}, 0},
        {"0.6 m out, turned 30 degrees clockwise: receiver 0 sees the centre alone",
         {600, 0, 150},
         {3, 3},
         0},
        {"0.6 m out, turned 30 degrees counter-clockwise: receiver 1 alone", {600, 0, 210}, {2, 2}, 0},
        {"(800, -500) facing the dock: beam B only", {800, -500, 180}, {7, 8}, 0},
        {"(800, -500) pointing at the dock: beam B only", {800, -500, 148}, {7, 8}, 0},
        {"(800, 500) facing the dock: beam A only", {800, 500, 180}, {9, 10}, 0},
        {"(800, 500) pointing at the dock: beam A only", {800, 500, 212}, {9, 10}, 0},
        {"front 80 mm from the dock: receiver 0 beam B near, receiver 1 beam A near",
         {250, 0, 180},
         {11, 11},
         0x24},
        // Close to the dock the areas still turn the robot back towards the axis.
        {"300 mm out, 60 mm to the dock's left, facing it: turn left", {300, 60, 180}, {3, 9}, 0},
        {"300 mm out, 60 mm to the dock's right, facing it: turn right", {300, -60, 180}, {2, 7}, 0},
        {"220 mm out, 30 mm to the dock's left, facing it: turn left", {220, 30, 180}, {3, 9}, 0},
        {"220 mm out, 30 mm to the dock's right, facing it: turn right", {220, -30, 180}, {2, 7}, 0},
    };
    return rows;
}

bool DOCKPROBE_Passes(const DockProbeRow_t& row, const DockProbe_t& probe) {
    if (probe.m_nArea != row.m_anAreas[0] && probe.m_nArea != row.m_anAreas[1]) {
        return false;
    }
    // Zero switches this check off, so a row can't demand that no near bit is set. 0x24 is beam B
    // near on receiver 0 (0x04) plus beam A near on receiver 1 (0x20).
    return row.m_nNearBits == 0 || (probe.m_nField & 0x3f) == row.m_nNearBits;
}
