/*
 * Holds the state of the simulated sensor: Write records what the driver sends and updates the
 * settings, Settings hands out a copy, and Response turns such a copy into a brightness factor.
 * Tests arm faults as counters, and each successful Take call uses one up. One mutex guards all
 * state that changes after construction.
 */
#include "camera/sim_camera_sensor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOv7675Address = 0x21;
constexpr int kOv7675IdRegister = 0x0A;
constexpr int kPoa030rAddress = 0x6E;
constexpr int kPoa030rIdRegister = 0x00;
// Radiance 1 fills this share of the range at the OV7675's start settings (30/500/44).
constexpr float kBaseResponse = 0.37f;

// Uses up one armed fault and stops at zero, so a count of 2 yields true twice and then false. The
// caller must hold the lock.
bool Take(int* count) {
    if (*count <= 0) {
        return false;
    }
    --*count;
    return true;
}

}  // namespace

// The start gains, 20 for id 160 and 44 otherwise, are the zero points of Response, so either
// sensor begins at exactly kBaseResponse.
CSimCameraSensor::CSimCameraSensor(int sensorId)
    : m_nSensorId(sensorId),
      m_sSettings{sensorId, sensorId == 160 ? 20 : 44, 500, 30, false},
      m_nTimeOuts(0),
      m_nShortReads(0),
      m_nFailOp(0),
      m_nFailures(0),
      m_nBufferLimit(3),
      m_nGrantedBuffers(0) {}

// Needs no lock, as m_nSensorId is set only at construction. On false, value is left untouched.
bool CSimCameraSensor::Identify(int address, int reg, uint8_t* value) const {
    if (m_nSensorId == 160 && address == kPoa030rAddress && reg == kPoa030rIdRegister) {
        *value = 0xA0;
        return true;
    }
    if (m_nSensorId == 118 && address == kOv7675Address && reg == kOv7675IdRegister) {
        *value = 0x76;
        return true;
    }
    return false;
}

// Every write is recorded, but only power and the three known controls alter the settings;
// register and input writes are just kept in the list, which grows until ClearWrites.
void CSimCameraSensor::Write(eSimCamWrite_t kind, uint32_t id, int32_t value) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_asWrites.push_back({kind, id, value});
    if (kind == eSIMCAMWRITE_POWER) {
        m_sSettings.m_bPoweredDown = value != 0;
    } else if (kind == eSIMCAMWRITE_CONTROL && id == SIMCAM_CONTROL_GAIN) {
        m_sSettings.m_nGain = value;
    } else if (kind == eSIMCAMWRITE_CONTROL && id == SIMCAM_CONTROL_EXPOSURE) {
        m_sSettings.m_nExposure = value;
    } else if (kind == eSIMCAMWRITE_CONTROL && id == SIMCAM_CONTROL_FRAME_RATE) {
        m_sSettings.m_nFrameRate = value;
    }
}

SimCameraSettings_t CSimCameraSensor::Settings() const {
    std::lock_guard<std::mutex> guard(m_oLock);
    return m_sSettings;
}

// OV7675: the exposure counts lines, so half the frame rate doubles the light gathered; the gain
// doubles every 16 steps. POA030R: a fixed exposure, the gain doubling every 12 steps from 20.
float CSimCameraSensor::Response(const SimCameraSettings_t& settings) {
    if (settings.m_nSensorId == 160) {
        return kBaseResponse * std::exp2(static_cast<float>(settings.m_nGain - 20) / 12.0f);
    }
    // A frame rate of zero or less counts as 30, which avoids a division by zero. Example:
    // exposure 250, rate 15 and gain 60 give 0.37 * 0.5 * 2 * 2 = 0.74.
    const float frames = settings.m_nFrameRate > 0 ? 30.0f / static_cast<float>(settings.m_nFrameRate) : 1.0f;
    return kBaseResponse * static_cast<float>(settings.m_nExposure) / 500.0f * frames *
           std::exp2(static_cast<float>(settings.m_nGain - 44) / 16.0f);
}

std::vector<SimCameraWrite_t> CSimCameraSensor::Writes() const {
    std::lock_guard<std::mutex> guard(m_oLock);
    return m_asWrites;
}

void CSimCameraSensor::ClearWrites() {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_asWrites.clear();
}

// Replaces any count still pending instead of adding to it.
void CSimCameraSensor::TimeOutReads(int count) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_nTimeOuts = count;
}

void CSimCameraSensor::ShortenReads(int count) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_nShortReads = count;
}

// Only one operation can be armed at a time; a second call replaces both the operation and its
// count.
void CSimCameraSensor::FailCalls(uint32_t op, int count) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_nFailOp = op;
    m_nFailures = count;
}

bool CSimCameraSensor::TakeTimeOut() {
    std::lock_guard<std::mutex> guard(m_oLock);
    return Take(&m_nTimeOuts);
}

bool CSimCameraSensor::TakeShortRead() {
    std::lock_guard<std::mutex> guard(m_oLock);
    return Take(&m_nShortReads);
}

bool CSimCameraSensor::TakeFailure(uint32_t op) {
    std::lock_guard<std::mutex> guard(m_oLock);
    // The operation is compared first, so calls of other operations do not use up the armed
    // failures.
    return op == m_nFailOp && Take(&m_nFailures);
}

// Applies to later requests; buffers already granted keep their number.
void CSimCameraSensor::LimitBuffers(int count) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_nBufferLimit = count;
}

int CSimCameraSensor::GrantBuffers(int asked) {
    std::lock_guard<std::mutex> guard(m_oLock);
    // With the limit at 3, asking for 5 grants 3, and a negative request or limit grants 0. Each
    // request replaces the previous grant.
    m_nGrantedBuffers = std::max(0, std::min(asked, m_nBufferLimit));
    return m_nGrantedBuffers;
}

int CSimCameraSensor::GrantedBuffers() const {
    std::lock_guard<std::mutex> guard(m_oLock);
    return m_nGrantedBuffers;
}
