/*
 * Turns a room file into test material: rendered frames, lamp positions, poses worth testing and
 * the exact geometry between two views. Each room helper reads its file afresh and builds its own
 * scene from it, so no state passes from call to call and the order of calls is free. Views of one
 * ceiling agree only if they are given the same seed. The motion helpers need no scene: they work
 * from a camera model and a ceiling distance, and the shared view is the motion applied to a grid
 * of pixels.
 */
#include "ceiling_views.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "camera/sim_camera_host.h"
#include "camera/sim_camera_sensor.h"
#include "ceiling_extraction.h"
#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "world/room_reader.h"

namespace {

// Throws when the file can't be read, naming the room, so that no caller renders or measures a
// half-filled room.
CRoom ReadRoom(const std::string& roomFile) {
    CRoom room;
    std::string error;
    if (CRoomReader::ReadFile(SLAMTEST_RoomPath(roomFile).c_str(), &room, &error) != 0) {
        throw std::runtime_error(roomFile + ": " + error);
    }
    return room;
}

// Both borders are inclusive: in a frame 320 pixels wide, a margin of 20 admits u from 20 to 299.
bool Inside(const LampView_t& lamp, int margin) {
    return lamp.m_dU >= margin && lamp.m_dU <= SIMCAM_WIDTH - 1 - margin && lamp.m_dV >= margin &&
           lamp.m_dV <= SIMCAM_HEIGHT - 1 - margin;
}

}  // namespace

