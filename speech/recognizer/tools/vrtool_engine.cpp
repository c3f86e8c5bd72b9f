/*
 * Loads an engine configuration against its root folder and builds the recognition network of a
 * grammar section.
 */
#include "tools/vrtool_engine.h"

#include "networks/tsrecognitionnetwork_text.h"

void VrtoolLoadEngine(NConfig& engine, std::string const& config, std::string const& root) {
    // Without a root, "data/cfg/a.cfg" gives "data/cfg/.." and a bare "a.cfg" gives "./..".
    std::string folder = config.find('/') == std::string::npos ? "." : config.substr(0, config.rfind('/'));
    engine.load(config.c_str(), (root.empty() ? folder + "/.." : root).c_str());
}

std::unique_ptr<TSRecognitionNetwork> VrtoolGrammarNetwork(NGrammarSection const& section,
                                                           std::string const* grammar) {
    std::unique_ptr<TSRecognitionNetwork> network = section.builder();
    // Only a null pointer selects the section's own grammar; an empty text is still used as given.
    BuildFromGrammarText(*network, grammar != nullptr ? NString(grammar->c_str()) : section.grammar());
    return network;
}
