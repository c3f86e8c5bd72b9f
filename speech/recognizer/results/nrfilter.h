#pragma once
// NRFilter: a rewrite of the formatted N-best text ("text [score]" lines) that the results
// processor applies before the confidences are computed.
#include "base/nconfig.h"
#include "base/nstring.h"

class NRFilter {
public:
    virtual ~NRFilter() {}
    virtual void initialize() {}
    virtual void initialize(NConfigSection const&) {}
    // The rewritten text; the input stays as it is.
    virtual NString process(NString const& text) = 0;
};
