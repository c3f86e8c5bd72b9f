// TSRecognitionNetwork: configuration, the accessors, and the steps every build shares.
#include "networks/tsrecognitionnetwork.h"

#include <cmath>

#include "base/nerror.h"
#include "networks/ncontextnetwork.h"
#include "networks/nphonenetwork.h"

// Both pointers are borrowed, never deleted here, and start null because checkAndConnect tests
// them for null. LM scale 1 and word penalty 0 leave the grammar's own weights as they are unless
// a setter changes them.
TSRecognitionNetwork::TSRecognitionNetwork()
    : m_pModels(nullptr),
      m_pDictionary(nullptr),
      m_stateNetwork(nullptr, nullptr),
      m_nWordPenalty(0),
      m_fLMScale(1.0f),
      m_bStateResults(false),
      m_bLMResults(false),
      m_bModelsSet(false),
      m_bDictionarySet(false),
      m_bBuilt(false),
      m_bReversedBuilt(false),
      m_nHistories(0) {
    // Word results start switched on; a caller that does not want them turns them off with
    // enableWordResults before the build.
    m_stateNetwork.setWordResults(true);
}

TSRecognitionNetwork::~TSRecognitionNetwork() {
    m_nonWords.reset();
}

// The caller passes its own name for the message. The setters that use this check call it before
// touching a member, so a refused call changes nothing.
void TSRecognitionNetwork::checkNotBuilt(char const* method) const {
    if (m_bBuilt)
        Error::chuck("TSRecognitionNetwork::%s() - recognition network already built", method);
}

void TSRecognitionNetwork::checkBuilt(char const* method) const {
    if (!m_bBuilt)
        Error::chuck("TSRecognitionNetwork::%s() - network not built", method);
}

// The caller keeps ownership, and the models must outlive this object because the accessors and
// counts go on reading them. The flag, not the pointer, makes this a one-time call: a null also
// counts as set, and checkAndConnect refuses it later.
void TSRecognitionNetwork::useAcousticModels(TSAcousticModels const* models) {
    if (m_bModelsSet)
        Error::chuck("TSRecognitionNetwork::useAcousticModels() - acoustic models already set");
    m_pModels = models;
    m_bModelsSet = true;
}

void TSRecognitionNetwork::useDictionary(TSDictionary const* dictionary) {
    if (m_bDictionarySet)
        Error::chuck("TSRecognitionNetwork::useDictionary() - dictionary already set");
    m_pDictionary = dictionary;
    m_bDictionarySet = true;
}

// Zero is accepted and wipes out the grammar's weights, leaving just the word penalty on the
// grammar arcs.
void TSRecognitionNetwork::setLMScale(float const& scale) {
    checkNotBuilt("setLMScale");
    if (scale < 0.0f)
        Error::chuck("TSRecognitionNetwork::setLMScale() - language model scale must be +ve");
    m_fLMScale = scale;
}

// Dereferences the models without a check, so callers make sure of them first, as setWordPenalty
// and checkAndConnect do.
float TSRecognitionNetwork::modelScale() const {
    return m_pModels->gmmP()->fixedPointScalesP()->logprobScale();
}

void TSRecognitionNetwork::setWordPenalty(float const& penalty) {
    checkNotBuilt("setWordPenalty");
    if (!m_bModelsSet || m_pModels == nullptr)
        Error::chuck(
            "TSRecognitionNetwork::%s() - acoustic models have not been set (need fix-point scaling)",
            "setWordPenalty");
    // The penalty is stored as a rounded integer in the models' scale: at scale 1024, -1.5 becomes
    // -1536. That is why the models must be set first.
    m_nWordPenalty = static_cast<int>(lrintf(penalty * modelScale()));
}

// A count of zero means no convergent nodes are marked in scaleAndExpand.
void TSRecognitionNetwork::enableLatticeOutput(unsigned int const& histories) {
    checkNotBuilt("enableLatticeOutput");
    m_nHistories = histories;
}

// The setting is kept twice: the state network acts on it while being built, and the member
// answers stateAndLMEnabled afterwards.
void TSRecognitionNetwork::enableLMResults(bool const& on) {
    checkNotBuilt("enableLMResults");
    m_stateNetwork.storeLMScores(on);
    m_bLMResults = on;
}

void TSRecognitionNetwork::enableStateResults(bool const& on) {
    checkNotBuilt("enableStateResults");
    m_stateNetwork.setStateResults(on);
    m_bStateResults = on;
}

void TSRecognitionNetwork::enablePhoneResults(bool const& on) {
    checkNotBuilt("enablePhoneResults");
    m_stateNetwork.setPhoneResults(on);
}

void TSRecognitionNetwork::enablePronResults(bool const& on) {
    checkNotBuilt("enablePronResults");
    m_stateNetwork.setPronResults(on);
}

void TSRecognitionNetwork::enableWordResults(bool const& on) {
    checkNotBuilt("enableWordResults");
    m_stateNetwork.setWordResults(on);
}

// The words are looked up in the dictionary during scaleAndExpand, so they can be added before the
// dictionary is set but have no effect once the network is built.
void TSRecognitionNetwork::addNonWord(NString const& word) {
    m_nonWords.append(word);
}

void TSRecognitionNetwork::clearNonWordList() {
    m_nonWords.reset();
}

NPhoneStateNetwork const* TSRecognitionNetwork::stateNetworkP() const {
    checkBuilt("stateNetworkP");
    return &m_stateNetwork;
}

