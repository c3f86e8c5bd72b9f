// Configuration and parameter files as they may be found: parsed with and without the root tag
// the programs ask for, and the tree that results walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xml/xml_node.h"

namespace {

void Walk(XMLNode node, int depth) {
    if (node.isEmpty() || depth > 64)
        return;
    for (int i = 0; i < node.nAttribute(); ++i)
        (void)node.getAttribute(i);
    for (int i = 0; i < node.nChildNode(); ++i)
        Walk(node.getChildNode(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* tag : {static_cast<const char*>(nullptr), "QVRP"}) {
        XMLResults results;
        XMLNode root = XMLNode::parseString(text.c_str(), tag, &results);
        Walk(root, 0);
    }
    return 0;
}
