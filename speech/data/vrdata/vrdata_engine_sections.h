#pragma once
// The engine's own part of OUT/cfg/engine.cfg, the section "main" that names the sections of each
// component, and OUT/cfg/cnf.txt, the channel-normalisation file that the engine reads at start-up
// when it keeps the speaker's channel across restarts.
#include <string>

namespace OSAC {

extern const char kChannelFile[];  // "cfg/cnf.txt"

// The section "main", ending in a blank line.
std::string MainSection();

// OUT/cfg/cnf.txt: the channel text of the configured prior, as the first-pass decoder of
// OUT/cfg/engine.cfg gives it after a reset; false with `error` when the decoder refuses the folder.
bool WriteChannelFile(const std::string& out, std::string* error);

}  // namespace OSAC
