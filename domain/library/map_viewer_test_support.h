#pragma once
// What the drawing-record tests share: expected records spelled out byte by byte, and records
// built inside guard bytes so that a write past a record's end shows.
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// Little-endian record bytes, field by field.
class CRecordBytes {
public:
    CRecordBytes& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            m_vecBytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    CRecordBytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    CRecordBytes& F32(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return U32(bits);
    }
    CRecordBytes& Colour(uint8_t r, uint8_t g, uint8_t b) {
        m_vecBytes.insert(m_vecBytes.end(), {r, g, b, 0});
        return *this;
    }
    CRecordBytes& Raw(const void* data, size_t length) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_vecBytes.insert(m_vecBytes.end(), bytes, bytes + length);
        return *this;
    }
    CRecordBytes& Zeros(size_t count) {
        m_vecBytes.insert(m_vecBytes.end(), count, 0);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_vecBytes; }

private:
    std::vector<uint8_t> m_vecBytes;
};

template <typename T>
std::vector<uint8_t> BytesOf(const T& record) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(T));
}

// Builds a record in storage with guard bytes behind it; its bytes, and whether the guard held.
template <typename T, typename... Args>
std::vector<uint8_t> BuildGuarded(bool* guardHeld, Args&&... args) {
    constexpr size_t kGuard = 256;
    constexpr uint8_t kPattern = 0xA5;
    alignas(T) static uint8_t storage[sizeof(T) + kGuard];
    std::memset(storage, kPattern, sizeof(storage));
    const T* record = new (storage) T(std::forward<Args>(args)...);
    *guardHeld = true;
    for (size_t i = sizeof(T); i < sizeof(storage); ++i) {
        *guardHeld = *guardHeld && storage[i] == kPattern;
    }
    return BytesOf(*record);
}
