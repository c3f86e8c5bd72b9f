#pragma once
// The engine configuration as the vrtool commands load it: $(NROOT) is the given root, else the
// folder that holds the configuration's cfg/ folder.
#include <memory>
#include <string>

#include "base/nconfig.h"
#include "networks/ngrammarsection.h"
#include "networks/tsrecognitionnetwork.h"

void VrtoolLoadEngine(NConfig& engine, std::string const& config, std::string const& root);

// The section's recognition network, built from `grammar` when given, else from its own grammar.
std::unique_ptr<TSRecognitionNetwork> VrtoolGrammarNetwork(NGrammarSection const& section,
                                                           std::string const* grammar);
