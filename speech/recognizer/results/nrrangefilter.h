#pragma once
// NRRangeFilter: a number outside the range that "<min=..>" and "<max=..>" markers give lowers its
// hypothesis's score; the markers go, and the lines are sorted again by the new scores.
#include "base/nconfig.h"
#include "base/nstring.h"
#include "results/nrfilter.h"

class NRRangeFilter : public NRFilter {
public:
    NRRangeFilter();
    using NRFilter::initialize;
    // Reads "oor_dist_scale", then "oor_penalty".
    void initialize(NConfigSection const& section) override;
    NString process(NString const& text) override;

private:
    float m_fOorDistScale;
    float m_fOorPenalty;
};
