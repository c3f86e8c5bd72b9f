#pragma once
// NRRescorer: the recogniser's second pass. It turns the first pass's N-best list into a word
// network that accepts exactly the list's hypotheses, decodes the utterance's kept frames again
// over it with its own models, and gives the list back reordered by that decode. It also owns the
// results processor the engine verifies the final result with.
#include <memory>

#include "base/narray.h"
#include "base/nconfig.h"
#include "base/nframe.h"
#include "base/nstring.h"
#include "models/nracmod.h"
#include "networks/nsymbolmap.h"
#include "networks/tsdictionary.h"
#include "results/nrresultsprocessor.h"

class TSListRescorerHelper;
class TSPattern;

class NRRescorer {
public:
    NRRescorer();
    ~NRRescorer();
    NRRescorer(NRRescorer const&) = delete;
    NRRescorer& operator=(NRRescorer const&) = delete;

    // Every key is required; the grammar-list section is read only when `gml` is null (the
    // rescorer then loads and owns its list). A supplied `gml` stays the caller's.
    void initialize(NConfigSection const& section, NConfig const& config, bool const& shareModels,
                    TSPattern* gml);
    // A list of the rescorer's own from `file`; a list it owned before is released, a supplied one
    // is left to its owner.
    void updateGML(NString const& file);
    // The new list, then the superwords: an empty text leaves none.
    void updateGrammar(NString const& gmlFile, NString const& superWords, bool regex);
    // The list reordered by a decode of the first `frameCount` frames; `rescored` turns true once
    // the result is formed.
    NString rescore(NString const& list, NArray<NFrame> const& frames, unsigned const& frameCount,
                    bool& rescored);

    // The last score of a decode in which no entry reached its end (the lowest float).
    static constexpr float kNoPathScore = -3.4028235e38f;

    // The score of the last rescoring decode; kNoPathScore when frames were given and no entry
    // was finished on them.
    float lastScore() const { return m_fLastScore; }
    NRResultsProcessor& resultsProcessor() { return m_resultsProcessor; }
    NRResultsProcessor const& resultsProcessor() const { return m_resultsProcessor; }
    bool hasSuperWords() const { return m_bHasSuperWords; }
    bool initialized() const { return m_bInitialized; }
    // The list hypotheses are expanded against (null before initialisation).
    TSPattern const* grammarList() const { return m_pGml; }
    // The last rescoring decode's mixture scores: computed by the models, and answered from the
    // scores the process kept of the same frames (both 0 until a decode has run).
    unsigned long long lastScoredMixtures() const { return m_nLastScoredMixtures; }
    unsigned long long lastCacheHits() const { return m_nLastCacheHits; }
    // How many leading lines of the last rescored list the decode matched (0 when it found no
    // path); the lines after them are the first pass's, unconfirmed.
    unsigned int lastMatches() const { return m_nLastMatches; }

private:
    // Makes `list` the grammar list; owned lists are kept in m_pOwnedGml.
    void useGml(TSPattern* list);
    // The superword text of the configuration: "FILES: " names precompiled files.
    void readSuperWords(NString const& value);

    NRAcousticModels m_acousticModels;
    float m_fLastScore;
    std::unique_ptr<TSListRescorerHelper> m_pListConverter;
    TSDictionary m_dictionary;
    TSPattern* m_pGml;
    TSSymbolMap m_symbolMap;
    NRResultsProcessor m_resultsProcessor;
    float m_fWordPenalty;
    float m_fLMScale;
    float m_fLogProbScale;
    float m_fMinProbMass;
    float m_fPruneMargin;
    float m_fRevPrune;
    float m_fCombPrune;
    float m_fLatPrune;
    float m_fTopBoost;
    float m_fNotTopBoost;
    bool m_bPrepass;
    bool m_bPostMin;
    bool m_bHasSuperWords;
    bool m_bRegex;
    int m_iMaxRescores;
    unsigned int m_nTracebackInterval;
    unsigned int m_nInitHistSize;
    unsigned int m_nNBestSize;
    unsigned int m_nNBestTries;
    int m_iLatticeOutput;
    bool m_bInitialized;
    // The list the rescorer loaded itself; null while a supplied list is in use.
    std::unique_ptr<TSPattern> m_pOwnedGml;
    unsigned long long m_nLastScoredMixtures;
    unsigned long long m_nLastCacheHits;
    unsigned int m_nLastMatches;
};
