/*
 * Ties one simulated camera together: SetPose stores the latest pose, and MakeFrame, the server's
 * callback, copies it, renders the luma and passes it to the clone file, the log and the contact
 * sheet. m_oLock covers the pose, its tick and time, and the frame counter; MakeFrame uses the
 * log, sheet and clone timer outside it. Finish therefore stops the server before it writes the
 * sheet and closes the log.
 */
#include "camera/sim_camera_host.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

// Members are built in the order the class declares them, so the scene exists before the renderer
// takes it and the sensor before the server gets its address. The callback holds this object's
// address, so the host must stay where it was built.
CSimCameraHost::CSimCameraHost(const CRoom& room, const SimCameraHostConfig_t& config)
    : m_sConfig(config),
      m_oScene(room, config.m_nSeed),
      m_oRenderer(m_oScene, config.m_sModel),
      m_oSensor(config.m_nSensorId),
      m_oServer(&m_oSensor,
                [this](const SimCameraSettings_t& settings, uint8_t* frame) { MakeFrame(settings, frame); }),
      m_nTick(0),
      m_dSeconds(0.0),
      m_sPose(room.m_bHasStart ? room.m_sStart : SimPose_t{room.m_dWidth / 2, room.m_dHeight / 2, 0.0}),
      m_nFrames(0),
      m_pLog(nullptr),
      m_nSampleStride(1),
      m_bFinished(false) {}

CSimCameraHost::~CSimCameraHost() {
    Finish();
}

// Seed 1 and frame 5 give 1000008; the factor keeps the frames of neighbouring run seeds from
// sharing noise until a run passes a million frames.
uint64_t CSimCameraHost::NoiseSeed(uint64_t seed, int frame) {
    return seed * 1000003ULL + static_cast<uint64_t>(frame);
}

int CSimCameraHost::Start(std::string* error) {
    if (!m_sConfig.m_strFolder.empty()) {
        std::error_code failure;
        // Without kept frames nothing here makes the log folder, so it must exist already or the
        // fopen below fails.
        if (m_sConfig.m_bKeepFrames) {
            std::filesystem::create_directories(m_sConfig.m_strFolder + "/frames", failure);
        }
        const std::string path = m_sConfig.m_strFolder + "/frames.csv";
        m_pLog = fopen(path.c_str(), "w");
        if (m_pLog == nullptr) {
            *error = path + ": " + strerror(errno);
            return -1;
        }
        fprintf(m_pLog, "frame,tick,t,x,y,theta,sensor,exposure,gain,frame_rate,mean_luma\n");
        fflush(m_pLog);
    }
    // Serving starts last because MakeFrame reads m_pLog to decide whether to record.
    return m_oServer.Start(m_sConfig.m_strSocketPath, error);
}

// All three values change under one lock, so a frame cannot pair one tick's number with another
// tick's pose.
void CSimCameraHost::SetPose(uint32_t tick, double seconds, const SimPose_t& pose) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_nTick = tick;
    m_dSeconds = seconds;
    m_sPose = pose;
}

int CSimCameraHost::Frames() const {
    std::lock_guard<std::mutex> guard(m_oLock);
    return m_nFrames;
}

void CSimCameraHost::MakeFrame(const SimCameraSettings_t& settings, uint8_t* frame) {
    uint32_t tick;
    double seconds;
    SimPose_t pose;
    int number;
    {
        // The lock is held only for the copy, so SetPose does not wait for a render. Numbers start
        // at 1, and a frame counts from here, before it is drawn.
        std::lock_guard<std::mutex> guard(m_oLock);
        tick = m_nTick;
        seconds = m_dSeconds;
        pose = m_sPose;
        number = ++m_nFrames;
    }
    m_oRenderer.Render(pose, CSimCameraSensor::Response(settings), NoiseSeed(m_sConfig.m_nSeed, number),
                       frame);
    // Chroma 128 is neutral, which makes the picture grey; it fills both planes behind the luma.
    memset(frame + SIMCAM_PIXELS, 128, SIMCAM_FRAME_BYTES - SIMCAM_PIXELS);
    // Comes before the log test, so the clone is renewed even in a run without a folder.
    WriteClone(frame);
    if (m_pLog == nullptr) {
        return;
    }
    uint64_t sum = 0;
    for (int i = 0; i < SIMCAM_PIXELS; ++i) {
        sum += frame[i];
    }
    fprintf(m_pLog, "%d,%u,%.3f,%.3f,%.3f,%.4f,%d,%d,%d,%d,%.2f\n", number, tick, seconds, pose.m_dX,
            pose.m_dY, pose.m_dTheta, settings.m_nSensorId, settings.m_nExposure, settings.m_nGain,
            settings.m_nFrameRate, static_cast<double>(sum) / SIMCAM_PIXELS);
    fflush(m_pLog);
    if (m_sConfig.m_bKeepFrames) {
        char name[32];
        snprintf(name, sizeof(name), "/frames/%06d.pgm", number);
        SIMCAM_WriteGrey(m_sConfig.m_strFolder + name, frame, SIMCAM_WIDTH, SIMCAM_HEIGHT);
    }
    Sample(frame, number);
}

