#pragma once
// TSRecognitionNetwork: turns one grammar, the pronunciation dictionary and the acoustic models
// into the state network the decoder searches. The grammar is a word-grammar file, a
// precompiled grammar, a regular expression or a word transcript; it is expanded word -> phone
// -> phone in context -> HMM state once, before decoding, and a precompiled grammar skips the
// expansion. With prepass models a reversed copy is kept for the backward pass. Configured by
// setters before the one build, read by the decoder through the accessors after it.
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "models/tsacmod.h"
#include "networks/nphonestatenetwork.h"
#include "networks/nstatenetwork.h"
#include "networks/nwordnetwork.h"
#include "networks/tsdictionary.h"

class TSWordNetwork;

class TSRecognitionNetwork {
public:
    TSRecognitionNetwork();
    ~TSRecognitionNetwork();
    TSRecognitionNetwork(TSRecognitionNetwork const&) = delete;
    TSRecognitionNetwork& operator=(TSRecognitionNetwork const&) = delete;

    void useAcousticModels(TSAcousticModels const* models);
    void useDictionary(TSDictionary const* dictionary);
    void setLMScale(float const& scale);
    // In natural-log units; stored in the models' fixed point.
    void setWordPenalty(float const& penalty);
    void enableLatticeOutput(unsigned int const& histories);
    void enableLMResults(bool const& on);
    void enableStateResults(bool const& on);
    void enablePhoneResults(bool const& on);
    void enablePronResults(bool const& on);
    void enableWordResults(bool const& on);
    // Words that take no word penalty.
    void addNonWord(NString const& word);
    void clearNonWordList();

    void loadWordGrammar(NString const& file);
    void loadPrecompiledGrammar(NString const& file);
    void setForcedRegex(NString const& regex, bool const& minimise, bool const& weighted);
    // With a results prefix the grammar's result markers become the network's results.
    void setWordGrammar(TSWordNetwork const& grammar, NString const& resultsPrefix, bool const& flag);
    void setForcedTranscript(NString const& transcript, bool const& silences, bool const& silencesAtEnds);

    NPhoneStateNetwork const* stateNetworkP() const;
    NStateNetwork const* reversedStateNetworkP() const;
    TSDictionary const* dictionaryP() const;
    TSAcousticModels const* acousticModelsP() const;
    unsigned int iNumHistories() const;
    bool stateTimingEnabled() const;
    bool stateAndLMEnabled() const;
    bool reversedBuilt() const { return m_bReversedBuilt; }

    // The counts a state-network record of these models and this dictionary is made for.
    unsigned int numGmms() const;
    unsigned int numWords() const;
    unsigned int numPhones() const;

private:
    void checkNotBuilt(char const* method) const;
    void checkBuilt(char const* method) const;
    float modelScale() const;
    void checkAndConnect(NWordNetwork* words);
    void scaleAndExpand(NWordNetwork& words, float const& factor, bool const& results);
    // The reversed copy of the state network, markers pushed forward or kept.
    void buildReversed(bool const& pushMarkers);

    TSAcousticModels const* m_pModels;
    TSDictionary const* m_pDictionary;
    NPhoneStateNetwork m_stateNetwork;
    NStateNetwork m_reversedNetwork;
    NLinkedList<NString> m_nonWords;
    int m_nWordPenalty;
    float m_fLMScale;
    bool m_bStateResults;
    bool m_bLMResults;
    bool m_bModelsSet;
    bool m_bDictionarySet;
    bool m_bBuilt;
    bool m_bReversedBuilt;
    unsigned int m_nHistories;
};
