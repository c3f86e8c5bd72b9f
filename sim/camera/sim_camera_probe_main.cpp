// sim_camera_probe ROOM X Y THETA [--out FRAME.pgm] [--truth] [--seed N]
// Renders the ceiling camera's frame at a true robot pose (x, y in mm, theta in degrees, in the
// room's frame) with the simulated robot's default camera at its start settings, for the vision
// work: --out writes the luma (PGM, or PNG by the name), --truth prints the camera model, the
// ceiling's distance above the lens and each lamp centre in view (undistorted and raw pixel).
// The seed places the lamps, vents and beams as the run of that seed does (default 1).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera/ceiling_renderer.h"
#include "camera/sim_camera_host.h"
#include "camera/sim_camera_sensor.h"
#include "world/room_reader.h"
#include "world/text_fields.h"

namespace {

int Usage() {
    fprintf(stderr,
            "usage: sim_camera_probe ROOM X Y THETA [--out FRAME.pgm] [--truth] [--seed N] [--frame N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out;
    bool truth = false;
    double seed = 1.0;
    double frame = 0.0;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--truth") {
            truth = true;
        } else if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--seed" && i + 1 < args.size()) {
            if (!SIMTEXT_Number(args[++i], &seed) || seed < 0.0) {
                return Usage();
            }
        } else if (args[i] == "--frame" && i + 1 < args.size()) {
            if (!SIMTEXT_Number(args[++i], &frame) || frame < 0.0 || frame > 2e9 ||
                frame != std::floor(frame)) {
                return Usage();
            }
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage();
        } else {
            positional.push_back(args[i]);
        }
    }
    SimPose_t pose;
    if (positional.size() != 4 || !SIMTEXT_Number(positional[1], &pose.m_dX) ||
        !SIMTEXT_Number(positional[2], &pose.m_dY) || !SIMTEXT_Number(positional[3], &pose.m_dTheta)) {
        return Usage();
    }
    CRoom room;
    std::string error;
    if (CRoomReader::ReadFile(positional[0].c_str(), &room, &error) != 0) {
        fprintf(stderr, "sim_camera_probe: %s\n", error.c_str());
        return 1;
    }
    const uint64_t runSeed = static_cast<uint64_t>(seed);
    CCeilingScene scene(room, runSeed);
    const SimCameraModel_t model;
    CCeilingRenderer renderer(scene, model);
    if (!out.empty()) {
        std::vector<uint8_t> luma(SIMCAM_PIXELS);
        const CSimCameraSensor sensor(118);
        renderer.Render(pose, CSimCameraSensor::Response(sensor.Settings()),
                        CSimCameraHost::NoiseSeed(runSeed, static_cast<int>(frame)), luma.data());
        if (SIMCAM_WriteGrey(out, luma.data(), SIMCAM_WIDTH, SIMCAM_HEIGHT) != 0) {
            fprintf(stderr, "sim_camera_probe: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    if (truth) {
        printf("camera %.3f %.3f %.3f %.9g %.3f %.3f %.3f\n", model.m_dCenterX, model.m_dCenterY,
               model.m_dFocal, model.m_dK, model.m_dMountX, model.m_dMountY, model.m_dMountTheta);
        printf("ceiling_distance %.3f\n", renderer.CeilingDistance());
        for (const LampView_t& lamp : renderer.LampsInView(pose)) {
            printf("lamp %d %.3f %.3f %.3f %.3f\n", lamp.m_nId, lamp.m_dU, lamp.m_dV, lamp.m_dUd, lamp.m_dVd);
        }
    }
    return 0;
}
