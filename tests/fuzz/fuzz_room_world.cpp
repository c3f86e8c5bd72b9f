// A room file as a user writes it: read, then, when the reader takes it, the world is built from
// it and driven for a few ticks. Nothing a room file says may crash the simulator.
#include <cstddef>
#include <cstdint>
#include <string>

#include "world/room.h"
#include "world/room_reader.h"
#include "world/sim_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CRoom room;
    std::string error;
    if (CRoomReader::Parse(text, "fuzz.room", &room, &error) != 0)
        return 0;
    // The world is built for rooms of up to 36 m2 only: a large flat is no fault, but its raster
    // takes seconds to build under the sanitizers and would stall the run.
    if (room.m_dWidth * room.m_dHeight > 36e6)
        return 0;
    CSimWorld world;
    if (world.Init(room, 1, &error) != 0)
        return 0;
    for (int i = 0; i < 25; ++i) {
        world.SetWheelVelocity(200, i % 2 == 0 ? 30 : -30);
        world.Step();
    }
    return 0;
}
