#pragma once
// Walks the records of harvested debug-buffer bytes (CDebugBuffer::GetBufferData): whole
// records back to back, each a 76-byte head and its payload.
#include <string>

#include "debug/debug_buffer.h"

class CDebugRecordReader {
public:
    CDebugRecordReader(const signed char* data, int length);

    // The next record: its head and a pointer to its payload inside the data. False at the end
    // of the data, or when the rest is not a whole record (then IsDamaged() is true).
    bool Next(DebugRecordHead_t* head, const signed char** payload);
    bool IsDamaged() const { return m_bDamaged; }

    // A head text as a string (it has no terminating zero at 32 characters).
    static std::string Text(const char (&field)[DEBUG_RECORD_TEXT_SIZE]);

private:
    const signed char* m_pcData;
    int m_nLength;
    int m_nOffset;
    bool m_bDamaged;
};
