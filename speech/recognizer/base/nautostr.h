#pragma once
// NAutoString: a growable NString with spare room and a growth step, for text built by many
// appends. When the needed length reaches the capacity the buffer grows to that length plus the
// step; otherwise bytes are written in place.
#include "base/nstring.h"

class NAutoString : public NString {
public:
    NAutoString();
    NAutoString(unsigned int const& capacity, unsigned int const& step);
    NAutoString(NString const& other);
    NAutoString(NAutoString const& other);

    // The assignment and append operators of NString reach the buffer through assignTo and
    // appendTo below.
    using NString::operator=;
    NAutoString& operator=(NAutoString const& other);
    // Keeps the capacity equal to the new buffer, so later appends never write past it.
    char* newAllocation(unsigned int const& n) override;
    void assignTo(void const* bytes, unsigned int const& n) override;
    void appendTo(void const* bytes, unsigned int const& n) override;

    unsigned int capacity() const { return m_nCapacity; }
    unsigned int growthStep() const { return m_nGrowthStep; }

private:
    // Moves the content into a new buffer of `capacity` + 1 bytes, adding n bytes behind it.
    void grow(unsigned int nCapacity, void const* bytes, unsigned int n);

    unsigned int m_nCapacity;
    unsigned int m_nGrowthStep;
};
