/*
 * Turns a decode section into a running word decoder and carries the channel estimate from one
 * decoder to the next. initialize() must come first; it reads the options, loads the models and
 * builds the configured grammar if there is one, otherwise setGrammar() has to follow before
 * decoder() can answer. Each grammar gets a new network and a new decoder. While a decoder exists
 * it holds the live mean and weight; they are copied to the saved pair just before it is deleted,
 * and the next decoder starts from that pair.
 */
#include "search/nrdecoder.h"

#include "base/nerror.h"
#include "models/nfloatdistr.h"
#include "networks/ngrammarsection.h"
#include "networks/tsrecognitionnetwork.h"
#include "networks/tsrecognitionnetwork_text.h"
#include "results/ndecoderresults.h"
#include "search/nconfigcount.h"
#include "search/tsworddecoder.h"

namespace {

// The mean's values, split at any run of commas and white space, one per model dimension.
NFrame PriorMean(NString const& text, unsigned int dimension) {
    const NLinkedList<NString> values = text.split(NString(", \t\r\n"), 0xFFFFFFFFu);
    if (values.size() != dimension)
        Error::chuck("TalRec: incorrect dimensions %d for prior mean (should be %d)",
                     static_cast<int>(values.size()), static_cast<int>(dimension));
    NFrame mean;
    mean.resize(dimension);
    unsigned int i = 0;
    for (auto* p = values.firstElement(); p != nullptr; p = p->m_pNext, ++i) {
        // tofloat() on its own would read a text such as "x" as 0, so the value is checked first.
        if (!p->m_tValue.checkFloat())
            Error::chuck("TalRec: cannot parse float from prior mean value");
        mean[i] = p->m_tValue.tofloat();
    }
    return mean;
}

}  // namespace

NRDecoder::NRDecoder()
    : m_nInitHistSize(0),
      m_nTracebackInterval(0),
      m_nNBestSize(0),
      m_nNBestTries(0),
      m_bFreeHistMem(false),
      m_bPrepass(false),
      m_bPostMin(false),
      m_fPruneMargin(0.0f),
      m_fRevPrune(0.0f),
      m_fCombPrune(0.0f),
      m_fLatPrune(0.0f),
      m_fCountDecay(0.0f),
      m_nInitialFirstPassFrames(0),
      m_nFirstPassFrames(0),
      m_nStaticNum(0),
      m_nStaticStart(0),
      m_bRecNorm(false),
      m_bUpdateFromStartAgain(false),
      m_bUpdateInSecondPass(false),
      m_bGrammarMayBeSet(false),
      m_fResetWeight(0.0f),
      m_nResetFirstPassFrames(0),
      m_fSavedWeight(0.0f),
      m_nCurrentFirstPassFrames(0) {}

NRDecoder::~NRDecoder() {
    deleteGrammar();
}

void NRDecoder::deleteGrammar() {
    // The decoder was given a raw pointer to the network, so it must be gone before the network
    // is.
    m_pDecoder.reset();
    m_pNetwork.reset();
}

void NRDecoder::initialize(NConfigSection const& section, NConfig const& config, bool const& shareModels,
                           bool) {
    // A second set-up replaces the first; nothing may keep searching the models it lets go.
    deleteGrammar();
    // Stays false until the options below are read and checked, so that after a set-up that threw,
    // setGrammar() refuses instead of building on half-read options.
    m_bGrammarMayBeSet = false;
    const NString grammarName = section.sOpt(NString("grammar"));
    // Lets the old models go before the new ones load, so the two sets are not held at once; if
    // the load throws, the pointer stays empty.
    m_pGrammarSection.reset();
    m_pGrammarSection.reset(new NGrammarSection(config, grammarName, shareModels));
    m_nInitHistSize = ConfigCount(section, "init_histsize");
    m_nTracebackInterval = ConfigCount(section, "traceback_interval");
    m_nNBestSize = ConfigCount(section, "nbestsize");
    m_nNBestTries = ConfigCount(section, "nbesttries");
    m_fPruneMargin = section.fOpt(NString("prune_margin"));
    m_bFreeHistMem = section.bOpt(NString("free_histmem"));
    m_bPrepass = section.bOpt(NString("prepass"));
    m_bPostMin = section.bOpt(NString("postmin"));
    m_fRevPrune = section.fOpt(NString("revprune"));
    m_fCombPrune = section.fOpt(NString("combprune"));
    m_fLatPrune = section.fOpt(NString("latprune"));
    const NString priorMean = section.sOpt(NString("prior_mean"));
    const float priorWeight = section.fOpt(NString("prior_weight"));
    m_fCountDecay = section.fOpt(NString("count_decay"));
    m_nStaticStart = ConfigCount(section, "static_start");
    m_nStaticNum = ConfigCount(section, "static_num");
    m_nFirstPassFrames = ConfigCount(section, "first_pass_frames");
    m_nInitialFirstPassFrames = ConfigCount(section, "initial_first_pass_frames");
    m_bUpdateInSecondPass = section.bOpt(NString("update_in_second_pass"));
    m_bUpdateFromStartAgain = section.bOpt(NString("update_from_start_again"));
    m_bRecNorm = section.bOpt(NString("recnorm"));
    NDistribution const* models = m_pGrammarSection->models().gmmP();
    m_resetMean = PriorMean(priorMean, models->dimen());
    // The normalisation against the model means needs each frame's posterior-weighted model mean,
    // which fixed-point models cannot give: refused here rather than by every utterance's decode.
    if (m_bRecNorm && dynamic_cast<NFloatDistribution const*>(models) == nullptr)
        Error::chuck(
            "TalRec: recognition-based channel normalisation (%s.recnorm) needs float acoustic "
            "models, and the models of grammar section '%s' are fixed point",
            section.name().pointer(), grammarName.pointer());
    // A new set-up forgets the carried channel: the next decoder starts from the configured prior,
    // with the first utterance's first pass.
    m_savedMean = m_resetMean;
    m_fSavedWeight = m_fResetWeight = priorWeight;
    m_nCurrentFirstPassFrames = m_nResetFirstPassFrames = m_nInitialFirstPassFrames;
    // setGrammar() checks this flag, so it must be set before the call below. Once a configured
    // grammar is built the flag is cleared and the grammar is fixed.
    m_bGrammarMayBeSet = true;
    if (m_pGrammarSection->hasGrammar()) {
        setGrammar(m_pGrammarSection->grammar());
        m_bGrammarMayBeSet = false;
    }
}

