#pragma once
// NRDecoder: the first-pass decoder as a decode section of the engine configuration sets it up.
// It owns the models and dictionary of the section's grammar section, the recognition network of
// the grammar in force and the word decoder over it, and it keeps the estimate of the speaker's
// channel (its mean, weight and first-pass length) across utterances and grammar changes, also
// as the three-line text the engine stores between runs.
#include <memory>

#include "base/nconfig.h"
#include "base/nframe.h"
#include "base/nstring.h"

class NGrammarSection;
class TSRecognitionNetwork;
class TSWordDecoder;

class NRDecoder {
public:
    NRDecoder();
    ~NRDecoder();
    NRDecoder(NRDecoder const&) = delete;
    NRDecoder& operator=(NRDecoder const&) = delete;

    // Every key is required; a grammar named by the grammar section is loaded for good (a fixed
    // grammar). The last argument is not used.
    void initialize(NConfigSection const& section, NConfig const& config, bool const& shareModels, bool);
    // "SLFFILE: ", "PCGFILE: ", "REGEX: ", "WREGEX: " or a plain regular expression.
    void setGrammar(NString const& grammar);

    // The channel carried over, with the later utterances' or the first utterance's first pass.
    void setNormalChannelNormalisation();
    void setFirstUtteranceChannelNormalisation();
    // Back to the configured prior.
    void resetChannelNormalisation();
    // Mean ("%.2f" joined by ","), weight ("%.2f") and first-pass frames ("%d"), one a line.
    void setChannelNormalisation(NString text);
    // Valid until the next call.
    char const* getChannelNormalisation();

    // The best path's words and score, or the N-best text when lattices are kept; nothing
    // without a grammar.
    void getResultsString(NString& out);

    TSWordDecoder& decoder();

private:
    // The first-pass length becomes the current one; `prior` and `weight` start the mean.
    void applyChannelNormalisation(NFrame const& prior, double weight, unsigned int firstPassFrames);
    // The decoder's own estimate (the channel carries over) with this first pass.
    void carryChannel(unsigned int firstPassFrames);
    // The configured decay, coefficient range and flags with this prior and first pass.
    void configureChannel(TSWordDecoder& decoder, NFrame const& prior, double weight,
                          unsigned int firstPassFrames) const;
    void deleteGrammar();

    std::unique_ptr<NGrammarSection> m_pGrammarSection;
    // Declared in this order so that the decoder goes before the network it searches.
    std::unique_ptr<TSRecognitionNetwork> m_pNetwork;
    std::unique_ptr<TSWordDecoder> m_pDecoder;
    unsigned int m_nInitHistSize;
    unsigned int m_nTracebackInterval;
    unsigned int m_nNBestSize;
    unsigned int m_nNBestTries;
    bool m_bFreeHistMem;
    bool m_bPrepass;
    bool m_bPostMin;
    float m_fPruneMargin;
    float m_fRevPrune;
    float m_fCombPrune;
    float m_fLatPrune;
    float m_fCountDecay;
    unsigned int m_nInitialFirstPassFrames;
    unsigned int m_nFirstPassFrames;
    unsigned int m_nStaticNum;
    unsigned int m_nStaticStart;
    bool m_bRecNorm;
    bool m_bUpdateFromStartAgain;
    bool m_bUpdateInSecondPass;
    bool m_bGrammarMayBeSet;
    float m_fResetWeight;
    NFrame m_resetMean;
    unsigned int m_nResetFirstPassFrames;
    NString m_normalisationText;
    float m_fSavedWeight;
    NFrame m_savedMean;
    unsigned int m_nCurrentFirstPassFrames;
};
