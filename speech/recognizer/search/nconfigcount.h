#pragma once
// The engine's counts and sizes read from its configuration: a negative value would wrap to a size
// nothing can allocate, so it is refused with the option's name.
#include "base/nconfig.h"
#include "base/nerror.h"

inline unsigned int ConfigCount(NConfigSection const& section, char const* key) {
    const int value = section.iOpt(NString(key));
    if (value < 0)
        Error::chuck("TalRec: option %s.%s must not be negative (%d)", section.name().pointer(), key, value);
    return static_cast<unsigned int>(value);
}
