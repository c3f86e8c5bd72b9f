/*
 * Sets up the second recognition pass from configuration and runs it one utterance at a time.
 * initialize must succeed before rescore is accepted, and the grammar list can then be swapped
 * between utterances. Each rescore builds a word network from the incoming list, feeds the frames
 * through a decoder made for that call, and merges the decoded words back into the list text. The
 * list converter is shared by these steps: it holds the compiled superwords, builds the network
 * and edits the result, so it has to point at the same grammar list as m_pGml.
 */
#include "search/nrrescorer.h"

#include <cstdio>

#include "base/nerror.h"
#include "models/nscache.h"
#include "networks/tspattern.h"
#include "networks/tsrecognitionnetwork.h"
#include "results/ndecoderresults.h"
#include "search/nconfigcount.h"
#include "search/tslistrescorerhelper.h"
#include "search/tsworddecoder.h"

namespace {

// The rescoring expression takes every entry the probability mass leaves.
const unsigned int kAllEntries = 2147483647u;

// Names the configured superword files.
const char* const kSuperWordFiles = "FILES: ";

// Looks up in two steps: the value under `key` is itself the name of a section. With grmlist set
// to "words", the result is the section "words". The reference points into `config`, so it is used
// only while that lives.
NConfigSection const& NamedSection(NConfigSection const& section, NConfig const& config, char const* key) {
    return config.section(section.sOpt(NString(key)));
}

}  // namespace

// m_iMaxRescores starts at 1 so that a rescore before initialize passes the progressive check and
// reports the missing set-up instead.
NRRescorer::NRRescorer()
    : m_fLastScore(0.0f),
      m_pListConverter(new TSListRescorerHelper),
      m_pGml(nullptr),
      m_fWordPenalty(0.0f),
      m_fLMScale(0.0f),
      m_fLogProbScale(0.0f),
      m_fMinProbMass(0.0f),
      m_fPruneMargin(0.0f),
      m_fRevPrune(0.0f),
      m_fCombPrune(0.0f),
      m_fLatPrune(0.0f),
      m_fTopBoost(0.0f),
      m_fNotTopBoost(0.0f),
      m_bPrepass(false),
      m_bPostMin(false),
      m_bHasSuperWords(false),
      m_bRegex(false),
      m_iMaxRescores(1),
      m_nTracebackInterval(0),
      m_nInitHistSize(0),
      m_nNBestSize(0),
      m_nNBestTries(0),
      m_iLatticeOutput(0),
      m_bInitialized(false),
      m_nLastScoredMixtures(0),
      m_nLastCacheHits(0),
      m_nLastMatches(0) {}

// Defined here because the header only forward-declares the types held by the two unique_ptr
// members, and deleting them needs the full definitions.
NRRescorer::~NRRescorer() = default;

