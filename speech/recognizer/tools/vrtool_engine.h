#pragma once
// The engine configuration as the vrtool commands load it: $(NROOT) is the given root, else the
// folder that holds the configuration's cfg/ folder.
#include <string>

#include "base/nconfig.h"

void VrtoolLoadEngine(NConfig& engine, std::string const& config, std::string const& root);
