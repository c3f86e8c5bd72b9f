/*
 * Parses an N-best text into the inherited item list, shortens that list by confidence and formats
 * it as text again. The prunings read scores by position, so they expect the best item first and
 * confidences already computed.
 */
#include "results/tsresultsprocessor.h"

#include <set>
#include <string>

#include "base/nerror.h"
#include "base/nstring_std.h"

void TSResultsProcessor::init(NString const& text, NString const& separator) {
    setKeySeparator(separator);
    NResultsList::init(text);
}

NString TSResultsProcessor::results(bool keys, bool words, bool removeDuplicates, int decimals) const {
    if (decimals < 0)
        Error::chuck("TSResultsProcessor::results() - negative number of decimals %d", decimals);
    const NString separator = NString(" ") + keySeparator() + NString(" ");
    // Lines are compared before the score is added, so equal texts with different scores count as
    // duplicates and the first one stays.
    std::set<std::string> seen;
    NString output;
    for (unsigned int i = 0; i < size(); ++i) {
        NResultsListItem const& item = (*this)[i];
        NString line;
        if (keys && words)
            line = item.key() + separator + item.words();
        else if (keys)
            line = item.key();
        else if (words)
            line = item.words();
        if (removeDuplicates && !seen.insert(ToStdString(line)).second)
            continue;
        if (item.hasScore()) {
            NString scoreText;
            scoreText.printf(" [%.*f]", decimals, static_cast<double>(item.score()));
            line += scoreText;
        }
        output += line;
        output += NString("\n");
    }
    if (size() == 0)
        output = NString("\n");
    return output;
}

void TSResultsProcessor::pruneByTopOnlyConfidence(float level) {
    if (size() > 0 && (*this)[0].score() > level)
        resize(1);
}

void TSResultsProcessor::pruneByMinConfidence(float level) {
    for (unsigned int i = 0; i < size(); ++i) {
        if ((*this)[i].score() < level) {
            // Everything from the first low score on is cut, without looking at later items.
            resize(i);
            return;
        }
    }
}

void TSResultsProcessor::pruneByRelativeConfidence(float level) {
    if (size() < 2)
        return;
    const float fFirst = (*this)[0].score();
    const float fSecond = (*this)[1].score();
    // For 88 and 12 the value is about -0.86: a level of -0.5 empties the list, a level of -1
    // keeps it.
    if (-(fFirst - fSecond) / fFirst < level)
        resize(0);
}
