#pragma once
// Running the spotter over the frames of one utterance as the listening job feeds it: one frame
// per advance, started afresh for the utterance and again after each keyword.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "keyword/qvk.h"
#include "keyword_corpus.h"

namespace OSAC {

struct SDetection {
    int32_t frame;  // the frame that completed the keyword
    int32_t index;
    uint32_t length;
};

std::vector<SDetection> SpotFrames(QVK_HANDLE handle, const SFeatures& features);

struct SSpotScore {
    int32_t keywords = 0;  // utterances of a keyword
    // found with their index, ending within 0.3 s of the phrase's end and reported at most 0.3 s
    // after it
    int32_t found = 0;
    int32_t late = 0;                 // found so, but reported later
    int32_t misplaced = 0;            // found with their index elsewhere
    int32_t falseAlarms = 0;          // any other detection
    int32_t falseAlarmsOnOthers = 0;  // of them, on other speech
    // Keyword phrases without their own keyword: named only as another keyword, or as none.
    int32_t wrong = 0;
    int32_t missed = 0;
    // Detections of another keyword on a keyword's phrase, by (spoken, named) index.
    std::map<std::pair<int32_t, int32_t>, int32_t> confusions;
    int32_t others = 0;  // utterances of other speech
    double seconds = 0;  // audio of the other speech
    // Seconds from the phrase's end to each report of the found and the late: the input the
    // listening job had taken when the spotter got the keyword's last frame.
    std::vector<double> delays;
    // By keyword index: found, and false alarms that named it.
    std::vector<int32_t> foundOf;
    std::vector<int32_t> falseAlarmsOf;
};

// Adds the utterance's detections to the score.
void ScoreUtterance(const SFeatures& features, const std::vector<SDetection>& detections, SSpotScore* score);

// Where the score's keyword phrases went: found in time, late (the delays of the late reports
// from the phrase's end, median and worst), off in time, named as another keyword (which for
// which), missed; then the false alarms, and how many of them fell on other speech.
std::string DescribeScore(const SSpotScore& score);

}  // namespace OSAC