// Being built is not enough here: a reversed copy exists only with prepass models or when a
// precompiled file carried one.
NStateNetwork const* TSRecognitionNetwork::reversedStateNetworkP() const {
    checkBuilt("reversedStateNetworkP");
    if (!m_bReversedBuilt)
        Error::chuck("TSRecognitionNetwork::reversedStateNetworkP() - reversed network not built");
    return &m_reversedNetwork;
}

TSDictionary const* TSRecognitionNetwork::dictionaryP() const {
    checkBuilt("dictionaryP");
    return m_pDictionary;
}

TSAcousticModels const* TSRecognitionNetwork::acousticModelsP() const {
    checkBuilt("acousticModelsP");
    return m_pModels;
}

unsigned int TSRecognitionNetwork::iNumHistories() const {
    checkBuilt("iNumHistories");
    return m_nHistories;
}

bool TSRecognitionNetwork::stateTimingEnabled() const {
    checkBuilt("stateTimingEnabled");
    return m_bStateResults;
}

bool TSRecognitionNetwork::stateAndLMEnabled() const {
    checkBuilt("stateAndLMEnabled");
    return m_bStateResults && m_bLMResults;
}

// The three counts make no built check because loadPrecompiledGrammar needs them while reading,
// before the network counts as built. They do need the models and dictionary to be set.
unsigned int TSRecognitionNetwork::numGmms() const {
    return m_pModels->gmmP()->size();
}

unsigned int TSRecognitionNetwork::numWords() const {
    return m_pDictionary->dictP()->size();
}

unsigned int TSRecognitionNetwork::numPhones() const {
    return m_pModels->phoneSetP()->size();
}

// Each build calls this first. Pass null when there is no word network to prepare, as for a
// precompiled grammar. The null checks must stay ahead of the phone set comparison and
// modelScale(), which dereference both pointers.
void TSRecognitionNetwork::checkAndConnect(NWordNetwork* words) {
    if (m_bBuilt)
        Error::chuck("TSRecognitionNetwork::checkAndConnect() - recognition network already built");
    if (m_pModels == nullptr)
        Error::chuck("TSRecognitionNetwork::checkAndConnect() - acoustic models have not been set");
    if (m_pDictionary == nullptr)
        Error::chuck("TSRecognitionNetwork::checkAndConnect() - dictionary has not been set");
    if (!(*m_pModels->phoneSetP() == *m_pDictionary->phoneSetP()))
        Error::chuck(
            "TSRecognitionNetwork::checkAndConnect() - acoustic and dictionary phonesets are not consistent");
    if (words != nullptr) {
        // The dictionary and scale have to be in place before the caller fills the network, since
        // words are resolved and weights scaled as they go in.
        words->reset();
        words->setDict(m_pDictionary->dictP());
        words->setScale(modelScale());
    }
    // Clears what an earlier build that threw may have left behind, so the same object can try
    // again.
    m_stateNetwork.reset();
    m_stateNetwork.setHMMArray(m_pModels->hmmP());
    m_stateNetwork.setScale(modelScale());
    m_reversedNetwork.setScale(modelScale());
}

// Works on a copy, so the forward network is unchanged. It must run after expansion and after any
// embedding of results, since the copy takes the arcs and markers as they are at that moment.
void TSRecognitionNetwork::buildReversed(bool const& pushMarkers) {
    m_reversedNetwork = static_cast<NStateNetwork const&>(m_stateNetwork);
    m_reversedNetwork.reverse(pushMarkers);
    m_bReversedBuilt = true;
}

// Needs checkAndConnect to have run and `words` to be filled. `factor` takes the grammar's weights
// into the models' scale and is 1 when they are already in it.
void TSRecognitionNetwork::scaleAndExpand(NWordNetwork& words, float const& factor, bool const& results) {
    NPhoneNetwork phones(nullptr, nullptr, nullptr);
    NContextNetwork contexts(nullptr, nullptr);
    phones.setSymbolMap(m_pDictionary->phoneSetP());
    phones.setDict(m_pDictionary->dictP());
    phones.setWordNetwork(&words);
    phones.setScale(modelScale());
    contexts.setRules(m_pModels->cgpP());
    contexts.setPhoneNetwork(&phones);
    contexts.setScale(modelScale());
    // The layers are chained by pointer, states to contexts to phones to words. The two middle
    // ones are locals, so the expansion has to finish before this function returns.
    m_stateNetwork.setContextNetwork(&contexts);

    // A weight of -2000 in a grammar of scale 2, with models of scale 1024, has factor 512 and
    // becomes -1024000 at LM scale 1. The cast drops any fraction toward zero, and arcs not marked
    // ok are skipped.
    const float s = m_fLMScale * factor;
    for (unsigned int a = 0; a < words.numArcs(); ++a)
        if (words.arc(a).ok)
            words.arcContent(a) = static_cast<int>(s * static_cast<float>(words.arcContent(a)));
    // Added after the scaling because the penalty is already in the models' scale and must not be
    // multiplied by the LM scale.
    words.addWordpenToArcs(m_nWordPenalty, (*m_pDictionary->dictP())(m_nonWords));

    m_stateNetwork.expandFully();
    if (results)
        m_stateNetwork.embedResults();
    // The copy is taken before the forward network is marked, so each direction gets convergence
    // marks worked out on its own arcs. With embedded results the markers are kept in place
    // instead of being pushed.
    if (m_pModels->pregmmP() != nullptr) {
        buildReversed(!results);
        if (m_nHistories != 0 && results)
            m_reversedNetwork.markConvergentNodes();
    }
    if (m_nHistories != 0 && results)
        m_stateNetwork.markConvergentNodes();
    // Set last: if a step above throws, the object still counts as unbuilt and its setters stay
    // open.
    m_bBuilt = true;
}
