// Wall following, "/Motion" under cleanerd against the simulated robot in an empty L-shaped
// room: two minutes with the wall on the right, then two minutes with it on the left (the second
// command starts with the search for a wall). Each half must keep the body within the follower's
// band of the wall, get round the room's inner corners and the outer one, and cover most of the
// walls, without penetrating or falling, and without even touching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"
#include "world/room.h"
#include "world/room_raster.h"
#include "world/room_reader.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/l_room.room";
constexpr int kWallDistanceMm = 20;  // the navigation's
constexpr int kSpeed = 300;
constexpr int kPacketsPerSide = 6000;  // two minutes of robot time
// The body's clearance counted as along the wall: the wall distance plus the margins at which
// the follower turns away or takes the wall up again, and the raster's own error.
constexpr double kBandMm = 100.0;
constexpr double kRadiusMm = 170.0;

// The room's corners, in order round the walls.
const SimPoint_t kCorners[] = {{0, 0}, {5000, 0}, {5000, 2500}, {3000, 2500}, {3000, 4000}, {0, 4000}};
constexpr size_t kOuterCorner = 3;

bool Follow(CMotionRun& run, int mode, int start, std::string* error) {
    const size_t seen = run.MotionStates().size();
    run.Motion().FollowWall(kWallDistanceMm, kSpeed, mode, 0, 0, false, start);
    if (!run.Packets(kPacketsPerSide)) {
        *error = "the run stalled";
        return false;
    }
    const std::vector<std::pair<int, int>>& states = run.MotionStates();
    for (size_t i = seen; i < states.size(); ++i) {
        if (states[i].first == eMOTION_WALL_FOLLOWING && states[i].second >= eMOTION_STATE_COMPLETE) {
            *error = "wall following ended with state " + std::to_string(states[i].second);
            return false;
        }
    }
    return true;
}

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"wall_following", kRoom}, [](CMotionRun& run, std::string* error) {
            if (!Follow(run, eAVOIDANCEMODE_KEEP_RIGHT, 0, error))
                return false;
            return Follow(run, eAVOIDANCEMODE_KEEP_LEFT, 1, error);
        });
    return result;
}

struct Half_t {
    const char* pcName;
    size_t nFirst;
    size_t nEnd;
};

// One half of the run: side 0 the right-side half, 1 the left-side one.
class WallFollowingHalf : public ::testing::Test {
protected:
    void SetUpHalf(int side) {
        ASSERT_TRUE(Outcome().bOk) << Outcome().strError;
        std::string error;
        ASSERT_EQ(CRoomReader::ReadFile(kRoom.c_str(), &m_oRoom, &error), 0) << error;
        ASSERT_EQ(m_oRaster.Compile(m_oRoom, &error), 0) << error;
        const std::vector<SimTraceTick_t>& trace = Record().Trace();
        // The second command came before the run's last kPacketsPerSide packets.
        ASSERT_GT(trace.size(), static_cast<size_t>(2 * kPacketsPerSide));
        const size_t half = trace.size() - kPacketsPerSide;
        m_stHalf = side == 0 ? Half_t{"right", 0, half} : Half_t{"left", half, trace.size()};
    }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
    double Clearance(const SimTraceTick_t& row) const {
        return m_oRaster.BodyClearance(row.dX, row.dY) - m_oRoom.m_oRobot.m_dRadius;
    }
    double Nearest(const SimPoint_t& point) const {
        double least = INFINITY;
        for (size_t i = m_stHalf.nFirst; i < m_stHalf.nEnd; ++i) {
            const SimTraceTick_t& row = Record().Trace()[i];
            least = std::min(least, std::hypot(row.dX - point.m_dX, row.dY - point.m_dY));
        }
        return least;
    }
    CRoom m_oRoom;
    CRoomRaster m_oRaster;
    Half_t m_stHalf = {};
};

class MotionWallFollowingRun : public WallFollowingHalf, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { SetUpHalf(GetParam()); }
};

