#pragma once
// Audio and feature input of the vrtool commands: raw files of 16-bit little-endian mono samples,
// fed to the acoustic analysis in chunks, and HTK feature files, both as the recogniser's voice
// service hands them on.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nframe.h"
#include "frontend/tsacanal.h"

std::vector<short> VrtoolSamples(char const* fileName);

// Feeds every sample, `chunk` at a time (0: all at once), then ends the input; `collect` runs
// after each chunk and after the end.
void VrtoolAnalyse(TSAcAnal& analysis, std::vector<short> const& samples, size_t chunk,
                   std::function<void()> const& collect);

bool VrtoolEndsWith(std::string const& text, char const* suffix);

// The section the main section names under `key`, else the section of that name (or `given`).
NConfigSection const& VrtoolNamedSection(NConfig const& config, char const* key, NString const& given);

// The analysis the engine's "acanal" section sets up.
void VrtoolInitAnalysis(TSAcAnal& analysis, NConfig const& engine);

// Refuses a name that is neither ".raw" nor ".htk" and a file that cannot be opened, before any
// file is read, so that a bad name prints nothing.
void VrtoolCheckInputs(std::vector<std::string> const& files);

// The frames of a file in order: a ".htk" file's frames (none for an empty file), or a ".raw"
// file through the analysis in pieces of 10 ms at 16 kHz.
void VrtoolFrames(TSAcAnal& analysis, std::string const& name,
                  std::function<void(NFrame const&)> const& feed);
