/*
 * Measures how often the phonetic lexicon search puts the spoken command first. SearchFigures
 * collects the command utterances, starts a CCommandSearch and feeds it three kinds of phone
 * strings: those of the alignments, the same with one phone swapped for its most confusable
 * neighbour, and those decoded from the audio. Each string goes through the searcher and its
 * results processor, and the first phrase of the resulting text is compared with the command's.
 * The searcher must be initialised first, because the neighbours come from its own phone map.
 * Failures travel back as false with a message.
 */
#include "vrdata_search_figures.h"

#include <fstream>
#include <set>
#include <sstream>

#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "results/nresultslist.h"
#include "results/nrresultsprocessor.h"
#include "search/nrsearcher.h"
#include "vrdata_am.h"
#include "vrdata_corpus.h"
#include "vrdata_phone_loop.h"
#include "vrdata_phone_map.h"
#include "vrdata_word_errors.h"

namespace OSAC {

namespace {

// Empty fields between tabs are kept, so positions stay fixed: "a\t\tb" gives three. An empty
// field after the last tab is not returned, so "a\t" gives one.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

}  // namespace

// Appends to the caller's list without clearing it, and on a failure leaves the utterances found
// so far in it.
bool CommandUtterances(const std::string& set, const std::string& folder,
                       std::vector<SHeldOutCommand>* commands, std::string* error) {
    const std::string audio = set + "/audio/" + folder + "/";
    std::string phraseText, list;
    if (!ReadText(set + "/phrases.txt", &phraseText, error) || !ReadText(audio + "list.txt", &list, error))
        return false;
    // Each word of the phrase file becomes one entry, while a transcript's words are joined before
    // the lookup, so a command spaced in its transcript still meets its unspaced entry.
    const std::vector<std::string> phraseList = SplitWords(phraseText);
    const std::set<std::string> phrases(phraseList.begin(), phraseList.end());
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = Fields(line);
        // The exact count guards the fixed positions used below: 0 is the name, 5 the noise and 6
        // its level.
        if (f.size() != 8) {
            *error = "a line of " + audio + "list.txt without its eight fields: " + line;
            return false;
        }
        std::string transcript;
        if (!ReadText(audio + f[0] + ".txt", &transcript, error))
            return false;
        const std::string phrase = Joined(SplitWords(transcript), "");
        if (phrases.count(phrase) != 0)
            commands->push_back({f[0], phrase, f[5], f[6]});
    }
    return true;
}

bool HeldOutCommands(const std::string& set, std::vector<SHeldOutCommand>* commands, std::string* error) {
    return CommandUtterances(set, "test", commands, error);
}

bool LabelledPhones(const std::string& path, std::vector<std::string>* phones, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // Cleared only once the file is open, so an unreadable path leaves the caller's phones as they
    // were.
    phones->clear();
    long start = 0, end = 0;
    std::string phone;
    // The times are read only to step over them. A pause is dropped when the last phone kept is
    // one too: "sil sil a sil" becomes "sil a sil".
    while (in >> start >> end >> phone)
        if (phone != kPause || phones->empty() || phones->back() != kPause)
            phones->push_back(phone);
    // A time that is not a number stops the loop before the end of the file, which tells a
    // malformed line from a finished one. A file with no phones is refused as well.
    if (!in.eof() || phones->empty()) {
        *error = "not an alignment of labelled phones: " + path;
        return false;
    }
    return true;
}

std::map<std::string, std::string> MostConfusable(const PhonoMap& map) {
    std::map<std::string, std::string> neighbours;
    for (short f = 0; f < map.refSymbolCount(); ++f) {
        const std::string reference = map.Index2RefSym(static_cast<IDX_TYPE>(f));
        // Null until a candidate is seen, so the first other phone is taken even at the worst
        // score. After that only a strictly higher score replaces it, which keeps the earliest of
        // equals.
        const char* best = nullptr;
        float bestScore = PhonoMap::kWorstScore;
        for (short r = 0; r < map.recSymbolCount(); ++r) {
            const char* recognised = map.Index2RecSym(static_cast<IDX_TYPE>(r));
            const float score = map.GetPr(static_cast<IDX_TYPE>(r), static_cast<IDX_TYPE>(f));
            // The reference is a std::string, so this compares the symbols' text and not their
            // pointers or indices; the two sides of the map may be numbered differently.
            if (recognised != reference && (best == nullptr || score > bestScore)) {
                best = recognised;
                bestScore = score;
            }
        }
        if (best != nullptr)
            neighbours[reference] = best;
    }
    return neighbours;
}

// With a's neighbour o and b's neighbour p, "sil a b" gives "sil o b" and "sil a p". A string of
// pauses alone gives none.
std::vector<std::vector<std::string>> OneConfusedEach(const std::vector<std::string>& phones,
                                                      const std::map<std::string, std::string>& neighbours) {
    std::vector<std::vector<std::string>> strings;
    for (size_t i = 0; i < phones.size(); ++i) {
        const auto neighbour = neighbours.find(phones[i]);
        if (phones[i] == kPause || neighbour == neighbours.end())
            continue;
        strings.push_back(phones);
        strings.back()[i] = neighbour->second;
    }
    return strings;
}

