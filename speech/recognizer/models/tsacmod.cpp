/*
 * Reads a model set in guarded steps: the phone set first, then optionally the prepass mixtures
 * and a default expansion, and last the main mixtures, HMMs and context rules together. Each step
 * tests the flags left by earlier ones and throws when called too early or repeated after success.
 * The final step also compares the prepass and main mixtures, and its flag opens the getters,
 * which hand out pointers into this object.
 */
#include "models/tsacmod.h"

#include "base/nerror.h"
#include "models/ndistrloader.h"

TSAcousticModels::TSAcousticModels()
    : m_pPregmm(nullptr),
      m_pGmm(nullptr),
      m_bPhoneSetLoaded(false),
      m_bPrepassLoaded(false),
      m_bModelsLoaded(false),
      m_bGmmIsPrepass(false) {
    // The rules get the addresses of this object's own members before any file is read, since
    // reading them looks up phones and HMMs.
    m_cgp.setPhoneHMMSet(&m_hmm);
    m_cgp.setPhoneSet(&m_phoneSet);
}

TSAcousticModels::~TSAcousticModels() {
    // With the flag set both pointers name one object, which the delete of m_pPregmm alone frees.
    if (!m_bGmmIsPrepass)
        delete m_pGmm;
    delete m_pPregmm;
}

void TSAcousticModels::loadPhoneSet(NString const& fileName) {
    if (m_bPhoneSetLoaded)
        Error::chuck("TSAcousticModels::loadPhoneSet() - phoneset already loaded");
    m_phoneSet.read(fileName);
    m_bModelsLoaded = false;
    // Set only after the read returns, so a read that throws leaves the step open for another try.
    m_bPhoneSetLoaded = true;
}

void TSAcousticModels::loadPrepassAcousticModels(NString const& fileName) {
    if (m_bModelsLoaded)
        Error::chuck("TSAcousticModels::loadPrepassAcousticModels() - models already loaded");
    if (m_bPrepassLoaded)
        Error::chuck("TSAcousticModels::loadPrepassAcousticModels() - prepass models already loaded");
    if (!m_bPhoneSetLoaded)
        Error::chuck("TSAcousticModels::loadPrepassAcousticModels() - phoneset not loaded");
    // Kept so that loadAcousticModels can recognise the same file by name and share the set.
    m_sPrepassFileName = fileName;
    m_pPregmm = read_gaussian_models(fileName);
    m_bPrepassLoaded = true;
}

void TSAcousticModels::setDefaultExpansion(NString const& name) {
    if (m_bModelsLoaded)
        Error::chuck("TSAcousticModels::setDefaultExpansion() - models already loaded");
    struct Name {
        char const* text;
        NExpansionType type;
    };
    // Long and short forms are matched exactly, case included: "TRI" is accepted, "tri" falls
    // through to the error.
    static const Name kNames[] = {{"MONOPHONE", MONOPHONE},       {"MONO", MONOPHONE},
                                  {"RIGHTBIPHONE", RIGHTBIPHONE}, {"RIGHTBI", RIGHTBIPHONE},
                                  {"LEFTBIPHONE", LEFTBIPHONE},   {"LEFTBI", LEFTBIPHONE},
                                  {"TRIPHONE", TRIPHONE},         {"TRI", TRIPHONE}};
    for (Name const& n : kNames)
        if (name == NString(n.text)) {
            m_cgp.setDefaultExpansion(n.type);
            return;
        }
    Error::chuck("TSAcousticModels::setDefaultExpansion() - unknown expansion type %s", name.pointer());
}

void TSAcousticModels::loadAcousticModels(NString const& gmmFile, NString const& hmmFile,
                                          NString const& cgpFile) {
    if (m_bModelsLoaded)
        Error::chuck("TSAcousticModels::loadAcousticModels() - models already loaded");
    if (!m_bPhoneSetLoaded)
        Error::chuck("TSAcousticModels::loadAcousticModels() - phoneset not loaded");
    if (m_pGmm != nullptr && !m_bGmmIsPrepass) {
        // A main set read by an earlier, failed attempt is replaced rather than leaked.
        delete m_pGmm;
        // Cleared before the read below, which may throw; the destructor would otherwise delete
        // the old set again.
        m_pGmm = nullptr;
    }
    // Only the names are compared, so one file spelled in two ways is read twice.
    if (m_bPrepassLoaded && gmmFile == m_sPrepassFileName) {
        m_pGmm = m_pPregmm;
        m_bGmmIsPrepass = true;
    } else {
        m_bGmmIsPrepass = false;
        m_pGmm = read_gaussian_models(gmmFile);
    }
    // The mixture count bounds the indices in the HMM file: with 9 mixtures, index 9 is refused.
    // The mixtures must therefore come first, and the HMMs before the rules that refer to them.
    m_hmm.read(hmmFile, m_pGmm->size());
    m_cgp.read(cgpFile);
    // A shared set passes these checks trivially, being compared with itself.
    if (m_bPrepassLoaded) {
        if (m_pPregmm->size() != m_pGmm->size())
            Error::chuck(
                "TSAcousticModels::loadAcousticModels() - Prepass and main acoustic model sizes are "
                "different");
        if (m_pPregmm->dimen() != m_pGmm->dimen())
            Error::chuck(
                "TSAcousticModels::loadAcousticModels() - Prepass and main acoustic model vector sizes are "
                "different");
        if (m_pPregmm->fixedPointScalesP()->logprobQ() != m_pGmm->fixedPointScalesP()->logprobQ())
            Error::chuck(
                "TSAcousticModels::loadAcousticModels() - Prepass and main acoustic model fixed-point "
                "scalings are different");
    }
    // Reached only when every read and check has passed, so after a throw the getters keep
    // refusing.
    m_bModelsLoaded = true;
}

void TSAcousticModels::checkLoaded(char const* method) const {
    if (!m_bModelsLoaded)
        Error::chuck("TSAcousticModels::%s() - models not loaded", method);
}

NTokenMap const* TSAcousticModels::phoneSetP() const {
    checkLoaded("phoneSetP");
    return &m_phoneSet;
}

NPhoneHMMArray const* TSAcousticModels::hmmP() const {
    checkLoaded("hmmP");
    return &m_hmm;
}

NContextRules const* TSAcousticModels::cgpP() const {
    checkLoaded("cgpP");
    return &m_cgp;
}

NDistribution const* TSAcousticModels::gmmP() const {
    checkLoaded("gmmP");
    return m_pGmm;
}

NDistribution const* TSAcousticModels::pregmmP() const {
    checkLoaded("pregmmP");
    return m_bPrepassLoaded ? m_pPregmm : nullptr;
}
