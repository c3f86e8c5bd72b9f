#pragma once
// TSAcousticModels: one loaded acoustic model set, the phone set, the main and optional prepass
// Gaussian mixtures, the phone HMMs and the context rules. Loaded once, step by step in a fixed
// order, and read-only afterwards; its getters refuse a set whose loading did not complete.
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "models/ncnrules.h"
#include "models/ndistr.h"
#include "models/nphonhmm.h"

class TSAcousticModels {
public:
    TSAcousticModels();
    ~TSAcousticModels();
    TSAcousticModels(TSAcousticModels const&) = delete;
    TSAcousticModels& operator=(TSAcousticModels const&) = delete;

    void loadPhoneSet(NString const& fileName);
    void loadPrepassAcousticModels(NString const& fileName);
    void setDefaultExpansion(NString const& name);
    void loadAcousticModels(NString const& gmmFile, NString const& hmmFile, NString const& cgpFile);

    NTokenMap const* phoneSetP() const;
    NPhoneHMMArray const* hmmP() const;
    NContextRules const* cgpP() const;
    NDistribution const* gmmP() const;
    // Null when no prepass models were loaded.
    NDistribution const* pregmmP() const;

private:
    void checkLoaded(char const* method) const;

    NDistribution* m_pPregmm;
    NDistribution* m_pGmm;
    NPhoneHMMArray m_hmm;
    NContextRules m_cgp;
    NTokenMap m_phoneSet;
    bool m_bPhoneSetLoaded;
    bool m_bPrepassLoaded;
    bool m_bModelsLoaded;
    bool m_bGmmIsPrepass;
    NString m_sPrepassFileName;
};
