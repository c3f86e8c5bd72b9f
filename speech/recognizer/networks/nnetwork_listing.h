#pragma once
// The arc block of the networks' debug listings: the slot count, then one line per live arc.
#include <ostream>

template <class Network>
void ListArcs(std::ostream& os, Network const& network) {
    os << "arcs (" << network.numArcs() << "):\n";
    for (unsigned int a = 0; a < network.numArcs(); ++a)
        if (network.arc(a).ok)
            os << a << ": From " << network.arc(a).from << " to " << network.arc(a).to << " : "
               << network.arc(a).content << '\n';
}
