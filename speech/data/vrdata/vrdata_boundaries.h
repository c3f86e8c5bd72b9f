#pragma once
// Word boundaries of a decoded path against an utterance's phone labels: the decoded words laid
// over the labelled phones (pauses aside), one pronunciation each, every word's first frame and the
// frame after its last paired with the labels' boundary there.
#include <map>
#include <string>
#include <vector>

#include "vrdata_decoded.h"
#include "vrdata_labels.h"

namespace OSAC {

// Every pronunciation of every word, as phone names.
using WordPronunciations = std::map<std::string, std::vector<std::vector<std::string>>>;

// A dictionary file's lines "WORD<TAB>PHONE PHONE …".
bool ReadPronunciations(const std::string& path, WordPronunciations* prons, std::string* error);

// A label file's lines "START END PHONE" (samples).
bool ReadLabels(const std::string& path, std::vector<LabelSegment>* labels, std::string* error);

// The frame a boundary at sample s falls on: frame t covers samples 160 t to 160 t + 399.
double BoundaryFrame(long sample);

struct SWordBoundary {
    bool start = false;  // the word's start, else its end
    unsigned int decoded = 0;
    double reference = 0.0;
    std::string word;
    std::string inside;   // the word's phone at the boundary
    std::string outside;  // the labelled segment across it ("sil"; "" at the utterance's edge)
};

// The boundaries of `words` over `labels`; false when the words do not spell the labelled phones.
bool PairWordBoundaries(const std::vector<LabelSegment>& labels, const std::vector<SDecodedSegment>& words,
                        const WordPronunciations& prons, std::vector<SWordBoundary>* boundaries);

// Boundaries within two frames of the labels; an utterance whose words do not spell its phones
// counts each of its boundaries (two at least) as missed.
struct SBoundaryTally {
    unsigned int boundaries = 0, near = 0, starts = 0, startsNear = 0, unspelled = 0;
    static bool Near(const SWordBoundary& b);
    void add(const std::vector<SWordBoundary>& paired);
    void addUnspelled(size_t words);
    double share() const;
    double startShare() const;
    double endShare() const;
};

}  // namespace OSAC
