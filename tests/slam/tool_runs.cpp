/*
 * Runs command-line tools through the shell and turns their printed text into values for the
 * tests. SLAMTEST_Probe builds a command line, has SLAMTEST_Run collect the whole output and then
 * picks the labelled values out of it, passing over words it does not know. CFrameFolder supplies
 * paths for frame files and deletes them when it goes out of scope.
 */
#include "tool_runs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "ceiling_views.h"

std::string SLAMTEST_Run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        out.append(buffer, n);
    }
    *status = pclose(pipe);
    return out;
}

CFrameFolder::CFrameFolder() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    char path[] = "/tmp/ceiling_frames_XXXXXX";
    m_sPath = mkdtemp(path) != nullptr ? path : "";
}

CFrameFolder::~CFrameFolder() {
    // The files go first, since rmdir removes only an empty folder.
    for (const std::string& f : m_asFiles) {
        unlink(f.c_str());
    }
    rmdir(m_sPath.c_str());
}

std::string CFrameFolder::File(const std::string& name) {
    m_asFiles.push_back(m_sPath + "/" + name);
    return m_asFiles.back();
}

ProbeTruth_t SLAMTEST_Probe(const std::string& probe, const std::string& room, const SimPose_t& pose,
                            const std::string& frame, int number) {
    std::ostringstream command;
    command << probe << " " << SLAMTEST_RoomPath(room) << " " << pose.m_dX << " " << pose.m_dY << " "
            << pose.m_dTheta << " --out " << frame << " --truth --frame " << number;
    ProbeTruth_t truth;
    // The process has ended and its status is stored before parsing starts.
    std::istringstream out(SLAMTEST_Run(command.str(), &truth.m_nStatus));
    std::string word;
    while (out >> word) {
        if (word == "lamp") {
            LampView_t lamp{};
            out >> lamp.m_nId >> lamp.m_dU >> lamp.m_dV >> lamp.m_dUd >> lamp.m_dVd;
            truth.m_asLamps.push_back(lamp);
        } else if (word == "camera") {
            for (double& v : truth.m_adCamera) {
                out >> v;
            }
        } else if (word == "ceiling_distance") {
            out >> truth.m_dCeilingDistance;
        }
    }
    return truth;
}
