#pragma once
// Checks shared by the motion runs, on what the simulator recorded and on the room it ran in.
#include <cstddef>
#include <string>
#include <vector>

#include "motion/sim_run_record.h"
#include "world/room.h"
#include "world/room_raster.h"

// Every packet that reached "/Motion" is answered by exactly one wheel command before the next
// packet goes out (the lockstep pace waits for the settled program). Only the last packet may go
// without: the run's finalize frame, which comes at any time, can overtake its answer.
constexpr int MOTIONCHECK_END_PACKETS = 1;
void MOTIONCHECK_OneCommandPerPacket(const CSimRunRecord& record);

// The values after `from` on the way to `to` in steps of `step` (its sign is taken from the
// direction), the last one `to`: MOTIONCHECK_Ramp(0, 40, 18) is {18, 36, 40}.
std::vector<int> MOTIONCHECK_Ramp(int from, int to, int step);

// `count` values of `values` from `start` (fewer at the end).
std::vector<int> MOTIONCHECK_Slice(const std::vector<int>& values, size_t start, size_t count);

// Runs of at least `minLength` equal values, in order.
struct Plateau_t {
    int nValue;
    size_t nStart;
    size_t nLength;
};
std::vector<Plateau_t> MOTIONCHECK_Plateaus(const std::vector<int>& values, size_t minLength);

// The room of a run, compiled as the simulator compiles it, to measure the true path against.
class CRunRoom {
public:
    // From the room file on this machine; false with the reason.
    bool Load(const std::string& path, std::string* error);
    // The least clearance (mm) between the robot's body and what blocks it, over the run; a lower
    // bound, within two half cell diagonals of the raster.
    double LeastClearance(const CSimRunRecord& record) const;
    // The least distance (mm) from a wheel's floor contact or the robot's centre to a drop, over
    // the run: 0 when one was over it, infinity when none came within DROP_SEARCH_MM.
    static constexpr double DROP_SEARCH_MM = 400.0;
    double LeastDropDistance(const CSimRunRecord& record) const;

private:
    double DropDistance(const SimPoint_t& point) const;

    CRoom m_oRoom;
    CRoomRaster m_oRaster;
};
