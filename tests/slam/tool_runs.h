#pragma once
// What the tests of the vision tools share: running a tool as a process and a folder of frames
// removed with the test.
#include <string>
#include <vector>

#include "camera/ceiling_renderer.h"

// Standard output of a shell command; *status is pclose's.
std::string SLAMTEST_Run(const std::string& command, int* status);

class CFrameFolder {
public:
    CFrameFolder();
    ~CFrameFolder();
    CFrameFolder(const CFrameFolder&) = delete;
    CFrameFolder& operator=(const CFrameFolder&) = delete;
    // A path in the folder, removed with it.
    std::string File(const std::string& name);

private:
    std::string m_sPath;
    std::vector<std::string> m_asFiles;
};

// What sim_camera_probe prints with a frame: the lamps' undistorted centres, the camera record
// "camera CX CY F K MX MY MT" and the distance of the ceiling from the lens.
struct ProbeTruth_t {
    int m_nStatus = -1;
    std::vector<LampView_t> m_asLamps;
    double m_adCamera[7] = {0, 0, 0, 0, 0, 0, 0};
    double m_dCeilingDistance = 0.0;
};

// sim_camera_probe (its path: probe) renders the raw frame of a room at a pose into `frame`, with
// the sensor noise of frame `number` of the run.
ProbeTruth_t SLAMTEST_Probe(const std::string& probe, const std::string& room, const SimPose_t& pose,
                            const std::string& frame, int number = 0);
