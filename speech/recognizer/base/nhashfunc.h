#pragma once
// The hash function and the bucket-count rule of the recogniser's hash maps: together they fix
// the layout of every string-keyed map, so both must give the same numbers on every machine.

class NString;

// h = h * 65599 + byte over all bytes, each byte read as a signed char, modulo 2^32.
unsigned int gHashValue(NString const& s);
unsigned int gHashValue(char const* pcBytes, unsigned int nLength);
unsigned int gHashValue(unsigned int const& value);
// 1, 2 and 3 count as prime, 0 does not.
bool gIsPrime(unsigned int const& n);
// The smallest prime not below n (1 for 0 and 1).
unsigned int gNextPrime(unsigned int const& n);
