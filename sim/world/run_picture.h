#pragma once
// The picture of a run: the room's raster (walls, furniture, overhangs, drops, sills, carpet,
// dark floor, the dock), the floor cleaned under the main brush and under the body, the floor
// that stayed dirty, the true path, the bumps and the falls. One pixel per 10 mm cell, y up.
// The file frames it with a caption above (what ran, how it ended) and a scale bar in metres
// and a legend of the colours below.
#include <cstdint>
#include <string>
#include <vector>

#include "world/sim_world.h"

struct RunPictureCaption_t {
    std::string m_strTitle;   // room, seed, planner
    std::string m_strResult;  // how the run ended and what it achieved
};

class CRunPicture {
public:
    // The room's top left corner in the framed picture.
    static constexpr int MARGIN = 8;
    static constexpr int TEXT_SCALE = 2;
    static constexpr int LINE_HEIGHT = 18;
    static constexpr int ROOM_LEFT = MARGIN;
    static constexpr int ROOM_TOP = MARGIN + 2 * LINE_HEIGHT + MARGIN;
    // The framed picture is at least this wide, so that the caption and the legend fit.
    static constexpr int MIN_WIDTH = 560;

    // Renders the world as it stands now; pixels row by row from the top, RGB.
    static std::vector<uint8_t> Render(const CSimWorld& world, int* width, int* height);
    // The rendering framed by the caption, the scale bar and the legend.
    static std::vector<uint8_t> Compose(const CSimWorld& world, const RunPictureCaption_t& caption,
                                        int* width, int* height);
    // Writes the framed rendering as a PNG file; 0, or -1 with a reason.
    static int WritePng(const CSimWorld& world, const RunPictureCaption_t& caption, const char* path,
                        std::string* error);
};