void NRDecoder::setGrammar(NString const& grammar) {
    if (!m_bGrammarMayBeSet)
        Error::chuck("TalRec: cannot set grammar for fixed grammar recognizer");
    // Read before the decoder is deleted, or its estimate would be lost. With no decoder the saved
    // pair stands, so a channel set earlier, or kept through a grammar that failed, still reaches
    // the next one.
    if (m_pDecoder) {
        m_savedMean = m_pDecoder->getChannelNormalisationMean();
        m_fSavedWeight = static_cast<float>(m_pDecoder->getChannelNormalisationWeight());
    }
    deleteGrammar();
    m_pNetwork = m_pGrammarSection->builder();
    BuildFromGrammarText(*m_pNetwork, grammar);
    // Kept in a local until the last setter has passed, because setters can throw on a bad option.
    // A failure then leaves m_pDecoder empty and decoder() reports that no grammar is set.
    std::unique_ptr<TSWordDecoder> decoder(new TSWordDecoder);
    decoder->useRecognitionNetwork(m_pNetwork.get());
    decoder->setInitialHistoryAlloc(m_nInitHistSize);
    decoder->setHistoryDealloc(m_bFreeHistMem);
    decoder->setPartialTracebackInterval(m_nTracebackInterval);
    decoder->setPruneMargin(m_fPruneMargin);
    decoder->enablePrepass(m_bPrepass);
    decoder->setLatticePostMinimization(m_bPostMin);
    decoder->setReversePruneMargins(m_fRevPrune, m_fCombPrune);
    decoder->setLatticePruneMargin(m_fLatPrune);
    configureChannel(*decoder, m_savedMean, m_fSavedWeight, m_nCurrentFirstPassFrames);
    m_pDecoder = std::move(decoder);
}

TSWordDecoder& NRDecoder::decoder() {
    if (!m_pDecoder)
        Error::chuck("TalRec: no grammar set");
    return *m_pDecoder;
}

// Without a decoder just the length is kept and the prior and weight are dropped, which is why
// resetChannelNormalisation() fills the saved pair itself.
void NRDecoder::applyChannelNormalisation(NFrame const& prior, double weight, unsigned int firstPassFrames) {
    m_nCurrentFirstPassFrames = firstPassFrames;
    if (m_pDecoder)
        configureChannel(*m_pDecoder, prior, weight, firstPassFrames);
}

void NRDecoder::configureChannel(TSWordDecoder& decoder, NFrame const& prior, double weight,
                                 unsigned int firstPassFrames) const {
    decoder.setChannelNormalisation(prior, weight, m_fCountDecay, m_nStaticStart, m_nStaticNum,
                                    firstPassFrames, m_bUpdateInSecondPass, m_bUpdateFromStartAgain,
                                    m_bRecNorm);
}

// Re-applying the decoder's own estimate restarts the running mean from where it stands.
void NRDecoder::carryChannel(unsigned int firstPassFrames) {
    // With no decoder the saved mean and weight already are the channel, so the length alone
    // changes.
    if (!m_pDecoder) {
        m_nCurrentFirstPassFrames = firstPassFrames;
        return;
    }
    applyChannelNormalisation(m_pDecoder->getChannelNormalisationMean(),
                              m_pDecoder->getChannelNormalisationWeight(), firstPassFrames);
}

void NRDecoder::setNormalChannelNormalisation() {
    carryChannel(m_nFirstPassFrames);
}

void NRDecoder::setFirstUtteranceChannelNormalisation() {
    carryChannel(m_nInitialFirstPassFrames);
}

void NRDecoder::resetChannelNormalisation() {
    // With a decoder the saved pair can wait, since setGrammar() refreshes it from that decoder.
    if (!m_pDecoder) {
        m_savedMean = m_resetMean;
        m_fSavedWeight = m_fResetWeight;
    }
    applyChannelNormalisation(m_resetMean, m_fResetWeight, m_nResetFirstPassFrames);
}

void NRDecoder::getResultsString(NString& out) {
    if (!m_pDecoder)
        return;
    if (m_pGrammarSection->histories() == 0)
        out.printf("%s[%.1f]\n", m_pDecoder->results().getWordList().pointer(),
                   static_cast<double>(m_pDecoder->score()));
    else
        out = m_pDecoder->results().printNBestList(m_nNBestSize, m_nNBestTries, true);
}
