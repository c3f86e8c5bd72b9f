/*
 * Lets handles share loaded acoustic model sets through a process-wide index keyed by the
 * configuration options. initialize() drops the old set, computes the key, and either joins an
 * indexed container or loads a new one, which is inserted only after loading has succeeded. The
 * container carries the reference count; the last handle to release it removes the index entry and
 * deletes the set.
 */
#include "models/nracmod.h"

#include "base/nerror.h"

namespace {

// These options, in this order, make up the key; an option that load() uses must be listed here,
// or sections differing only in it would share a set.
char const* const kKeys[] = {"phoneset_file", "prepassgmm_ofile", "expansion",
                             "gmm_file",      "hmm_file",         "cgp_file"};

// Brackets one index operation; the exit runs before any failure leaves it.
class CIndexGuard {
public:
    CIndexGuard() { NRAcousticModelsCacheIndex::methodEntry(); }
    ~CIndexGuard() { NRAcousticModelsCacheIndex::methodExit(); }
    CIndexGuard(CIndexGuard const&) = delete;
    CIndexGuard& operator=(CIndexGuard const&) = delete;
};

}  // namespace

int NRAcousticModelsCacheIndex::m_iNumThreads = 0;

NStringHash<NRAcousticModelsContainer*>& NRAcousticModelsCacheIndex::index() {
    // Built on first use, so it does not depend on the initialisation order of other statics.
    static NStringHash<NRAcousticModelsContainer*> s_index(10);
    return s_index;
}

void NRAcousticModelsCacheIndex::methodEntry() {
    if (++m_iNumThreads >= 2) {
        // Undone before throwing: when the guard's constructor fails its destructor does not run,
        // and the count would stay raised.
        --m_iNumThreads;
        Error::chuck("NRAcousticModelsCacheIndex - concurrent access to cache detected");
    }
}

void NRAcousticModelsCacheIndex::methodExit() {
    --m_iNumThreads;
}

NRAcousticModelsContainer* NRAcousticModelsCacheIndex::retrieveExisting(NString const& key) {
    CIndexGuard guard;
    NRAcousticModelsContainer** pFound = index().find(key);
    return pFound == nullptr ? nullptr : *pFound;
}

void NRAcousticModelsCacheIndex::insert(NRAcousticModelsContainer* container) {
    CIndexGuard guard;
    // A second container under the same key would displace the first, whose handles still count on
    // its entry.
    if (index().contains(container->uniqueString))
        Error::chuck("NRAcousticModelsCacheIndex - concurrent access to cache detected - duplicate load");
    index()[container->uniqueString] = container;
}

void NRAcousticModelsCacheIndex::remove(NRAcousticModelsContainer* container) {
    CIndexGuard guard;
    // Only its own entry: a container that never made it into the index leaves another's alone.
    NRAcousticModelsContainer** pFound = index().find(container->uniqueString);
    if (pFound != nullptr && *pFound == container)
        index().remove(container->uniqueString);
}

unsigned int NRAcousticModelsCacheIndex::entries() {
    return index().numItems();
}

NString NRAcousticModels::computeUniqueString(NConfigSection const& section) {
    NString key;
    for (char const* name : kKeys)
        key += NString(name) + section.sOpt(name);
    // The order comes from kKeys, so the order in which a section sets its options makes no
    // difference. A missing option throws inside sOpt().
    return key;
}

void NRAcousticModels::load(NConfigSection const& section) {
    TSAcousticModels& models = m_pContainer->models;
    models.loadPhoneSet(section.sOpt("phoneset_file"));
    // An empty value means no prepass models, but the option itself must exist.
    if (section.sOpt("prepassgmm_ofile").length() != 0)
        models.loadPrepassAcousticModels(section.sOpt("prepassgmm_ofile"));
    models.setDefaultExpansion(section.sOpt("expansion"));
    models.loadAcousticModels(section.sOpt("gmm_file"), section.sOpt("hmm_file"), section.sOpt("cgp_file"));
}

void NRAcousticModels::initialize(NConfigSection const& section, bool const& useCache) {
    // Must precede the change of m_bUseCache, because release() reads the flag the old set was
    // obtained with.
    release();
    m_bUseCache = useCache;
    const NString key = computeUniqueString(section);
    if (useCache) {
        if (NRAcousticModelsContainer* pShared = NRAcousticModelsCacheIndex::retrieveExisting(key)) {
            m_pContainer = pShared;
            ++pShared->refCount;
            return;
        }
    }
    // The handle owns the container before loading starts, so if load() throws, a later release()
    // or the destructor still deletes it.
    m_pContainer = new NRAcousticModelsContainer;
    m_pContainer->uniqueString = key;
    m_pContainer->refCount = 1;
    load(section);
    if (useCache)
        NRAcousticModelsCacheIndex::insert(m_pContainer);
}

TSAcousticModels* NRAcousticModels::operator->() const {
    if (m_pContainer == nullptr)
        Error::chuck("NRAcousticModels::operator->() - models not set");
    return &m_pContainer->models;
}

TSAcousticModels& NRAcousticModels::operator*() const {
    if (m_pContainer == nullptr)
        Error::chuck("NRAcousticModels::operator*() - models not set");
    return m_pContainer->models;
}

void NRAcousticModels::release() {
    if (m_pContainer == nullptr)
        return;
    // Containers loaded without the cache stay at a count of 1, so their single handle frees them
    // here.
    if (--m_pContainer->refCount == 0) {
        if (m_bUseCache)
            NRAcousticModelsCacheIndex::remove(m_pContainer);
        delete m_pContainer;
    }
    m_pContainer = nullptr;
}
