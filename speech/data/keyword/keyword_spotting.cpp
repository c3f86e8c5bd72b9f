/*
 * Turns one utterance's feature frames into keyword detections, judges them against the
 * utterance's label and timing, and puts the running totals into words. SpotFrames drives the
 * recognizer handle and returns frame and index pairs. ScoreUtterance sorts these into the
 * counters of an SSpotScore that the caller keeps across utterances, and DescribeScore reads that
 * same score once the utterances are in. Times are compared in seconds at 16000 samples each.
 */
#include "keyword_spotting.h"

#include <algorithm>
#include <cstdio>

namespace OSAC {

// The handle is started and stopped within the call, so utterances share no started session. A
// failed put or advance ends the loop early; the handle is still stopped, and the detections
// gathered so far are returned.
std::vector<SDetection> SpotFrames(QVK_HANDLE handle, const SFeatures& features) {
    std::vector<SDetection> detections;
    QVK_Initialize(handle);
    QVK_Start(handle);
    for (int32_t t = 0; t < features.frames; ++t) {
        _QVK_Buffer buffer{const_cast<float*>(features.Frame(t)), KWT_VALUES * 2, KWT_VALUES * 4};
        int32_t status = 0;
        if (QVK_PutAudio(handle, &buffer, 0) != QVK_OK || QVK_Advance(handle, &status) != QVK_OK)
            break;
        // Only this status counts as a detection; after any other the next frame is fed. The
        // result is read before the reset that prepares the handle for a further keyword.
        if (status != QVK_STATUS_START_OF_VOICING)
            continue;
        _QVK_Result result{};
        QVK_GetResult(handle, &result);
        detections.push_back({t, result.index, result.length});
        QVK_Reset(handle);
    }
    QVK_Stop(handle);
    return detections;
}

namespace {

// A keyword counts as found when it ends within this of the phrase's end and is reported at most
// this after it.
constexpr double kWithinSeconds = 0.3;

// Grows the vector on demand: index 5 on a vector of two entries makes it six long, the new ones
// zero. A negative index is ignored.
void Count(std::vector<int32_t>* counts, int32_t index) {
    if (index < 0)
        return;
    if (counts->size() <= static_cast<size_t>(index))
        counts->resize(static_cast<size_t>(index) + 1, 0);
    ++(*counts)[static_cast<size_t>(index)];
}

}  // namespace

void ScoreUtterance(const SFeatures& features, const std::vector<SDetection>& detections, SSpotScore* score) {
    // A phrase ending at sample 32000 ends at 2.0 s, so a detection must end between 1.7 and 2.3
    // s.
    const double phraseEnd = static_cast<double>(features.speechToSample) / 16000;
    bool found = false;
    for (const SDetection& d : detections) {
        // A frame's window ends 400 samples after its start; its last input arrived then.
        const double end = (d.frame * static_cast<double>(KWT_SHIFT) + 400.0) / 16000;
        // Each phrase can be found once. A second detection of the right keyword is a false alarm
        // too, but adds no confusion since the index matches.
        if (features.label < 0 || d.index != features.label || found) {
            ++score->falseAlarms;
            Count(&score->falseAlarmsOf, d.index);
            if (features.label < 0)
                ++score->falseAlarmsOnOthers;
            else if (d.index != features.label)
                ++score->confusions[{features.label, d.index}];
            continue;
        }
        // Set before the timing checks, so a misplaced or late detection still keeps the utterance
        // out of missed and wrong.
        found = true;
        if (end < phraseEnd - kWithinSeconds || end > phraseEnd + kWithinSeconds) {
            ++score->misplaced;
            continue;
        }
        // Without a handedOut entry for the frame, the end of its window stands in for the time of
        // the report.
        const size_t frame = static_cast<size_t>(d.frame);
        const double reported =
            frame < features.handedOut.size() ? static_cast<double>(features.handedOut[frame]) / 16000 : end;
        // Pushed before the lateness check, so delays covers the found and the late but not the
        // misplaced.
        score->delays.push_back(reported - phraseEnd);
        if (reported > phraseEnd + kWithinSeconds) {
            ++score->late;
            continue;
        }
        ++score->found;
        Count(&score->foundOf, d.index);
    }
    if (features.label >= 0) {
        ++score->keywords;
        if (!found)
            ++(detections.empty() ? score->missed : score->wrong);
    } else {
        // Only other speech adds to seconds, which makes it the time base for falseAlarmsOnOthers
        // alone.
        ++score->others;
        score->seconds += static_cast<double>(features.frames) * KWT_SHIFT / 16000;
    }
}

std::string DescribeScore(const SSpotScore& score) {
    // The same threshold as in ScoreUtterance picks the late reports out of all delays. For an
    // even count the median is the upper middle one: the third of four.
    std::vector<double> late;
    for (double d : score.delays)
        if (d > kWithinSeconds)
            late.push_back(d);
    std::sort(late.begin(), late.end());
    char text[160];
    std::snprintf(text, sizeof(text), "%d of %d keywords found, %d late", score.found, score.keywords,
                  score.late);
    std::string out = text;
    if (!late.empty()) {
        std::snprintf(text, sizeof(text), " (reported %.3f s median, %.3f s worst after the phrase)",
                      late[late.size() / 2], late.back());
        out += text;
    }
    std::snprintf(text, sizeof(text), ", %d off in time, %d another keyword", score.misplaced, score.wrong);
    out += text;
    const char* separator = " (spoken as named:";
    // These are counts of detections, not utterances, so they can add up to more than wrong: a
    // phrase that was found may also have been named as something else. The first separator opens
    // the bracket, later ones are commas.
    for (const auto& [pair, count] : score.confusions) {
        std::snprintf(text, sizeof(text), "%s %d as %d x%d", separator, pair.first, pair.second, count);
        out += text;
        separator = ",";
    }
    if (!score.confusions.empty())
        out += ")";
    std::snprintf(text, sizeof(text), ", %d missed; %d false alarms, %d on %d other utterances", score.missed,
                  score.falseAlarms, score.falseAlarmsOnOthers, score.others);
    return out + text;
}

}  // namespace OSAC
