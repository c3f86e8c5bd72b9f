#pragma once
// Ceiling views rendered by the simulated camera for the vision tests and benchmarks: the raw
// frame as the camera delivers it and the same view rendered without lens distortion, with the
// same sensor noise, and the renderer's truth of the lamps in view.
#include <cstdint>
#include <string>
#include <vector>

#include "CVSLAM_CLDC.h"
#include "camera/ceiling_renderer.h"

class CParameterList;

struct CeilingView_t {
    std::vector<uint8_t> m_anRaw;
    std::vector<uint8_t> m_anUndistorted;
    std::vector<LampView_t> m_asLamps;
    SimCameraModel_t m_sModel;
};

// Adds the parameters of a parameter file of the source tree ("config/sim/params/DAS.xml").
void SLAMTEST_ReadParameters(const std::string& relative, CParameterList* list);
// A parameter as a number; NaN when the list lacks it.
double SLAMTEST_Number(const CParameterList& list, const char* name);
// The camera record as "/SLAM" fills it from config/sim's SLAM_control.xml.
VSLAM_Camera_Info_t SLAMTEST_SimCameraRecord();

// A room of sim/rooms by file name ("r3_dock.room").
std::string SLAMTEST_RoomPath(const std::string& roomFile);
// The view at a true robot pose with the simulated robot's default camera at its start settings,
// with the sensor noise of frame `frame` of the run: two views of one run take two frame numbers.
CeilingView_t SLAMTEST_RenderView(const std::string& roomFile, const SimPose_t& pose, uint64_t seed = 1,
                                  int frame = 0);
// Up to `wanted` poses on a grid over the room, the ones with the most lamps whose undistorted
// centres lie at least `margin` pixels inside the frame first.
std::vector<SimPose_t> SLAMTEST_PosesWithLamps(const std::string& roomFile, int margin, int wanted,
                                               uint64_t seed = 1);
// Width, height and ceiling distance above the lens (flat part of the ceiling) of a room, mm.
void SLAMTEST_RoomFacts(const std::string& roomFile, double* width, double* height, double* ceilingDistance);
// Where the renderer's truth puts corrected pixel (u, v) of the view at robot pose a in the view
// at b: both see one point of the flat ceiling through the camera mounted on the robot.
void SLAMTEST_TrueMotion(const SimCameraModel_t& model, double ceilingDistance, const SimPose_t& a,
                         const SimPose_t& b, double u, double v, double* ub, double* vb);
// The share of the corrected pixels of the view at a that the truth puts inside the view at b (on
// a grid of every fourth pixel): how much ceiling the two views share.
double SLAMTEST_SharedView(const SimCameraModel_t& model, double ceilingDistance, const SimPose_t& a,
                           const SimPose_t& b);
