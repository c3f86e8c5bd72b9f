#pragma once
// The simulated camera's sensor: which address answers its identification (that of the OV7675,
// id 118, or of the POA030R, id 160, or neither), what was written to it (controls, registers,
// power, input selection), the settings that make an image bright, and the faults a test asks
// for (a read that times out, a short frame, a failing call). Shared by the socket thread that
// serves the driver and by whoever inspects it: every member locks.
#include <cstdint>
#include <mutex>
#include <vector>

enum eSimCamWrite_t { eSIMCAMWRITE_CONTROL, eSIMCAMWRITE_REGISTER, eSIMCAMWRITE_POWER, eSIMCAMWRITE_INPUT };

struct SimCameraWrite_t {
    eSimCamWrite_t m_eKind;
    uint32_t m_nId;  // the control or register
    int32_t m_nValue;
};

struct SimCameraSettings_t {
    int m_nSensorId;
    int m_nGain;
    int m_nExposure;
    int m_nFrameRate;
    bool m_bPoweredDown;
};

constexpr uint32_t SIMCAM_CONTROL_GAIN = 0x00980900;
constexpr uint32_t SIMCAM_CONTROL_EXPOSURE = 0x00980911;
constexpr uint32_t SIMCAM_CONTROL_FRAME_RATE = 0x00980B00;

class CSimCameraSensor {
public:
    // sensorId: 118, 160, or 0 for a sensor that answers at neither address.
    explicit CSimCameraSensor(int sensorId);

    // The identification byte read at a 7-bit address and register; false when nobody answers.
    bool Identify(int address, int reg, uint8_t* value) const;
    void Write(eSimCamWrite_t kind, uint32_t id, int32_t value);
    SimCameraSettings_t Settings() const;
    // The sensor's gain on radiance at its settings (see the .cpp for the model).
    static float Response(const SimCameraSettings_t& settings);

    std::vector<SimCameraWrite_t> Writes() const;
    void ClearWrites();

    // Faults: the next `count` reads time out or deliver half a frame; the next `count` calls of
    // the operation (camera_wire.h) fail.
    void TimeOutReads(int count);
    void ShortenReads(int count);
    void FailCalls(uint32_t op, int count);
    bool TakeTimeOut();
    bool TakeShortRead();
    bool TakeFailure(uint32_t op);
    // Memory-mapped buffers: at most `count` are granted from now on (3 at the start); a request
    // grants what it may and keeps that many.
    void LimitBuffers(int count);
    int GrantBuffers(int asked);
    int GrantedBuffers() const;

private:
    mutable std::mutex m_oLock;
    int m_nSensorId;
    SimCameraSettings_t m_sSettings;
    std::vector<SimCameraWrite_t> m_asWrites;
    int m_nTimeOuts;
    int m_nShortReads;
    uint32_t m_nFailOp;
    int m_nFailures;
    int m_nBufferLimit;
    int m_nGrantedBuffers;
};