std::string FirstPhrase(const std::string& text) {
    NResultsList list;
    list.parse(NString(text.c_str()));
    return list.size() == 0 ? std::string() : Joined(SplitWords(ToStdString(list[0].words())), "");
}

// Constructor and destructor are defined here because the header only declares NConfig and
// NRSearcher, and unique_ptr needs the full types to delete them.
CCommandSearch::CCommandSearch() = default;
CCommandSearch::~CCommandSearch() = default;

bool CCommandSearch::init(const std::string& set, const std::string& section, std::string* error) {
    try {
        // Kept as a member because the searcher is handed a reference to it. It is declared before
        // the searcher and so destroyed after it.
        m_config = std::make_unique<NConfig>();
        m_config->load(NString((set + "/cfg/engine.cfg").c_str()), NString(set.c_str()));
        m_searcher = std::make_unique<NRSearcher>();
        m_searcher->initialize(m_config->section(NString(section.c_str())), *m_config, NString(), NString());
    } catch (NString const& message) {
        *error = "the lexicon search of " + set + "/cfg/engine.cfg: " + ToStdString(message);
        // Drops the half-initialised searcher, so that a later firstPass reports an error instead
        // of using it.
        m_searcher.reset();
        return false;
    }
    return true;
}

bool CCommandSearch::firstPass(const std::vector<std::string>& phones, std::string* text,
                               std::string* error) {
    if (!m_searcher) {
        *error = "the lexicon search is not initialised";
        return false;
    }
    try {
        NString output;
        // The search takes the phones as one blank-separated string, and the processor writes its
        // text into output. The caller's text is assigned only after both have succeeded.
        m_searcher->resultsProcessor().process(m_searcher->search(NString(Joined(phones, " ").c_str())),
                                               output);
        *text = ToStdString(output);
    } catch (NString const& message) {
        *error = "the lexicon search of \"" + Joined(phones, " ") + "\": " + ToStdString(message);
        return false;
    }
    return true;
}

// An error and an empty result look alike here, so the figures count a search that throws as a
// miss and go on.
std::string CCommandSearch::firstPhrase(const std::vector<std::string>& phones) {
    std::string text, error;
    return firstPass(phones, &text, &error) ? FirstPhrase(text) : std::string();
}

const PhonoMap& CCommandSearch::phoneMap() const {
    return *m_searcher->getPhonoMap();
}

std::string NoiseName(const SHeldOutCommand& command) {
    return command.noise == "none" ? command.noise : command.noise + " at " + command.snr + " dB";
}

// Adds to the figures it is given without resetting them, so they should come in fresh; after a
// failure they hold the counts made up to then.
bool SearchFigures(const std::string& set, const std::vector<std::string>& noises, SSearchFigures* figures,
                   std::string* error) {
    std::vector<SHeldOutCommand> commands;
    CCommandSearch search;
    if (!HeldOutCommands(set, &commands, error) || !search.init(set, "search", error))
        return false;
    const std::map<std::string, std::string> neighbours = MostConfusable(search.phoneMap());
    for (const SHeldOutCommand& command : commands) {
        std::vector<std::string> phones;
        if (!LabelledPhones(set + "/audio/test/" + command.name + ".lab", &phones, error))
            return false;
        figures->reference.add(search.firstPhrase(phones) == command.phrase);
        // Every confused string is a try of its own: a command with six replaceable phones adds
        // six to the total, so longer commands weigh more.
        for (const std::vector<std::string>& confused : OneConfusedEach(phones, neighbours))
            figures->confused.add(search.firstPhrase(confused) == command.phrase);
    }
    // One run of the first pass per kind of noise, so that the channel estimate it carries from
    // utterance to utterance is that of the same room.
    for (const std::string& noise : noises) {
        // Two lists in step: the phrase at an index belongs to the audio file at the same index,
        // and the results are matched to them by position alone.
        std::vector<std::string> files, phrases;
        for (const SHeldOutCommand& command : commands)
            if (NoiseName(command) == noise) {
                files.push_back(set + "/audio/test/" + command.name + ".raw");
                phrases.push_back(command.phrase);
            }
        std::vector<SRecognisedPhones> recognised;
        if (!DecodePhoneLoopFiles(set, files, &recognised, error))
            return false;
        // The lookup creates the entry, so after a successful decode a noise that no utterance has
        // still appears, with a total of zero.
        SShare& share = figures->endToEnd[noise];
        for (size_t i = 0; i < recognised.size(); ++i)
            share.add(search.firstPhrase(recognised[i].phones) == phrases[i]);
    }
    return true;
}

}  // namespace OSAC
