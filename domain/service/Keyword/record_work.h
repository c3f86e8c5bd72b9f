#pragma once
// The record job of "/Keyword" on "RecordWorker": reads the microphones block by block into the
// PCM ring (the capture driver appends and advances the write index) until told to stop; a read
// waits at most one poll for its block, so the stop is seen then even while no audio comes.
#include <cstdint>

#include "worker/work.h"

class CRecordDeviceDriver;

class CRecordWork : public IWork {
public:
    explicit CRecordWork(char* pcmRing) : m_nRunning(0), m_poDevice(nullptr), m_pcRing(pcmRing) {}

    // Given before the first start.
    void SetRecordDevice(CRecordDeviceDriver* device) { m_poDevice = device; }
    void DoProcess(const char* data, int length) override;
    int DoFinalize() override;

private:
    int32_t m_nRunning;
    CRecordDeviceDriver* m_poDevice;
    char* m_pcRing;
};