// Keeps every stride-th frame; when the sheet is full, every other one goes and the stride doubles.
void CSimCameraHost::Sample(const uint8_t* luma, int number) {
    // With 48 tiles held, frames 1 to 48 fill the sheet at stride 1. Frame 49 drops the
    // even-numbered ones, leaving 1, 3 .. 47, and joins them at stride 2; frame 97 thins again to
    // stride 4. The tiles stay evenly spaced over the whole run.
    if ((number - 1) % m_nSampleStride != 0) {
        return;
    }
    if (static_cast<int>(m_aSheet.size()) == SHEET_FRAMES) {
        std::vector<std::vector<uint8_t>> kept;
        for (size_t i = 0; i < m_aSheet.size(); i += 2) {
            kept.push_back(std::move(m_aSheet[i]));
        }
        m_aSheet.swap(kept);
        m_nSampleStride *= 2;
        if ((number - 1) % m_nSampleStride != 0) {
            return;
        }
    }
    constexpr int w = SIMCAM_WIDTH / 2, h = SIMCAM_HEIGHT / 2;
    std::vector<uint8_t> tile(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = luma + (2 * y) * SIMCAM_WIDTH + 2 * x;
            // Averages a 2 x 2 block; the added 2 rounds to nearest, so 10, 10, 11, 11 sum to 42
            // and give 11.
            tile[static_cast<size_t>(y * w + x)] =
                static_cast<uint8_t>((p[0] + p[1] + p[SIMCAM_WIDTH] + p[SIMCAM_WIDTH + 1] + 2) / 4);
        }
    }
    m_aSheet.push_back(std::move(tile));
}

// Grey YUYV (Y0 U Y1 V, both chroma 128), written aside and renamed so that a reader never sees
// half a frame.
void CSimCameraHost::WriteClone(const uint8_t* luma) {
    const auto now = std::chrono::steady_clock::now();
    if (m_sConfig.m_strClonePath.empty() || now < m_tCloneDue) {
        return;
    }
    // Set before the file is tried, so a failed write also waits a quarter second. The timer
    // starts at the clock's epoch, which lets the first frame through.
    m_tCloneDue = now + std::chrono::milliseconds(250);
    std::vector<uint8_t> yuyv(static_cast<size_t>(SIMCAM_PIXELS) * 2, 128);
    for (int i = 0; i < SIMCAM_PIXELS; ++i) {
        yuyv[static_cast<size_t>(i) * 2] = luma[i];
    }
    const std::string aside = m_sConfig.m_strClonePath + ".new";
    FILE* file = fopen(aside.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    const bool written = fwrite(yuyv.data(), 1, yuyv.size(), file) == yuyv.size();
    // fclose can still report a failed flush, so the rename waits for it and the previous clone
    // stays in place on error.
    if (fclose(file) == 0 && written) {
        std::rename(aside.c_str(), m_sConfig.m_strClonePath.c_str());
    }
}

void CSimCameraHost::WriteSheet() {
    if (m_sConfig.m_strFolder.empty() || m_aSheet.empty()) {
        return;
    }
    constexpr int w = SIMCAM_WIDTH / 2, h = SIMCAM_HEIGHT / 2, gap = 2;
    const int count = static_cast<int>(m_aSheet.size());
    // Ten tiles give 8 columns and 2 rows, so the sheet is 8 * 162 + 2 = 1298 by 2 * 122 + 2 = 246
    // pixels. Unused cells keep the white of the gaps.
    const int columns = std::min(count, SHEET_COLUMNS), rows = (count + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    const int width = columns * (w + gap) + gap, height = rows * (h + gap) + gap;
    std::vector<uint8_t> sheet(static_cast<size_t>(width * height), 255);
    for (int i = 0; i < count; ++i) {
        const int left = gap + (i % SHEET_COLUMNS) * (w + gap), top = gap + (i / SHEET_COLUMNS) * (h + gap);
        for (int y = 0; y < h; ++y) {
            memcpy(&sheet[static_cast<size_t>((top + y) * width + left)],
                   &m_aSheet[static_cast<size_t>(i)][static_cast<size_t>(y * w)], w);
        }
    }
    SIMCAM_WriteGrey(m_sConfig.m_strFolder + "/frames.png", sheet.data(), width, height);
}

void CSimCameraHost::Finish() {
    // The destructor calls this too, so a second call must do nothing.
    if (m_bFinished) {
        return;
    }
    m_bFinished = true;
    m_oServer.Stop();
    WriteSheet();
    if (m_pLog != nullptr) {
        fclose(m_pLog);
        m_pLog = nullptr;
    }
}

int SIMCAM_WriteGrey(const std::string& path, const uint8_t* pixels, int width, int height) {
    // The match is case-sensitive and needs a name before the extension; anything else is written
    // as PGM.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
        png_image image;
        memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_GRAY;
        return png_image_write_to_file(&image, path.c_str(), 0, pixels, width, nullptr) ? 0 : -1;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return -1;
    }
    fprintf(file, "P5\n%d %d\n255\n", width, height);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    const bool whole = fwrite(pixels, 1, bytes, file) == bytes;
    // fclose stands first in the test so that the file is closed even after a short write.
    return fclose(file) == 0 && whole ? 0 : -1;
}
