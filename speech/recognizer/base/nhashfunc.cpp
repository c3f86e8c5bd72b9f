#include "base/nhashfunc.h"

#include "base/nstring.h"

namespace {

// Steps 2 and 3 of the prime test: for numbers above 3.
bool IsPrimeAboveThree(unsigned int n) {
    if (n % 2 == 0)
        return false;
    if (n < 9)
        return true;
    if (n % 3 == 0)
        return false;
    for (unsigned long long d = 5; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

}  // namespace

unsigned int gHashValue(NString const& s) {
    return gHashValue(s.pointer(), s.length());
}

unsigned int gHashValue(char const* pcBytes, unsigned int nLength) {
    unsigned int h = 0;
    for (unsigned int i = 0; i < nLength; ++i) {
        // The recogniser's bytes are signed: 0x80 to 0xFF add -128 to -1.
        const signed char cByte = static_cast<signed char>(pcBytes[i]);
        h = h * 65599u + static_cast<unsigned int>(static_cast<int>(cByte));
    }
    return h;
}

unsigned int gHashValue(unsigned int const& value) {
    return value;
}

bool gIsPrime(unsigned int const& n) {
    if (n == 0)
        return false;
    if (n <= 3)
        return true;
    return IsPrimeAboveThree(n);
}

unsigned int gNextPrime(unsigned int const& n) {
    if (n <= 3)
        return n == 0 ? 1 : n;
    for (unsigned long long m = n % 2 == 0 ? n + 1ULL : n; m <= 0xFFFFFFFFULL; m += 2)
        if (IsPrimeAboveThree(static_cast<unsigned int>(m)))
            return static_cast<unsigned int>(m);
    // No prime lies between 4294967291 and 2^32: the largest 32-bit prime is the answer.
    return 4294967291u;
}
