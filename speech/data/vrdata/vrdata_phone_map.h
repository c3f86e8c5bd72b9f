#pragma once
// The phone confusion map of the lexicon search (OUT/lex/phones.map), estimated from the
// recogniser's own first pass: each recognised phone string aligned to its transcript's phones by
// least edits, the pairs counted, the counts turned into log probabilities with a floor.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace OSAC {

// The reference symbols the search aligns at a phrase's start and end, and the pause it may
// align after every word.
extern const char kPhraseStart[];  // "!ENTER"
extern const char kPhraseEnd[];    // "!EXIT"
extern const char kPause[];        // "sil"

struct SReferencePhone {
    std::string name;
    bool optional;  // a pause: skipping it costs nothing and is not counted
};

// The search's view of a transcript: the phrase start, each word's phones followed by an
// optional pause, the phrase end. `words` holds each word's blank-separated phones.
std::vector<SReferencePhone> ReferencePhones(const std::vector<std::string>& words);

// (recognised, reference) per step of one alignment of least cost, in order, "" on the side that
// has none (an insertion or a deletion); skipped pauses take no step. A step costs 1 unless its
// two symbols agree (the phrase start and end agree with a recognised pause).
using PhonePairs = std::vector<std::pair<std::string, std::string>>;
PhonePairs AlignPhones(const std::vector<SReferencePhone>& reference,
                       const std::vector<std::string>& recognised);

class CPhoneConfusions {
public:
    // The rows (recognised phones) and columns (reference symbols) in file order.
    CPhoneConfusions(std::vector<std::string> recognised, std::vector<std::string> reference);
    // Counts the pairs; false with `error`, nothing counted, for a symbol outside the map or a pair
    // of two nones.
    bool add(const PhonePairs& pairs, std::string* error);
    // The map file: the counts, the sizes, the symbols, a row per recognised phone with its scores
    // against every reference symbol and against none (an insertion), the deletion row, the
    // columns' log priors and the total of the counts.
    std::string text() const;
    double count(const std::string& recognised, const std::string& reference) const;

private:
    std::vector<std::string> m_recognised, m_reference;
    std::map<std::string, size_t> m_row, m_column;
    // (rows + 1) x (columns + 1) counts; the last row and column are "none".
    std::vector<std::vector<double>> m_counts;
};

// Decodes every second utterance of CORPUS/audio/train (and of its band-limited copies, when the
// corpus has them and no feature folder is named) through the first pass of the models of OUT and
// writes the map to `path`; the utterances' frames are FEATURES/NAME.htk when `features` names a
// folder, else their audio. The data set is its own corpus.
bool WritePhoneMap(const std::string& out, const std::string& corpus, const std::string& features,
                   const std::string& path, std::string* error);

}  // namespace OSAC
