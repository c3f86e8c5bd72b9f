#pragma once
// NCheckSum folds strings into a short circular byte array with exclusive-or; the recogniser uses
// a 4-byte one to tell whether a stored grammar matches the current one.
#include <iosfwd>

#include "base/narray.h"

class NCheckSum {
public:
    explicit NCheckSum(unsigned int const& n);
    virtual ~NCheckSum() {}

    void reset();
    // The output starts at the current position from now on.
    void markCheckSumPosition();
    // True when every byte is 0.
    bool checkValid();
    // Folds the string's bytes in; a checksum of no bytes ignores them.
    void insert(NString const& s);
    // The bytes from the mark onwards, wrapping round.
    NArray<unsigned char> checkSum();
    NString asString();

    unsigned int position() const { return m_nPosition; }
    friend std::ostream& operator<<(std::ostream& os, NCheckSum const& c);

private:
    NArray<unsigned char> m_abBytes;
    unsigned int m_nPosition;
    unsigned int m_nMark;
};