void SLAMTEST_ReadParameters(const std::string& relative, CParameterList* list) {
    std::ifstream file(std::string(CLEANER_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << file.rdbuf();
    ParameterForStream(list, text.str().c_str());
}

// Only a missing name gives NaN, which fails every ordinary comparison; text that is no number
// reads as 0, because atof reports no error.
double SLAMTEST_Number(const CParameterList& list, const char* name) {
    const char* value = list.GetValue(name);
    return value ? std::atof(value) : std::nan("");
}

VSLAM_Camera_Info_t SLAMTEST_SimCameraRecord() {
    VSLAM_Camera_Info_t info;
    std::string error;
    if (SLAMTOOL_ReadCameraRecord(std::string(CLEANER_SOURCE_DIR) + "/config/sim/params/SLAM_control.xml",
                                  &info, &error) != 0) {
        throw std::runtime_error(error);
    }
    return info;
}

std::string SLAMTEST_RoomPath(const std::string& roomFile) {
    return std::string(CLEANER_SOURCE_DIR) + "/sim/rooms/" + roomFile;
}

CeilingView_t SLAMTEST_RenderView(const std::string& roomFile, const SimPose_t& pose, uint64_t seed,
                                  int frame) {
    const CRoom room = ReadRoom(roomFile);
    const CCeilingScene scene(room, seed);
    const CSimCameraSensor sensor(118);
    const float response = CSimCameraSensor::Response(sensor.Settings());
    // The seed goes into both the scene and the noise, while the frame number goes into the noise
    // alone. A second view of the same ceiling therefore keeps the seed and changes the frame.
    const uint64_t noise = CSimCameraHost::NoiseSeed(seed, frame);
    CeilingView_t view;
    CCeilingRenderer raw(scene, view.m_sModel);
    view.m_anRaw.resize(SIMCAM_PIXELS);
    raw.Render(pose, response, noise, view.m_anRaw.data());
    view.m_asLamps = raw.LampsInView(pose);
    // A copy, so that the model returned with the view keeps its distortion. Scene, pose, response
    // and noise are shared with the raw frame, which leaves the lens term as the only input that
    // differs.
    SimCameraModel_t pinhole = view.m_sModel;
    pinhole.m_dK = 0.0;
    CCeilingRenderer undistorted(scene, pinhole);
    view.m_anUndistorted.resize(SIMCAM_PIXELS);
    undistorted.Render(pose, response, noise, view.m_anUndistorted.data());
    return view;
}

std::vector<SimPose_t> SLAMTEST_PosesWithLamps(const std::string& roomFile, int margin, int wanted,
                                               uint64_t seed) {
    const CRoom room = ReadRoom(roomFile);
    const CCeilingScene scene(room, seed);
    const CCeilingRenderer renderer(scene, SimCameraModel_t());
    std::vector<std::pair<int, SimPose_t>> found;
    for (double y = 250.0; y < room.m_dHeight; y += 250.0) {
        for (double x = 250.0; x < room.m_dWidth; x += 250.0) {
            // The heading is the same at every grid point, so poses differ in position only.
            const SimPose_t pose = {x, y, 20.0};
            const std::vector<LampView_t> lamps = renderer.LampsInView(pose);
            const int inside = static_cast<int>(std::count_if(
                lamps.begin(), lamps.end(), [margin](const LampView_t& l) { return Inside(l, margin); }));
            if (inside > 0) {
                found.push_back({inside, pose});
            }
        }
    }
    // The stable sort keeps poses with equal lamp counts in scan order, by y and then x, so the
    // choice is repeatable.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<SimPose_t> poses;
    for (size_t i = 0; i < found.size() && static_cast<int>(i) < wanted; ++i) {
        poses.push_back(found[i].second);
    }
    return poses;
}

void SLAMTEST_RoomFacts(const std::string& roomFile, double* width, double* height, double* ceilingDistance) {
    const CRoom room = ReadRoom(roomFile);
    const CCeilingScene scene(room, 1);
    *width = room.m_dWidth;
    *height = room.m_dHeight;
    *ceilingDistance = CCeilingRenderer(scene, SimCameraModel_t()).CeilingDistance();
}

void SLAMTEST_TrueMotion(const SimCameraModel_t& model, double ceilingDistance, const SimPose_t& a,
                         const SimPose_t& b, double u, double v, double* ub, double* vb) {
    const double f = model.m_dFocal, z = ceilingDistance;
    // The mount offset is turned by the robot's heading before it is added, so a robot turning on
    // the spot still moves an off-centre camera.
    auto camera = [&model](const SimPose_t& p, double* x, double* y, double* th) {
        const double r = p.m_dTheta * M_PI / 180.0;
        *x = p.m_dX + std::cos(r) * model.m_dMountX - std::sin(r) * model.m_dMountY;
        *y = p.m_dY + std::sin(r) * model.m_dMountX + std::cos(r) * model.m_dMountY;
        *th = r + model.m_dMountTheta * M_PI / 180.0;
    };
    double ax, ay, at, bx, by, bt;
    camera(a, &ax, &ay, &at);
    camera(b, &bx, &by, &bt);
    // Pixel to millimetres on the ceiling plane, then into the room by the camera's heading at a.
    // The way back into b uses the inverse rotation and scale. With f 160, z 2000, no mount offset
    // and both headings 0, a step of 250 mm along x moves a point by -250 * 160 / 2000 = -20
    // pixels in u.
    const double lx = (u - model.m_dCenterX) * z / f, ly = (v - model.m_dCenterY) * z / f;
    const double gx = ax + std::cos(at) * lx - std::sin(at) * ly,
                 gy = ay + std::sin(at) * lx + std::cos(at) * ly;
    const double dx = gx - bx, dy = gy - by;
    *ub = model.m_dCenterX + (std::cos(bt) * dx + std::sin(bt) * dy) * f / z;
    *vb = model.m_dCenterY + (-std::sin(bt) * dx + std::cos(bt) * dy) * f / z;
}

double SLAMTEST_SharedView(const SimCameraModel_t& model, double ceilingDistance, const SimPose_t& a,
                           const SimPose_t& b) {
    int inside = 0, all = 0;
    for (int v = 0; v < SIMCAM_HEIGHT; v += 4) {
        // The count of samples rises with u, so it covers hits and misses alike: 80 x 60 = 4800
        // for a 320 x 240 frame.
        for (int u = 0; u < SIMCAM_WIDTH; u += 4, ++all) {
            double ub, vb;
            SLAMTEST_TrueMotion(model, ceilingDistance, a, b, u, v, &ub, &vb);
            inside += ub >= 0.0 && ub <= SIMCAM_WIDTH - 1 && vb >= 0.0 && vb <= SIMCAM_HEIGHT - 1 ? 1 : 0;
        }
    }
    return static_cast<double>(inside) / all;
}
