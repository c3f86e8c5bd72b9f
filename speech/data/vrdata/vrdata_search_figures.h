#pragma once
// The held-out figures of the phonetic lexicon search over the data set: the command utterances
// of OUT/audio/test, their reference phone strings from the alignments, the same strings with one
// phone confused, and the searcher of OUT/cfg/engine.cfg's "search" section that names the phrase
// each string puts first.
#include <map>
#include <memory>
#include <string>
#include <vector>

class NConfig;
class NRSearcher;
class PhonoMap;

namespace OSAC {

struct SHeldOutCommand {
    std::string name;    // "0000", of its folder of OUT/audio
    std::string phrase;  // the command's words joined without blanks, EUC-KR
    std::string noise;   // "none", "room" or "cleaning"
    std::string snr;     // "-" for none
};

// The utterances of OUT/audio/FOLDER whose transcript is one of OUT/phrases.txt, in list order.
bool CommandUtterances(const std::string& set, const std::string& folder,
                       std::vector<SHeldOutCommand>* commands, std::string* error);
// Those of OUT/audio/test, the held-out speakers.
bool HeldOutCommands(const std::string& set, std::vector<SHeldOutCommand>* commands, std::string* error);

// The phones of a .lab alignment in order, every run of pauses written as one "sil".
bool LabelledPhones(const std::string& path, std::vector<std::string>* phones, std::string* error);

// For every reference phone of the map, its most confusable neighbour: the recognised phone other
// than itself with the highest score in the phone's column (the first of equals in map order).
std::map<std::string, std::string> MostConfusable(const PhonoMap& map);

// The string once per position that is not a pause, that phone replaced by its neighbour
// (positions whose phone has none are left out).
std::vector<std::vector<std::string>> OneConfusedEach(const std::vector<std::string>& phones,
                                                      const std::map<std::string, std::string>& neighbours);

// The phrase the first line of an N-best text stands for: its words (after " :: ") joined without
// blanks; empty for an empty text.
std::string FirstPhrase(const std::string& text);

// The lexicon searcher of a configuration section with its results processor, as the engine
// runs it after the first pass.
class CCommandSearch {
public:
    CCommandSearch();
    ~CCommandSearch();
    CCommandSearch(const CCommandSearch&) = delete;
    CCommandSearch& operator=(const CCommandSearch&) = delete;

    // OUT/cfg/engine.cfg with OUT as its root; false with `error` for a configuration or a
    // database refused.
    bool init(const std::string& set, const std::string& section, std::string* error);
    // The results processor's text of the search of the phones; false with `error` when either throws.
    bool firstPass(const std::vector<std::string>& phones, std::string* text, std::string* error);
    // The phrase the first pass puts first, "" for none or an error.
    std::string firstPhrase(const std::vector<std::string>& phones);
    // The searcher's phone map; after a successful init only.
    const PhonoMap& phoneMap() const;

private:
    std::unique_ptr<NConfig> m_config;
    std::unique_ptr<NRSearcher> m_searcher;
};

struct SShare {
    unsigned int right = 0, total = 0;
    void add(bool isRight) {
        ++total;
        right += isRight ? 1u : 0u;
    }
    double percent() const { return total == 0 ? 0.0 : 100.0 * right / total; }
};

// The three held-out figures over the command utterances of OUT/audio/test: the reference phone
// strings, the same with one phone confused (every position in turn), and, by noise ("none",
// "cleaning at 10 dB", ...), the strings of the first pass over the audio.
struct SSearchFigures {
    SShare reference, confused;
    std::map<std::string, SShare> endToEnd;
};

// The noise of a held-out utterance as the figures name it: "none", or "room at 20 dB" and the like.
std::string NoiseName(const SHeldOutCommand& command);

// `noises` picks which utterances the first pass decodes (by NoiseName); none decodes nothing.
bool SearchFigures(const std::string& set, const std::vector<std::string>& noises, SSearchFigures* figures,
                   std::string* error);

}  // namespace OSAC
