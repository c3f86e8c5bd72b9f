// Mapping while following the walls: "/Navi" starts the generic wall following (motion 6 of the
// generic behaviour) in the empty L-shaped room, its map builder marks what the robot senses,
// and after a lap the map is saved with 0x612 into the map folder. The saved map, compared cell
// by cell with the room's ground truth, must show the walls and leave the open floor free.
// The robot's pose, and so the map, starts at 0, 0 and heading 0 wherever the robot stands: room
// points go into the map's frame through the room's start pose.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catalog/motion_numbers.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "motion/motion_run.h"
#include "world/room.h"
#include "world/room_raster.h"
#include "world/room_reader.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/l_room.room";
constexpr const char* kMapName = "wall_lap.map";
constexpr const char* kMapFile = "/usr/data/map/wall_lap.map";
constexpr int kWallDistanceMm = 20;
constexpr int kSpeed = 300;
// About 17 m of wall at 300 mm/s and six corners: two minutes of robot time go round.
constexpr int kLapPackets = 6000;
constexpr int kSavePackets = 100;
constexpr int kCellMm = CGridMap::STANDARD_CELL_MM;
// Free cells checked for stray marks lie at least this many cells from every wall.
constexpr int kFreeMarginCells = 1;

// The room's ground truth on the map's cells: a cell is solid when the middle of it is.
class CRoomCells {
public:
    bool Load(std::string* error) {
        CRoom room;
        if (CRoomReader::ReadFile(kRoom.c_str(), &room, error) != 0 || m_oRaster.Compile(room, error) != 0)
            return false;
        m_sStart = room.m_sStart;
        m_nColumns = static_cast<int>(m_oRaster.Columns() * CRoomRaster::CELL_MM) / kCellMm;
        m_nRows = static_cast<int>(m_oRaster.Rows() * CRoomRaster::CELL_MM) / kCellMm;
        return true;
    }
    // The middle of a room cell in the map's frame.
    XYInt32_t MapPoint(int column, int row) const {
        const double dx = (column + 0.5) * kCellMm - m_sStart.m_dX;
        const double dy = (row + 0.5) * kCellMm - m_sStart.m_dY;
        const double heading = m_sStart.m_dTheta * M_PI / 180.0;
        return {static_cast<int32_t>(std::lround(dx * std::cos(heading) + dy * std::sin(heading))),
                static_cast<int32_t>(std::lround(-dx * std::sin(heading) + dy * std::cos(heading)))};
    }
    int Columns() const { return m_nColumns; }
    int Rows() const { return m_nRows; }
    // Cells outside the room read as wall, as the room's own raster does.
    bool IsSolid(int column, int row) const {
        return (m_oRaster.Obstacle((column + 0.5) * kCellMm, (row + 0.5) * kCellMm) & eSIMCELL_SOLID) != 0;
    }
    bool IsWallFace(int column, int row) const {
        if (!IsSolid(column, row))
            return false;
        return !IsSolid(column - 1, row) || !IsSolid(column + 1, row) || !IsSolid(column, row - 1) ||
               !IsSolid(column, row + 1);
    }
    bool IsOpenFloor(int column, int row) const {
        for (int dc = -kFreeMarginCells; dc <= kFreeMarginCells; ++dc) {
            for (int dr = -kFreeMarginCells; dr <= kFreeMarginCells; ++dr) {
                if (IsSolid(column + dc, row + dr))
                    return false;
            }
        }
        return true;
    }

private:
    CRoomRaster m_oRaster;
    SimPose_t m_sStart = {};
    int m_nColumns = 0;
    int m_nRows = 0;
};

bool IsMarked(CGridMap& map, const CRoomCells& room, int column, int row) {
    return NAVI_CellByte(map.GetCellValue(room.MapPoint(column, row))) >= NAVI_CELL_THRESHOLD_OBSTACLE;
}

struct Lap_t {
    bool bOk = false;
    std::string strError;
    std::string strMap;  // the saved file's bytes
};

