#pragma once
// Sequential reading of a model file through the engine's functions, from a stream or, in the
// in-memory mode, from the bytes the open function returned. Every read says whether it got all
// it asked for, so a short file is refused instead of leaving old values behind.
#include <cstdint>

#include "keyword/kws_status.h"

class CKwsReader {
public:
    // False when the file cannot be opened.
    bool Open(const KWS_ModelParam& param);
    void Close();
    bool Read(void* dst, uint32_t bytes);
    bool Skip(uint32_t bytes);
    bool ReadU32(uint32_t* value) { return Read(value, 4); }
    bool ReadI32(int32_t* value) { return Read(value, 4); }
    bool ReadU16(uint16_t* value) { return Read(value, 2); }
    // In the in-memory mode, the bytes at the current position; null for a stream.
    const uint8_t* Here() const { return m_pBytes == nullptr ? nullptr : m_pBytes + m_nAt; }

private:
    KWS_Functions m_functions{};
    FILE* m_pFile = nullptr;
    const uint8_t* m_pBytes = nullptr;
    uint64_t m_nAt = 0;
};
