/*
 * Prints a string map by copying its keys and looking each one up again through the const
 * operator[], which inserts nothing.
 */
#include "base/nmap.h"

#include <ostream>

std::ostream& operator<<(std::ostream& os, NMap<NString, NString> const& m) {
    os << "start NMap:" << std::endl;
    const NLinkedList<NString> keyList = m.keys();
    for (auto* p = keyList.firstElement(); p != nullptr; p = p->m_pNext)
        os << p->m_tValue << " : " << m[p->m_tValue] << std::endl;
    os << "end NMap:" << std::endl;
    return os;
}
