// sim_dock_probe ROOM [x,y,heading ...]
// Prints the dock receivers and the area at poses in the dock's frame; without poses, runs the
// beam model's self-test table and exits 1 when a row fails.
#include <cstdio>
#include <string>

#include "world/dock_probe.h"
#include "world/sim_world.h"
#include "world/text_fields.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOM [x,y,heading ...]\n", argv[0]);
        return 2;
    }
    CSimWorld world;
    std::string error;
    if (world.Load(argv[1], 1, &error) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!world.Dock().Present()) {
        std::fprintf(stderr, "%s: the room has no dock\n", argv[1]);
        return 2;
    }
    if (argc > 2) {
        for (int i = 2; i < argc; ++i) {
            double v[3];
            if (!SIMTEXT_NumberList(argv[i], 3, v)) {
                std::fprintf(stderr, "bad pose \"%s\": expected x,y,heading\n", argv[i]);
                return 2;
            }
            DOCKPROBE_Print(stdout, DOCKPROBE_At(world.Dock(), {v[0], v[1], v[2]}));
        }
        return 0;
    }
    int failed = 0;
    for (const DockProbeRow_t& row : DOCKPROBE_SelfTestRows()) {
        const DockProbe_t probe = DOCKPROBE_At(world.Dock(), row.m_sPose);
        const bool pass = DOCKPROBE_Passes(row, probe);
        failed += pass ? 0 : 1;
        std::printf("%s  %s\n    ", pass ? "PASS" : "FAIL", row.m_pcName);
        DOCKPROBE_Print(stdout, probe);
    }
    return failed ? 1 : 0;
}
