#pragma once
// The picture of a run: the room's raster (walls, furniture, overhangs, drops, sills, carpet,
// dark floor, the dock), the floor cleaned under the main brush and under the body, the floor
// that stayed dirty, the true path, the bumps and the falls. One pixel per 10 mm cell, y up.
#include <cstdint>
#include <string>
#include <vector>

#include "world/sim_world.h"

class CRunPicture {
public:
    // Renders the world as it stands now; pixels row by row from the top, RGB.
    static std::vector<uint8_t> Render(const CSimWorld& world, int* width, int* height);
    // Writes the rendering as a PNG file; 0, or -1 with a reason.
    static int WritePng(const CSimWorld& world, const char* path, std::string* error);
};
