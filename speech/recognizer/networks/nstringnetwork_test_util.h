#pragma once
// For the tests: a string network stated in one line of text.
#include <sstream>
#include <string>

#include "networks/nstringnetwork.h"

// Contents separated by commas, arcs as "from-to" separated by blanks, every arc scoring 0;
// unit scale.
inline NStringNetwork StringNet(std::string const& contents, std::string const& arcs) {
    NStringNetwork network;
    network.setScale(1.0f);
    std::istringstream nodes(contents);
    std::string content;
    while (std::getline(nodes, content, ','))
        network.addNode(NString(content.c_str()));
    std::istringstream in(arcs);
    std::string item;
    while (in >> item)
        network.addArc(std::stoul(item.substr(0, item.find('-'))),
                       std::stoul(item.substr(item.find('-') + 1)), 0);
    return network;
}
