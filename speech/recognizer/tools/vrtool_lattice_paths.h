#pragma once
// The paths of a small symbol network (a grammar-list lattice set into a network), for the
// commands that print what a lattice spells.
#include <functional>
#include <string>
#include <vector>

class NSymbolNetwork;

// The name of a node's symbol; an empty name leaves the node out of the path (null nodes).
typedef std::function<std::string(unsigned short symbol)> VrtoolSymbolName;

// Every path from node 0 to an end node, depth first in arc order, as its names joined by blanks.
std::vector<std::string> VrtoolLatticePaths(NSymbolNetwork const& network, VrtoolSymbolName const& name);
