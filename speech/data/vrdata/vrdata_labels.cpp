#include "vrdata_labels.h"

#include <algorithm>
#include <cmath>

#include "vrdata_vocabulary.h"

namespace OSAC {

namespace {

double FramePower(const std::vector<double>& x, long start) {
    double sum = 0;
    for (long n = start; n < start + kShortestSegment; ++n)
        sum += x[static_cast<size_t>(n)] * x[static_cast<size_t>(n)];
    return sum / kShortestSegment;
}

// Whether one of the `count` frames from `start` on, before `end`, is louder than `limit`.
bool LouderWithin(const std::vector<double>& clean, long start, long end, int count, double limit) {
    for (long at = start; count > 0 && at + kShortestSegment <= end; at += kShortestSegment, --count)
        if (FramePower(clean, at) > limit)
            return true;
    return false;
}

// Moves the edges of every pause inwards, frame by frame, past speech louder than the limit; a
// fading sound's dips of up to kFadeDipFrames quiet frames go with it.
void TrimPauses(const std::vector<double>& clean, std::vector<LabelSegment>* segments) {
    double loudest = 0;
    for (long start = 0; start + kShortestSegment <= static_cast<long>(clean.size());
         start += kShortestSegment)
        loudest = std::max(loudest, FramePower(clean, start));
    const double limit = loudest * std::pow(10.0, -kSilenceBelowLoudestDb / 10);
    for (size_t i = 0; i < segments->size(); ++i) {
        LabelSegment& pause = (*segments)[i];
        if (pause.phone != "sil")
            continue;
        while (i + 1 < segments->size() && pause.end - pause.start >= 2 * kShortestSegment &&
               FramePower(clean, pause.end - kShortestSegment) > limit)
            pause.end -= kShortestSegment;
        while (i > 0 && pause.end - pause.start >= 2 * kShortestSegment &&
               LouderWithin(clean, pause.start, pause.end - kShortestSegment, kFadeDipFrames + 1, limit))
            pause.start += kShortestSegment;
        if (i + 1 < segments->size())
            (*segments)[i + 1].start = pause.end;
        if (i > 0)
            (*segments)[i - 1].end = pause.start;
    }
}

}  // namespace

std::vector<LabelSegment> PlaceLabels(const std::string& letters, const std::vector<SpokenPhoneme>& spoken,
                                      const PhonemeLetters& table, long recorded, long lead,
                                      const std::vector<double>& clean) {
    const long total = static_cast<long>(clean.size());
    std::vector<long> start = AlignLetters(letters, spoken, table, recorded, kRecognizerVowels);
    const long n = static_cast<long>(start.size());
    for (long& s : start)
        s += lead;
    if (n == 0)
        return {};
    // Phones the events give no time of their own get the shortest length, taken from their
    // neighbours: forwards, then back from the end.
    const long shortest = std::min(kShortestSegment, total / n);
    start[0] = 0;
    for (long i = 1; i < n; ++i)
        start[i] = std::max(start[i], start[i - 1] + shortest);
    for (long i = n - 1, limit = total; i > 0; --i) {
        start[i] = std::min(start[i], limit - shortest);
        limit = start[i];
    }
    std::vector<LabelSegment> segments;
    for (long i = 0; i < n; ++i) {
        const long end = i + 1 < n ? start[i + 1] : total;
        const std::string phone = letters[i] == '#' ? "sil" : std::string(1, letters[i]);
        if (!segments.empty() && phone == "sil" && segments.back().phone == "sil")
            segments.back().end = end;
        else
            segments.push_back({start[i], end, phone});
    }
    TrimPauses(clean, &segments);
    return segments;
}

}  // namespace OSAC
