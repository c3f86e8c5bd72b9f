#pragma once
// Writes letter-to-sound models in the ".lts" layout that the loader reads: for the data
// generator that fits the trees and for tests that need small models.
#include <string>
#include <vector>

namespace OSAC {

struct LtsQuestion {
    std::string feature;  // "name" asks about the letter itself, each "p." one letter left, "n." right
    std::string value;    // a letter or the padding "#"
    int yes;              // node numbers: 0 to L-1 the leaves, L up the questions
    int no;
};

struct LtsTreeLayout {
    std::string letter;
    std::vector<std::string> leaves;  // phone texts, "_" joining two phones
    std::vector<LtsQuestion> questions;
};

// One tree's serialised text and node tables (2-byte node values in the given byte order).
std::string SerialiseLtsTree(const LtsTreeLayout& tree, bool bigEndian);
// A whole model file: the tree count, then each tree's length and bytes.
std::string LtsFileBytes(const std::vector<LtsTreeLayout>& trees, bool bigEndian);

}  // namespace OSAC
