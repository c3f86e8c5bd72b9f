/*
 * Packs phone indices into bytes and compares pronunciations by the indices they decode to.
 */
#include "networks/npron.h"

void NPron::setPhones(unsigned int const* pPhones, unsigned int const& n) {
    m_data.resize(m_bWide ? 2 * n : n);
    for (unsigned int i = 0; i < n; ++i) {
        if (m_bWide) {
            // Index 300 is stored as 44, then 1.
            m_data[2 * i] = static_cast<unsigned char>(pPhones[i] & 0xFFu);
            m_data[2 * i + 1] = static_cast<unsigned char>((pPhones[i] >> 8) & 0xFFu);
        } else {
            m_data[i] = static_cast<unsigned char>(pPhones[i]);
        }
    }
}

bool NPron::operator==(NPron const& other) const {
    // Counts phones, not bytes, so a narrow and a wide pronunciation can be equal.
    if (numPhones() != other.numPhones())
        return false;
    for (unsigned int i = 0; i < numPhones(); ++i)
        if (phone(i) != other.phone(i))
            return false;
    return true;
}
