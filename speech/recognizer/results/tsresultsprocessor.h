#pragma once
// TSResultsProcessor: the results list with the operations that turn an N-best text into the
// final one: parse with a separator, prune by confidence and format as text again.
#include "base/nstring.h"
#include "results/nresultslist.h"

class TSResultsProcessor : public NResultsList {
public:
    using NResultsList::init;
    // Takes the separator, then the list's init (verification off, parse).
    void init(NString const& text, NString const& separator);
    // One line per item: key and/or words, " [score]" with the given decimals when the item has
    // one; with removeDuplicates a text seen before is left out. Lines end in "\n"; an empty list
    // gives "\n".
    NString results(bool keys, bool words, bool removeDuplicates, int decimals) const;
    // Only the first item stays when its score is above the level.
    void pruneByTopOnlyConfidence(float level);
    // The list ends before the first item whose score is below the level.
    void pruneByMinConfidence(float level);
    // The whole list goes when the first two scores are closer than the level allows.
    void pruneByRelativeConfidence(float level);
};