// A missing key or bad value throws, so m_bInitialized is set on the last line, after everything
// has loaded.
void NRRescorer::initialize(NConfigSection const& section, NConfig const& config, bool const& shareModels,
                            TSPattern* gml) {
    // All four sections are resolved before any file is loaded. The grmlist section must therefore
    // exist even when `gml` is supplied and its keys go unread.
    NConfigSection const& models = NamedSection(section, config, "acoustic_models");
    NConfigSection const& dictionary = NamedSection(section, config, "dictionary");
    NConfigSection const& grmlist = NamedSection(section, config, "grmlist");
    NConfigSection const& symmap = NamedSection(section, config, "symmap");

    m_acousticModels.initialize(models, shareModels);
    m_dictionary.loadPhoneSet(dictionary.sOpt(NString("phoneset_file")));
    m_dictionary.loadDictionary(dictionary.sOpt(NString("dict_file")));

    if (gml == nullptr) {
        // Loaded through a local pointer, so a failed load throws before the members change.
        std::unique_ptr<TSPattern> own(new TSPattern);
        if (grmlist.bOpt(NString("diskgml"))) {
            own->setCacheSize(ConfigCount(grmlist, "dgmlcachesize"));
            own->open(grmlist.sOpt(NString("gml_file")));
        } else {
            NString const& file = grmlist.sOpt(NString("gml_file"));
            std::printf("%s\n", file.pointer());
            own->load(file);
        }
        m_pOwnedGml = std::move(own);
        useGml(m_pOwnedGml.get());
    } else {
        m_pOwnedGml.reset();
        useGml(gml);
    }

    m_symbolMap.load(symmap.sOpt(NString("symmap_file")));
    m_pListConverter->setSymbolMap(m_symbolMap);

    // The reading order shows in errors: with both top_boost and max_rescores missing, top_boost
    // is the one named.
    m_fWordPenalty = section.fOpt(NString("wordpenalty"));
    m_fLMScale = section.fOpt(NString("lmscale"));
    m_fLogProbScale = section.fOpt(NString("logprob_scale"));
    m_fMinProbMass = section.fOpt(NString("min_probmass"));
    m_fPruneMargin = section.fOpt(NString("prune_margin"));
    m_fRevPrune = section.fOpt(NString("revprune"));
    m_fCombPrune = section.fOpt(NString("combprune"));
    m_fLatPrune = section.fOpt(NString("latprune"));
    m_bPrepass = section.bOpt(NString("prepass"));
    m_bPostMin = section.bOpt(NString("postmin"));
    // ConfigCount refuses negative values, since -1 stored as a 32-bit unsigned count would become
    // 4294967295.
    m_nTracebackInterval = ConfigCount(section, "traceback_interval");
    m_nInitHistSize = ConfigCount(section, "init_histsize");
    m_nNBestSize = ConfigCount(section, "nbestsize");
    m_nNBestTries = ConfigCount(section, "nbesttries");
    // A negative count of histories would wrap to one no network can hold.
    m_iLatticeOutput = static_cast<int>(ConfigCount(section, "enable_lattice"));
    m_bRegex = section.bOpt(NString("regex"));
    const NString resultsSection = section.sOpt(NString("resultsproc"));
    m_resultsProcessor.initialize(config, resultsSection);
    m_fTopBoost = section.fOpt(NString("top_boost"));
    m_fNotTopBoost = section.fOpt(NString("not_top_boost"));
    // Kept as read: every rescore refuses a value above 1.
    m_iMaxRescores = section.iOpt(NString("max_rescores"));

    // The results processor's select decides what the converter embeds: "user" gives (true,
    // false), "raw" gives (false, true) and "full" gives both. The decoder's text is then already
    // in the chosen form, so the processor is switched to full results to keep each line whole.
    // This follows its initialize, which reads the same option.
    if (m_iLatticeOutput != 0) {
        m_pListConverter->setEmbedResults(true);
        const NString select = config.section(resultsSection).sOpt(NString("select"));
        const bool user = select == NString("user") || select == NString("full");
        const bool raw = select == NString("raw") || select == NString("full");
        m_pListConverter->setResultsMode(user, raw);
        m_resultsProcessor.setFullResults();
    }

    // Comes after the grammar list, the symbol map and m_bRegex are in place, because compiling
    // superwords goes through the converter and uses that flag.
    readSuperWords(section.sOpt(NString("super_words")));
    m_bInitialized = true;
}

void NRRescorer::readSuperWords(NString const& value) {
    // Cleared first, so a superword file that fails to load leaves the flag false.
    m_bHasSuperWords = false;
    NString text(value);
    // A configured backslash followed by n becomes a real line break, letting one value hold
    // several superword definitions.
    text.replace(NString("\\n"), NString("\n"));
    if (text.length() == 0)
        return;
    // The prefix is seven characters long, the number tail(7) skips; the two must change together.
    if (text.startswith(NString(kSuperWordFiles)))
        m_pListConverter->loadPrecompiledSuperWords(text.tail(7));
    else
        m_pListConverter->precompileSuperWords(text, m_bRegex, false);
    m_bHasSuperWords = true;
}

// Repoints the member and the converter together. `list` must not be null, and ownership is left
// to the caller.
void NRRescorer::useGml(TSPattern* list) {
    m_pGml = list;
    m_pListConverter->setGml(*m_pGml);
}

void NRRescorer::updateGML(NString const& file) {
    // The new list is loaded before the old one goes, so a file that fails leaves the old in use.
    std::unique_ptr<TSPattern> list(new TSPattern);
    list->load(file);
    // This assignment frees the previously owned list, so useGml must follow at once to replace
    // the pointers to it.
    m_pOwnedGml = std::move(list);
    useGml(m_pOwnedGml.get());
}

void NRRescorer::updateGrammar(NString const& gmlFile, NString const& superWords, bool regex) {
    updateGML(gmlFile);
    if (superWords.length() == 0) {
        m_bHasSuperWords = false;
        return;
    }
    // The text is compiled as given: neither the file prefix nor the escaped line break of the
    // configuration is handled here.
    m_pListConverter->precompileSuperWords(superWords, regex, false);
    m_bHasSuperWords = true;
}

