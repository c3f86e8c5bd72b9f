/*
 * Hands out a model file's bytes in order, either from a stream or from memory at an advancing
 * offset; Open picks the source by leaving one of the two pointers set, and Read, Skip and Close
 * go by that pointer.
 */
#include "keyword/kws_reader.h"

#include <cstring>

bool CKwsReader::Open(const KWS_ModelParam& param) {
    m_functions = param.functions;
    m_nAt = 0;
    m_pFile = m_functions.open(param.path, "rb");
    if (m_pFile == nullptr)
        return false;
    if (param.inMemory != 0) {
        m_pBytes = reinterpret_cast<const uint8_t*>(m_pFile);
        // Cleared so that Close does not pass the memory's address to the close function.
        m_pFile = nullptr;
    }
    return true;
}

void CKwsReader::Close() {
    if (m_pFile != nullptr)
        m_functions.close(m_pFile);
    m_pFile = nullptr;
    m_pBytes = nullptr;
}

bool CKwsReader::Read(void* dst, uint32_t bytes) {
    if (m_pBytes != nullptr) {
        std::memcpy(dst, m_pBytes + m_nAt, bytes);
        m_nAt += bytes;
        return true;
    }
    if (m_pFile == nullptr)
        return false;
    return m_functions.read(dst, 1, bytes, m_pFile) == bytes;
}

bool CKwsReader::Skip(uint32_t bytes) {
    uint8_t chunk[256];
    while (bytes > 0) {
        const uint32_t n = bytes < sizeof(chunk) ? bytes : static_cast<uint32_t>(sizeof(chunk));
        if (!Read(chunk, n))
            return false;
        bytes -= n;
    }
    return true;
}
