#pragma once
// Audio input of the vrtool commands: raw files of 16-bit little-endian mono samples, fed to
// the acoustic analysis in chunks.
#include <cstddef>
#include <functional>
#include <vector>

#include "frontend/tsacanal.h"

std::vector<short> VrtoolSamples(char const* fileName);

// Feeds every sample, `chunk` at a time (0: all at once), then ends the input; `collect` runs
// after each chunk and after the end.
void VrtoolAnalyse(TSAcAnal& analysis, std::vector<short> const& samples, size_t chunk,
                   std::function<void()> const& collect);
