#pragma once
// An expected payload for comparing with what a message class wrote: zero bytes with
// little-endian values placed at their offsets, as a table of cases reads best.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_support {

class Golden {
public:
    explicit Golden(size_t size) : m_vecBytes(size, 0) {}
    // Values are cut to their width: 0xFFFFFFFF and -1 are the same 32-bit field.
    Golden& I32(size_t offset, int64_t value) { return Put(offset, static_cast<uint64_t>(value), 4); }
    Golden& I16(size_t offset, int64_t value) { return Put(offset, static_cast<uint64_t>(value), 2); }
    Golden& U8(size_t offset, int64_t value) { return Put(offset, static_cast<uint64_t>(value), 1); }
    Golden& F32(size_t offset, float value) {
        uint32_t nBits = 0;
        memcpy(&nBits, &value, sizeof(nBits));
        return Put(offset, nBits, 4);
    }
    // The characters without their terminating zero.
    Golden& Text(size_t offset, const std::string& text) { return Raw(offset, text.data(), text.size()); }
    Golden& Raw(size_t offset, const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            m_vecBytes.at(offset + i) = static_cast<const unsigned char*>(data)[i];
        return *this;
    }
    operator std::vector<unsigned char>() const { return m_vecBytes; }  // NOLINT: tables read better

private:
    // A value beyond the payload throws: the table entry is wrong.
    Golden& Put(size_t offset, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            m_vecBytes.at(offset + static_cast<size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    std::vector<unsigned char> m_vecBytes;
};

}  // namespace test_support
