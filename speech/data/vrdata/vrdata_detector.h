#pragma once
// The speech detector's part of the data set: its options (OUT/cfg/sd.cfg) and the sections of
// the engine configuration that set it up with the front end it listens through.
#include <string>

namespace OSAC {

// OUT/cfg/sd.cfg.
std::string DetectorOptions();

// The sections "acanal" and "detector" of OUT/cfg/engine.cfg; paths start at "$(NROOT)", the
// folder that holds cfg/.
std::string DetectorSections();

}  // namespace OSAC
