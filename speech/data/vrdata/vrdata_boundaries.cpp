/*
 * Lays decoded words over an utterance's phone labels and measures how close the word edges come
 * to the labelled ones. PairWordBoundaries works on what the two readers fill and either pairs the
 * whole utterance or refuses it. Its pairs go to SBoundaryTally::add, while addUnspelled takes a
 * refused utterance's word count, so that it still weighs in the shares. The tally only
 * accumulates; its percentages cover everything added so far.
 */
#include "vrdata_boundaries.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "vrdata_am.h"

namespace OSAC {

bool ReadPronunciations(const std::string& path, WordPronunciations* prons, std::string* error) {
    std::string text;
    if (!ReadText(path, &text, error))
        return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        // Lines without a tab or with an empty word are passed over silently, unlike in
        // ReadLabels. A repeated word gains one more pronunciation, in file order.
        if (tab == std::string::npos || tab == 0)
            continue;
        std::vector<std::string> phones;
        std::istringstream in(line.substr(tab + 1));
        for (std::string phone; in >> phone;)
            phones.push_back(phone);
        (*prons)[line.substr(0, tab)].push_back(phones);
    }
    return true;
}

bool ReadLabels(const std::string& path, std::vector<LabelSegment>* labels, std::string* error) {
    std::string text;
    if (!ReadText(path, &text, error))
        return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        LabelSegment s{0, 0, ""};
        if (line.empty())
            continue;
        // A segment of no length (end equal to start) is accepted. On a bad line the segments read
        // before it stay in `labels`.
        if (!(std::istringstream(line) >> s.start >> s.end >> s.phone) || s.end < s.start) {
            *error = path + ": not a label line: " + line;
            return false;
        }
        labels->push_back(s);
    }
    return true;
}

// The boundary is measured against frame centres: sample 200 is the centre of frame 0 and gives
// 0.0, sample 1800 gives 10.0 and sample 0 gives -1.25.
double BoundaryFrame(long sample) {
    return static_cast<double>(sample - 200) / 160.0;
}

bool PairWordBoundaries(const std::vector<LabelSegment>& labels, const std::vector<SDecodedSegment>& words,
                        const WordPronunciations& prons, std::vector<SWordBoundary>* boundaries) {
    std::vector<size_t> phones;  // label indices of the phones
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i].phone != "sil")
            phones.push_back(i);
    // Looks in `labels` rather than `phones`, so that a pause beside the word is seen as "sil".
    auto across = [&](size_t label, int step) -> std::string {
        const long next = static_cast<long>(label) + step;
        return next < 0 || next >= static_cast<long>(labels.size()) ? ""
                                                                    : labels[static_cast<size_t>(next)].phone;
    };
    std::vector<SWordBoundary> paired;
    size_t at = 0;
    for (const SDecodedSegment& w : words) {
        const auto found = prons.find(w.word);
        size_t length = 0;
        // The first listed pronunciation that fits at `at` is taken and not revisited, so
        // dictionary order decides when one is the beginning of another.
        for (size_t p = 0; found != prons.end() && length == 0 && p < found->second.size(); ++p) {
            const std::vector<std::string>& pron = found->second[p];
            bool same = !pron.empty() && at + pron.size() <= phones.size();
            for (size_t k = 0; same && k < pron.size(); ++k)
                same = labels[phones[at + k]].phone == pron[k];
            length = same ? pron.size() : 0;
        }
        if (length == 0)
            return false;
        const LabelSegment& first = labels[phones[at]];
        const LabelSegment& last = labels[phones[at + length - 1]];
        paired.push_back(
            {true, w.start, BoundaryFrame(first.start), w.word, first.phone, across(phones[at], -1)});
        paired.push_back(
            {false, w.end, BoundaryFrame(last.end), w.word, last.phone, across(phones[at + length - 1], 1)});
        at += length;
    }
    // Phones left over also refuse the utterance; `boundaries` is written only on success.
    if (at != phones.size() || words.empty())
        return false;
    *boundaries = paired;
    return true;
}

bool SBoundaryTally::Near(const SWordBoundary& b) {
    return std::fabs(static_cast<double>(b.decoded) - b.reference) <= 2.0;
}

void SBoundaryTally::add(const std::vector<SWordBoundary>& paired) {
    for (const SWordBoundary& b : paired) {
        ++boundaries;
        near += Near(b) ? 1 : 0;
        starts += b.start ? 1 : 0;
        startsNear += b.start && Near(b) ? 1 : 0;
    }
}

// No words count as one: two boundaries and one start. Leaving `near` alone is what makes them
// misses.
void SBoundaryTally::addUnspelled(size_t words) {
    const unsigned int count = static_cast<unsigned int>(std::max<size_t>(words, 1));
    ++unspelled;
    boundaries += 2 * count;
    starts += count;
}

double SBoundaryTally::share() const {
    return boundaries == 0 ? 0.0 : 100.0 * near / boundaries;
}

double SBoundaryTally::startShare() const {
    return starts == 0 ? 0.0 : 100.0 * startsNear / starts;
}

// Ends are what remains after the starts: 10 boundaries with 5 starts, 7 near with 4 of them
// starts, give 3 of 5, or 60.
double SBoundaryTally::endShare() const {
    return boundaries == starts ? 0.0 : 100.0 * (near - startsNear) / (boundaries - starts);
}

}  // namespace OSAC
