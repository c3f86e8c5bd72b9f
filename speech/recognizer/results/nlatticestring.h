#pragma once
// The compact lattice string: the byte form in which the recogniser hands its word lattices to
// its callers. It keeps the whole lattice: the header table in its own order and bucket count,
// the fixed-point conversion, the LM scale, the word penalty and every node and arc slot, dead
// ones included, so that indices are the same after writing and reading back. Numbers are
// 4-byte little-endian words, floats their IEEE bit patterns, texts a length and their bytes.
// Failures are thrown as NString through Error::chuck.
#include <cstdint>

#include "base/nstring.h"
#include "networks/nhtknetwork.h"

constexpr uint32_t kLatticeStringMagic = 0x8273AA51u;

// The compact string of a lattice whose fixed-point conversion is set.
NString LatticeToString(NHTKNetwork const& lattice);
// Replaces `lattice` by the content of a compact string and takes its conversion; the lattice
// must have a conversion set beforehand. After a refusal it holds what was read up to it.
void LatticeFromString(NHTKNetwork& lattice, NString const& bytes);
