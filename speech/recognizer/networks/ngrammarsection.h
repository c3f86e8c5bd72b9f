#pragma once
// NGrammarSection: one grammar section of an engine configuration, loaded as the engine loads
// it: the acoustic models of the section named by "acoustic_models", the phone set and
// dictionary of the section named by "dictionary" ("phoneset_file", "dict_file"), the builder
// settings "wordpenalty", "lmscale" and "enable_lattice", and the grammar ("grammar_string", or
// "grammar_file" or "recnet_file" as a word-grammar or precompiled file). The models are shared
// through the model cache unless `shareModels` is off.
#include <memory>

#include "base/nconfig.h"
#include "base/nstring.h"
#include "models/nracmod.h"
#include "networks/tsdictionary.h"
#include "networks/tsrecognitionnetwork.h"

class NGrammarSection {
public:
    NGrammarSection(NConfig const& config, NString const& name, bool shareModels = true);
    NGrammarSection(NGrammarSection const&) = delete;
    NGrammarSection& operator=(NGrammarSection const&) = delete;

    // A builder over these models and this dictionary with the section's settings, not built.
    std::unique_ptr<TSRecognitionNetwork> builder() const;
    // The grammar text with its prefix; refused when the section names none.
    NString grammar() const;
    bool hasGrammar() const { return m_bHasGrammar; }
    // The histories kept per state for lattices ("enable_lattice"); 0 keeps none.
    unsigned int histories() const { return m_nHistories; }
    TSAcousticModels const& models() const { return *m_models; }
    TSDictionary const& dictionary() const { return m_dictionary; }

private:
    NString m_name;
    NRAcousticModels m_models;
    TSDictionary m_dictionary;
    float m_fWordPenalty;
    float m_fLMScale;
    unsigned int m_nHistories;
    NString m_grammar;
    bool m_bHasGrammar;
};
