/*
 * Judges a finished run from what was recorded: whether packets and wheel commands pair up, what
 * shape the commanded speeds have, and how near the robot came to obstacles and drops. The packet
 * check compares counts, latencies and command ticks, and reports through gtest itself. The ramp,
 * slice and plateau helpers are pure functions on integer series, so a test can compare a cut of
 * the real commands with a computed ramp. CRunRoom must be loaded before its distances mean
 * anything, since they are measured on the raster compiled from the room.
 */
#include "motion/run_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/room_reader.h"
#include "world/sim_types.h"

void MOTIONCHECK_OneCommandPerPacket(const CSimRunRecord& record) {
    const int commands = static_cast<int>(record.Commands().size());
    const int packets = record.LastTick() - record.MotionSubscribedTick();
    // ASSERT_GT returns from this helper alone; the calling test goes on after it.
    ASSERT_GT(packets, 0) << "no packet reached /Motion";
    EXPECT_LE(commands, packets) << "more wheel commands than packets";
    int lastAnswered = record.MotionSubscribedTick();
    // Runs to the end without stopping at a gap, so lastAnswered is the highest answered tick; the
    // next loop then reports each hole below it.
    for (int tick = record.MotionSubscribedTick() + 1; tick <= record.LastTick(); ++tick) {
        const SimTraceTick_t* row = record.Tick(tick);
        if (row != nullptr && !std::isnan(row->dLatencyMs))
            lastAnswered = tick;
    }
    for (int tick = record.MotionSubscribedTick() + 1; tick <= lastAnswered; ++tick) {
        const SimTraceTick_t* row = record.Tick(tick);
        EXPECT_TRUE(row != nullptr && !std::isnan(row->dLatencyMs))
            << "packet " << tick << " went unanswered";
    }
    EXPECT_LE(record.LastTick() - lastAnswered, MOTIONCHECK_END_PACKETS) << "packets without a wheel command";
    EXPECT_GE(commands, lastAnswered - record.MotionSubscribedTick()) << "packets without a wheel command";
    // A command cannot come before the packet it answers: one that seems to did not answer the
    // packet its place gives it, so some packet got two.
    int early = 0;
    for (size_t i = 0; i < record.Commands().size(); ++i)
        early += record.Commands()[i].nTick < record.AnsweredTick(i) ? 1 : 0;
    EXPECT_EQ(early, 0) << "wheel commands before the packet they answer";
}

// Each value is clamped to the target, so the last step may be shorter: from 300 to 0 by 36 gives
// 264 down to 12, then 0, nine values. Equal ends give an empty list. With different ends the step
// must not be 0, or the loop never finishes.
std::vector<int> MOTIONCHECK_Ramp(int from, int to, int step) {
    std::vector<int> values;
    step = std::abs(step);
    for (int value = from; value != to;) {
        value = to > value ? std::min(to, value + step) : std::max(to, value - step);
        values.push_back(value);
    }
    return values;
}

std::vector<int> MOTIONCHECK_Slice(const std::vector<int>& values, size_t start, size_t count) {
    // Without this clamp a start past the end would put the first iterator after the second.
    start = std::min(start, values.size());
    return std::vector<int>(
        values.begin() + static_cast<std::ptrdiff_t>(start),
        values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), start + count)));
}

std::vector<Plateau_t> MOTIONCHECK_Plateaus(const std::vector<int>& values, size_t minLength) {
    std::vector<Plateau_t> plateaus;
    for (size_t start = 0; start < values.size();) {
        size_t end = start;
        while (end < values.size() && values[end] == values[start])
            ++end;
        // With a minimum of 3, the values 0, 0, 300, 300, 300 yield one plateau: value 300, start
        // 2, length 3.
        if (end - start >= minLength)
            plateaus.push_back({values[start], start, end - start});
        start = end;
    }
    return plateaus;
}

bool CRunRoom::Load(const std::string& path, std::string* error) {
    return CRoomReader::ReadFile(path.c_str(), &m_oRoom, error) == 0 &&
           m_oRaster.Compile(m_oRoom, error) == 0;
}

double CRunRoom::LeastClearance(const CSimRunRecord& record) const {
    // Stays infinite for an empty trace.
    double least = std::numeric_limits<double>::infinity();
    for (const SimTraceTick_t& row : record.Trace())
        least = std::min(least, m_oRaster.BodyClearance(row.dX, row.dY) - m_oRoom.m_oRobot.m_dRadius);
    return least;
}

double CRunRoom::DropDistance(const SimPoint_t& point) const {
    int column = 0;
    int row = 0;
    // A point outside the raster counts as over a drop.
    if (m_oRaster.IsDrop(point.m_dX, point.m_dY) || !m_oRaster.CellOf(point.m_dX, point.m_dY, &column, &row))
        return 0.0;
    // The search covers a square of cells, so a drop near its corners can give a finite result
    // above DROP_SEARCH_MM.
    const int reach = static_cast<int>(DROP_SEARCH_MM / CRoomRaster::CELL_MM);
    double least = std::numeric_limits<double>::infinity();
    for (int r = std::max(0, row - reach); r <= std::min(m_oRaster.Rows() - 1, row + reach); ++r) {
        for (int c = std::max(0, column - reach); c <= std::min(m_oRaster.Columns() - 1, column + reach);
             ++c) {
            if (m_oRaster.FloorHeightAt(c, r) > -SIM_DROP_MM)
                continue;
            const SimPoint_t centre = m_oRaster.CellCentre(c, r);
            const double distance = std::hypot(centre.m_dX - point.m_dX, centre.m_dY - point.m_dY);
            // Half a cell comes off because the drop begins at the cell's edge, not its centre;
            // the floor of 0 covers points closer than that.
            least = std::min(least, std::max(0.0, distance - CRoomRaster::CELL_MM / 2.0));
        }
    }
    return least;
}

double CRunRoom::LeastDropDistance(const CSimRunRecord& record) const {
    const double halfBase = m_oRoom.m_oRobot.m_dWheelBase / 2.0;
    double least = std::numeric_limits<double>::infinity();
    for (const SimTraceTick_t& row : record.Trace()) {
        const SimPose_t pose = {row.dX, row.dY, row.dTheta};
        // The centre and both wheels, which sit half the wheel base to either side on the robot's
        // own axis, turned into room coordinates by the pose of that tick.
        for (const SimPoint_t& point : {SimPoint_t{row.dX, row.dY}, SIM_RobotToWorld(pose, {0.0, halfBase}),
                                        SIM_RobotToWorld(pose, {0.0, -halfBase})})
            least = std::min(least, DropDistance(point));
    }
    return least;
}
