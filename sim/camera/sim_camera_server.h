#pragma once
// The simulated camera's device: a local stream socket (at the robot's device path resolved
// under the root) on which a thread of its own answers the camera driver's operations
// (framework/driver/camera_wire.h) from the sensor model, and a frame read with the frame the
// maker renders at that moment. Several connections may be open; each gets its replies in order.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "camera/sim_camera_sensor.h"

class CSimCameraServer {
public:
    // Fills SIMCAM_FRAME_BYTES bytes: the frame of the sensor at its settings now.
    using FrameMaker = std::function<void(const SimCameraSettings_t&, uint8_t*)>;

    CSimCameraServer(CSimCameraSensor* sensor, FrameMaker maker);
    ~CSimCameraServer();
    CSimCameraServer(const CSimCameraServer&) = delete;
    CSimCameraServer& operator=(const CSimCameraServer&) = delete;

    // 0, or -1 with the reason; the socket file replaces whatever was at the path.
    int Start(const std::string& path, std::string* error);
    // Closes every connection and removes the socket file.
    void Stop();

private:
    void Serve();
    // False when the connection is to be closed.
    bool Answer(int client);

    CSimCameraSensor* m_poSensor;
    FrameMaker m_oMaker;
    std::string m_strPath;
    int m_nListener;
    int m_anWake[2];
    std::thread m_oThread;
    std::atomic<bool> m_bStop;
};
