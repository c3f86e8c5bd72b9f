/*
 * Prints a state node to a stream or appends it to an NString; both go through Text(), so their
 * output is identical.
 */
#include "networks/nstatenetnode.h"

#include <ostream>

namespace {

NString Text(NStateNetNode const& node) {
    NString text;
    text.printf("{ gmm: %u, resultId: %u }", node.gmm, node.resultId);
    return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, NStateNetNode const& node) {
    return os << Text(node);
}

NString& operator<<(NString& s, NStateNetNode const& node) {
    return s += Text(node);
}
