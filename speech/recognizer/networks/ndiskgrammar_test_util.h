#pragma once
// For the disk-form tests: a valid lattice of three symbols under any name.
#include <string>

#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_test_util.h"

inline NSearchLattice ExampleLattice(std::string const& name, float scale = -0.02f) {
    return NSearchLattice(
        LatticeString(name, 1, FromHex("05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00"), scale));
}