NString NRRescorer::rescore(NString const& list, NArray<NFrame> const& frames, unsigned const& frameCount,
                            bool& rescored) {
    // Cleared before the checks, so every exception leaves it false.
    rescored = false;
    m_nLastMatches = 0;
    if (m_iMaxRescores > 1)
        Error::chuck("NRRescorer::rescore() - Progressive rescore has been deprecated");
    const NString text(list);
    if (!m_bInitialized)
        Error::chuck("NRRescorer::rescore() - rescorer not initialised");
    if (frameCount > frames.size())
        Error::chuck("NRRescorer::rescore() - frame count %u exceeds the %u frames given", frameCount,
                     frames.size());

    TSListRescorerHelper& converter = *m_pListConverter;
    converter.reset();
    // The converter is left empty however the rescoring ends.
    struct ResetOnExit {
        TSListRescorerHelper& converter;
        ~ResetOnExit() { converter.reset(); }
    } resetOnExit{converter};
    converter.setGml(*m_pGml);
    converter.setSymbolMap(m_symbolMap);
    converter.buildNetworks(text, m_fLogProbScale, m_fMinProbMass, m_bRegex, kAllEntries);

    // Locals are destroyed in reverse order: the decoder goes before the network it points to, and
    // both go before resetOnExit empties the converter that supplied the word net.
    TSRecognitionNetwork network;
    network.useAcousticModels(m_acousticModels.operator->());
    network.useDictionary(&m_dictionary);
    network.setWordPenalty(m_fWordPenalty);
    network.setLMScale(m_fLMScale);
    network.enableLatticeOutput(static_cast<unsigned int>(m_iLatticeOutput));
    network.setWordGrammar(converter.rescoreNet(), NString(m_iLatticeOutput != 0 ? "//" : ""), false);

    TSWordDecoder decoder;
    decoder.useRecognitionNetwork(&network);
    decoder.setInitialHistoryAlloc(m_nInitHistSize);
    decoder.setPartialTracebackInterval(m_nTracebackInterval);
    decoder.setPruneMargin(m_fPruneMargin);
    decoder.enablePrepass(m_bPrepass);
    decoder.setReversePruneMargins(m_fRevPrune, m_fCombPrune);
    decoder.setLatticePruneMargin(m_fLatPrune);
    decoder.setLatticePostMinimization(m_bPostMin);
    // Configured only to be switched off: the kept frames are normalised already.
    decoder.setChannelNormalisation(NFrame(), 0.0, 1.0, 0, 13, 9999, false, false, false);
    decoder.disableChannelNormalization();
    decoder.resetFrameBuffer();
    decoder.start();
    // With no frames the loop is skipped, but start and stop still run and the score is 0.
    for (unsigned int i = 0; i < frameCount; ++i) {
        decoder.pushFrame(frames[i]);
        decoder.stepFrame();
    }
    m_fLastScore = decoder.stop();
    // Every entry spells at least one symbol, so frames without a decoded word mean that no entry
    // reached its end. The search then scores 0, the best score there is; the engine's verification
    // must see the worst instead, or it would take the unfinished list for a confident one.
    if (frameCount > 0 && decoder.results().getWordList().length() == 0)
        m_fLastScore = kNoPathScore;
    // The cast yields null when the decoder's cache is of another kind, and both counts are then
    // 0.
    NMixtureScoreCache const* cache = dynamic_cast<NMixtureScoreCache const*>(decoder.scoreCache());
    m_nLastScoredMixtures = cache == nullptr ? 0 : cache->scoredCount();
    m_nLastCacheHits = cache == nullptr ? 0 : cache->hitCount();

    NString result;
    if (m_iLatticeOutput == 0) {
        // With boosts 10 and 5 and a list scored ab -50, ba -60, decoding ab raises it to -40.
        // Decoding ba moves it to the top with the best score plus 5, which is -45.
        result = converter.refineList(decoder.results().getWordList(), m_fTopBoost, m_fNotTopBoost);
        m_nLastMatches = converter.numMatches();
    } else {
        // Every line of the decode's own N-best list is a decoded path.
        result = decoder.results().printNBestList(m_nNBestSize, m_nNBestTries, true);
        m_nLastMatches = result.split(NString("\n"), 0xFFFFFFFFu).size();
    }
    // Runs last because the result lines still carry superword names. For a superword PAIR
    // covering ab and ba, a decode of ba turns the line "PAIR :: PAIR" into "ba :: ba" and keeps
    // its boosted score.
    if (m_bHasSuperWords)
        result = converter.insertSuperWords(decoder.results().getWordList(), result, m_bRegex);
    rescored = true;
    return result;
}