const Lap_t& Outcome() {
    static const Lap_t lap = [] {
        Lap_t out;
        const MotionRunResult_t result = MOTIONRUN_Script(
            MotionRunSetup_t{"wall_mapping", kRoom, "none", 0.0, true, true},
            [&](CMotionRun& run, std::string* error) {
                if (run.Navigation().GenericMotionWallFollowing(kWallDistanceMm, kSpeed,
                                                                eAVOIDANCEMODE_KEEP_RIGHT, 0, false, 0) < 0) {
                    *error = "the wall following command did not go out";
                    return false;
                }
                if (!run.Packets(kLapPackets)) {
                    *error = "the run stalled during the lap";
                    return false;
                }
                if (run.Navigation().SendMapSave(kMapName) < 0) {
                    *error = "the save request did not go out";
                    return false;
                }
                // The file is written on the service's thread: give it some packets' time.
                const size_t size = static_cast<size_t>(CGridMap::StandardMapSize(1));
                for (int i = 0; i < kSavePackets && out.strMap.size() < size; ++i) {
                    if (!run.Packets(1)) {
                        *error = "the run stalled after the save request";
                        return false;
                    }
                    out.strMap = run.Cleanerd().ReadFile(kMapFile);
                }
                return true;
            });
        out.bOk = result.bOk;
        out.strError = result.strError;
        return out;
    }();
    return lap;
}

TEST(NavigationWallMappingRun, SavedMapIsTheWholeMapBuffer) {
    ASSERT_TRUE(Outcome().bOk) << Outcome().strError;
    EXPECT_EQ(Outcome().strMap.size(), static_cast<size_t>(CGridMap::StandardMapSize(1)));
}

TEST(NavigationWallMappingRun, MapShowsTheWallsAndLeavesTheFloorFree) {
    ASSERT_TRUE(Outcome().bOk) << Outcome().strError;
    std::string map_bytes = Outcome().strMap;
    ASSERT_EQ(map_bytes.size(), static_cast<size_t>(CGridMap::StandardMapSize(1)));
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    ASSERT_EQ(map.SetCopyGridMapData(reinterpret_cast<signed char*>(&map_bytes[0]),
                                     static_cast<int>(map_bytes.size())),
              static_cast<int>(map_bytes.size()));

    CRoomCells room;
    std::string error;
    ASSERT_TRUE(room.Load(&error)) << error;

    int walls = 0;
    int wallsMarked = 0;
    int floor = 0;
    int floorMarked = 0;
    std::string picture;  // for the failure message: # marked wall, - missed wall, x stray mark
    for (int row = room.Rows(); row >= -1; --row) {
        for (int column = -1; column <= room.Columns(); ++column) {
            char c = ' ';
            if (room.IsWallFace(column, row)) {
                // A mark on the wall's cell or on the free cell in front of it: the wall's face
                // lies on the border between the two.
                bool marked = IsMarked(map, room, column, row);
                const int neighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& n : neighbours) {
                    const int nc = column + n[0];
                    const int nr = row + n[1];
                    if (!room.IsSolid(nc, nr) && IsMarked(map, room, nc, nr))
                        marked = true;
                }
                ++walls;
                wallsMarked += marked ? 1 : 0;
                c = marked ? '#' : '-';
            } else if (room.IsOpenFloor(column, row)) {
                const bool marked = IsMarked(map, room, column, row);
                ++floor;
                floorMarked += marked ? 1 : 0;
                c = marked ? 'x' : '.';
            }
            picture += c;
        }
        picture += '\n';
    }
    ASSERT_GT(walls, 0);
    ASSERT_GT(floor, 0);
    EXPECT_GE(wallsMarked * 100, walls * 80) << wallsMarked << " of " << walls << " wall cells marked\n"
                                             << picture;
    EXPECT_LT(floorMarked * 100, floor * 3) << floorMarked << " of " << floor << " free cells marked\n"
                                            << picture;
}

}  // namespace