TEST_P(MotionWallFollowingRun, KeepsToTheWall) {
    // From the first time the body comes within the band, it stays there most of the time.
    const std::vector<SimTraceTick_t>& trace = Record().Trace();
    size_t first = m_stHalf.nFirst;
    while (first < m_stHalf.nEnd && Clearance(trace[first]) > kBandMm)
        ++first;
    ASSERT_LT(first, m_stHalf.nEnd) << "the robot never came near a wall";
    size_t within = 0;
    double least = INFINITY;
    double worst = 0.0;
    for (size_t i = first; i < m_stHalf.nEnd; ++i) {
        const double clearance = Clearance(trace[i]);
        within += clearance <= kBandMm ? 1 : 0;
        least = std::min(least, clearance);
        worst = std::max(worst, clearance);
    }
    const double share = static_cast<double>(within) / static_cast<double>(m_stHalf.nEnd - first);
    std::printf("%s wall: clearance %.0f to %.0f mm, within %.0f mm on %.1f %% of %zu ticks\n",
                m_stHalf.pcName, least, worst, kBandMm, 100.0 * share, m_stHalf.nEnd - first);
    EXPECT_GT(share, 0.8);
}

TEST_P(MotionWallFollowingRun, GetsRoundEveryCorner) {
    // A body that follows both walls of an inner corner passes its centre about 1.4 times its
    // radius plus the wall distance from the corner; round an outer corner, its radius plus that.
    for (size_t i = 0; i < sizeof(kCorners) / sizeof(kCorners[0]); ++i) {
        const double nearest = Nearest(kCorners[i]);
        std::printf("%s wall: corner (%.0f, %.0f) %s, passed at %.0f mm\n", m_stHalf.pcName, kCorners[i].m_dX,
                    kCorners[i].m_dY, i == kOuterCorner ? "outer" : "inner", nearest);
        EXPECT_LT(nearest, 1.5 * (kRadiusMm + kBandMm)) << "corner " << i;
    }
}

TEST_P(MotionWallFollowingRun, CoversMostOfTheWalls) {
    // Points every 50 mm along the walls; one counts as covered when the centre passed within the
    // radius and the band of it.
    size_t points = 0;
    size_t covered = 0;
    constexpr size_t kCount = sizeof(kCorners) / sizeof(kCorners[0]);
    for (size_t i = 0; i < kCount; ++i) {
        const SimPoint_t& a = kCorners[i];
        const SimPoint_t& b = kCorners[(i + 1) % kCount];
        const double length = std::hypot(b.m_dX - a.m_dX, b.m_dY - a.m_dY);
        for (double along = 0.0; along < length; along += 50.0) {
            const SimPoint_t point = {a.m_dX + (b.m_dX - a.m_dX) * along / length,
                                      a.m_dY + (b.m_dY - a.m_dY) * along / length};
            ++points;
            covered += Nearest(point) <= kRadiusMm + kBandMm ? 1 : 0;
        }
    }
    const double share = static_cast<double>(covered) / static_cast<double>(points);
    std::printf("%s wall: %.1f %% of the walls covered\n", m_stHalf.pcName, 100.0 * share);
    EXPECT_GT(share, 0.9);
}

TEST_P(MotionWallFollowingRun, ReportsTheSideItFollows) {
    const int side = GetParam() == 0 ? eMOTION_STATE_WALL_RIGHT : eMOTION_STATE_WALL_LEFT;
    const std::vector<std::pair<int, int>>& states = Outcome().vecStates;
    EXPECT_NE(std::find(states.begin(), states.end(), std::make_pair(int(eMOTION_WALL_FOLLOWING), side)),
              states.end());
}

TEST_P(MotionWallFollowingRun, BumperNeverTouches) {
    const std::vector<SimTraceTick_t>& trace = Record().Trace();
    for (size_t i = m_stHalf.nFirst; i < m_stHalf.nEnd; ++i)
        ASSERT_EQ(trace[i].nContact, 0) << "contact at (" << trace[i].dX << ", " << trace[i].dY << ")";
}

INSTANTIATE_TEST_SUITE_P(Sides, MotionWallFollowingRun, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Right" : "Left");
                         });

TEST(MotionWallFollowingRunWhole, NothingPenetratedAndNothingFell) {
    ASSERT_TRUE(Outcome().bOk) << Outcome().strError;
    const CSimRunRecord& record = Outcome().oRecord;
    EXPECT_EQ(record.Summary("penetrations"), 0.0);
    MOTIONCHECK_OneCommandPerPacket(record);
}

}  // namespace
