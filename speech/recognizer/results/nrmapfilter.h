#pragma once
// NRMapFilter: replaces fixed strings by others, pairs from a tab-separated map file.
#include "base/nconfig.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "results/nrfilter.h"

class NRMapFilter : public NRFilter {
public:
    ~NRMapFilter() override;
    using NRFilter::initialize;
    // Loads the map file named by "map_file".
    void initialize(NConfigSection const& section) override;
    NString process(NString const& text) override;

private:
    // Appends the pairs of a map file: lines of one field (deleted) or two tab-separated fields.
    void loadMap(NString const& fileName);

    NLinkedList<NString> m_find;
    NLinkedList<NString> m_replace;
};
