#pragma once
// The simulated camera as the simulated robot's process hosts it: the room's ceiling scene and
// its renderer, the sensor and the socket the camera driver talks to. Each frame read renders the
// ceiling at the robot's true pose of the latest simulated tick (the world only moves between
// ticks) and is logged: frames.csv (one row per delivered frame: frame, tick, t, true x, y,
// theta at capture, sensor, exposure, gain, frame rate, mean luma), optionally each frame's luma
// as frames/NNNNNN.pgm, and at the end frames.png, a contact sheet of sampled frames. The latest
// frame also stands in the robot's camera clone file (YUYV, as the web pages' camera box reads it),
// renewed at most every quarter second of the machine's clock.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/ceiling_renderer.h"
#include "camera/ceiling_scene.h"
#include "camera/sim_camera_server.h"

struct SimCameraHostConfig_t {
    SimCameraModel_t m_sModel;
    int m_nSensorId = 118;
    uint64_t m_nSeed = 1;
    std::string m_strSocketPath;  // on this machine
    std::string m_strFolder;      // of the frame log on this machine; empty: no log
    bool m_bKeepFrames = false;
    std::string m_strClonePath;  // of the camera clone on this machine; empty: none
};

class CSimCameraHost {
public:
    // Frames on the contact sheet at most, and its tile size (half the frame).
    static constexpr int SHEET_FRAMES = 48;
    static constexpr int SHEET_COLUMNS = 8;

    CSimCameraHost(const CRoom& room, const SimCameraHostConfig_t& config);
    ~CSimCameraHost();

    // 0, or -1 with the reason (the socket or the log could not be made).
    int Start(std::string* error);
    // The true pose of the latest simulated tick.
    void SetPose(uint32_t tick, double seconds, const SimPose_t& pose);
    // Stops serving and writes the contact sheet.
    void Finish();
    CSimCameraSensor& Sensor() { return m_oSensor; }
    int Frames() const;

    // The noise seed of frame n of a run: the same frame renders the same from its row.
    static uint64_t NoiseSeed(uint64_t seed, int frame);

private:
    void MakeFrame(const SimCameraSettings_t& settings, uint8_t* frame);
    void Sample(const uint8_t* luma, int number);
    void WriteSheet();
    void WriteClone(const uint8_t* luma);

    SimCameraHostConfig_t m_sConfig;
    CCeilingScene m_oScene;
    CCeilingRenderer m_oRenderer;
    CSimCameraSensor m_oSensor;
    CSimCameraServer m_oServer;
    mutable std::mutex m_oLock;
    uint32_t m_nTick;
    double m_dSeconds;
    SimPose_t m_sPose;
    int m_nFrames;
    FILE* m_pLog;
    int m_nSampleStride;
    std::vector<std::vector<uint8_t>> m_aSheet;  // half-size thumbnails
    bool m_bFinished;
    std::chrono::steady_clock::time_point m_tCloneDue;
};

// Writes an 8-bit grey image: PGM (binary) or PNG by the name's extension; 0 or -1.
int SIMCAM_WriteGrey(const std::string& path, const uint8_t* pixels, int width, int height);
