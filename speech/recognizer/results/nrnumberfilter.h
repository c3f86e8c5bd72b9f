#pragma once
// NRNumberFilter: a "<process_func=merge_and_addv1>a + b</process>" span becomes the sum of its
// positive numbers (or nothing), so spoken parts of a number come out as one.
#include "base/nstring.h"
#include "results/nrfilter.h"

class NRNumberFilter : public NRFilter {
public:
    NString process(NString const& text) override;
};
