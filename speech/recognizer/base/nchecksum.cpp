/*
 * Combines strings by exclusive-or into a fixed ring of bytes. The position runs on from one
 * insert to the next, so "ab" then "cd" gives the same bytes as "abcd"; the mark only shifts where
 * the output starts.
 */
#include "base/nchecksum.h"

#include <ostream>

NCheckSum::NCheckSum(unsigned int const& n) : m_abBytes(n), m_nPosition(0), m_nMark(0) {}

void NCheckSum::reset() {
    for (unsigned int i = 0; i < m_abBytes.size(); ++i)
        m_abBytes[i] = 0;
    m_nPosition = 0;
    m_nMark = 0;
}

void NCheckSum::markCheckSumPosition() {
    m_nMark = m_nPosition;
}

bool NCheckSum::checkValid() {
    for (unsigned int i = 0; i < m_abBytes.size(); ++i)
        if (m_abBytes[i] != 0)
            return false;
    return true;
}

void NCheckSum::insert(NString const& s) {
    const unsigned int n = m_abBytes.size();
    if (n == 0)
        return;
    for (unsigned int i = 0; i < s.length(); ++i) {
        // Equal bytes landing on one slot cancel out, so inserting "abcd" twice into 4 bytes gives
        // zeros again.
        m_abBytes[m_nPosition] ^= static_cast<unsigned char>(s.pointer()[i]);
        if (++m_nPosition == n)
            m_nPosition = 0;
    }
}

NArray<unsigned char> NCheckSum::checkSum() {
    const unsigned int n = m_abBytes.size();
    NArray<unsigned char> result(n);
    // With the mark at 2 of 4 bytes the order is 2, 3, 0, 1.
    for (unsigned int i = 0; i < n; ++i)
        result[i] = m_abBytes[(m_nMark + i) % n];
    return result;
}

NString NCheckSum::asString() {
    const NArray<unsigned char> bytes = checkSum();
    if (bytes.size() == 0)
        return NString();
    return NString(reinterpret_cast<char const*>(&bytes[0]), bytes.size());
}

std::ostream& operator<<(std::ostream& os, NCheckSum const& c) {
    os << "NCheckSum: [";
    // Prints in array order, ignoring the mark; the cast makes bytes appear as numbers instead of
    // characters.
    for (unsigned int i = 0; i < c.m_abBytes.size(); ++i)
        os << (i == 0 ? "" : ",") << static_cast<unsigned int>(c.m_abBytes[i]);
    return os << "]\n";
}
