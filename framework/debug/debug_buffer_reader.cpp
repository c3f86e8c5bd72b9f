/*
 * Walks the bytes by an offset that moves only after a whole record has been checked, so a refused
 * record leaves both the offset and the caller's outputs as they were. The first failure is
 * remembered and ends later calls too.
 */
#include "debug/debug_buffer_reader.h"

#include <cstring>

CDebugRecordReader::CDebugRecordReader(const signed char* data, int length)
    : m_pcData(data),
      m_nLength(data != nullptr && length > 0 ? length : 0),
      m_nOffset(0),
      m_bDamaged(false) {}

bool CDebugRecordReader::Next(DebugRecordHead_t* head, const signed char** payload) {
    const int rest = m_nLength - m_nOffset;
    if (rest == 0 || m_bDamaged) {
        return false;
    }
    DebugRecordHead_t record;
    if (rest < static_cast<int>(sizeof(record))) {
        m_bDamaged = true;
        return false;
    }
    // Copied rather than cast, because a payload of odd length leaves the next head at an
    // unaligned address.
    std::memcpy(&record, m_pcData + m_nOffset, sizeof(record));
    if (record.nLength < 0 || record.nLength > rest - static_cast<int>(sizeof(record))) {
        m_bDamaged = true;
        return false;
    }
    if (head != nullptr) {
        *head = record;
    }
    if (payload != nullptr) {
        *payload = m_pcData + m_nOffset + sizeof(record);
    }
    m_nOffset += static_cast<int>(sizeof(record)) + record.nLength;
    return true;
}

std::string CDebugRecordReader::Text(const char (&field)[DEBUG_RECORD_TEXT_SIZE]) {
    return std::string(field, strnlen(field, DEBUG_RECORD_TEXT_SIZE));
}
