/*
 * Keeps text in a buffer with spare room behind it. Assigns and appends write in place while the
 * resulting length stays below the capacity; otherwise both go through grow, which swaps in a
 * larger buffer. The capacity must follow such a swap, as it alone decides whether a write fits.
 */
#include "base/nautostr.h"

#include <cstring>

#include "base/nerror.h"
#include "base/nstring_pool.h"

NAutoString::NAutoString() : m_nCapacity(0), m_nGrowthStep(0) {}

NAutoString::NAutoString(unsigned int const& capacity, unsigned int const& step)
    : m_nCapacity(capacity), m_nGrowthStep(step) {
    m_pcData = _nstring_alloc(capacity + 1);
    m_pcData[0] = '\0';
}

NAutoString::NAutoString(NString const& other)
    : NString(other), m_nCapacity(other.length()), m_nGrowthStep(other.length()) {}

NAutoString::NAutoString(NAutoString const& other)
    : NString(other), m_nCapacity(other.length()), m_nGrowthStep(other.m_nGrowthStep) {}

// Takes over the text only; the target keeps its own growth step.
NAutoString& NAutoString::operator=(NAutoString const& other) {
    NString::operator=(other);
    return *this;
}

char* NAutoString::newAllocation(unsigned int const& n) {
    NString::newAllocation(n);
    m_nCapacity = n;
    return m_pcData;
}

void NAutoString::grow(unsigned int nCapacity, void const* bytes, unsigned int n) {
    char* pcNew = _nstring_alloc(nCapacity + 1);
    std::memcpy(pcNew, m_pcData, m_nLength);
    std::memcpy(pcNew + m_nLength, bytes, n);
    pcNew[m_nLength + n] = '\0';
    // Freed only after both copies, because bytes may point into the old buffer, as when a string
    // is appended to itself.
    _nstring_free(m_pcData);
    m_pcData = pcNew;
    m_nCapacity = nCapacity;
    m_nLength += n;
}

void NAutoString::assignTo(void const* bytes, unsigned int const& n) {
    if (bytes == nullptr)
        Error::chuck("NAutoString::assignTo() - Null pointer passed to assign");
    if (n >= m_nCapacity) {
        // The old content is dropped, so the new buffer takes only the n new bytes.
        const unsigned int nKeptLength = m_nLength;
        m_nLength = 0;
        try {
            grow(n + m_nGrowthStep, bytes, n);
        } catch (...) {
            // When the allocation throws, the old buffer is still in place, so its length must
            // come back with it.
            m_nLength = nKeptLength;
            throw;
        }
        return;
    }
    // The source may overlap the buffer, which memcpy does not allow.
    std::memmove(m_pcData, bytes, n);
    m_pcData[n] = '\0';
    m_nLength = n;
}

void NAutoString::appendTo(void const* bytes, unsigned int const& n) {
    if (bytes == nullptr)
        Error::chuck("NAutoString::appendTo() - Null pointer passed to assign");
    const unsigned int nNewLength = m_nLength + n;
    // With capacity 10 and step 5, reaching length 10 already grows the buffer to 15.
    if (nNewLength >= m_nCapacity) {
        grow(nNewLength + m_nGrowthStep, bytes, n);
        return;
    }
    std::memmove(m_pcData + m_nLength, bytes, n);
    m_nLength = nNewLength;
    m_pcData[m_nLength] = '\0';
}
