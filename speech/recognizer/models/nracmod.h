#pragma once
// NRAcousticModels: a handle on an acoustic model set configured by a section of the engine
// configuration. Handles that use the cache and name the same six file options share one loaded
// set, counted by reference and freed when the last handle lets go. One thread at a time.
#include "base/nconfig.h"
#include "base/nstring.h"
#include "base/nstringhash.h"
#include "models/tsacmod.h"

struct NRAcousticModelsContainer {
    TSAcousticModels models;
    NString uniqueString;
    int refCount = 0;
};

class NRAcousticModelsCacheIndex {
public:
    // Detects a second caller inside an index operation and refuses it.
    static void methodEntry();
    static void methodExit();
    static NRAcousticModelsContainer* retrieveExisting(NString const& key);
    static void insert(NRAcousticModelsContainer* container);
    static void remove(NRAcousticModelsContainer* container);
    // How many sets the index holds.
    static unsigned int entries();

private:
    static NStringHash<NRAcousticModelsContainer*>& index();

    static int m_iNumThreads;
};

class NRAcousticModels {
public:
    NRAcousticModels() : m_pContainer(nullptr), m_bUseCache(false) {}
    ~NRAcousticModels() { release(); }
    NRAcousticModels(NRAcousticModels const&) = delete;
    NRAcousticModels& operator=(NRAcousticModels const&) = delete;

    void initialize(NConfigSection const& section, bool const& useCache);
    TSAcousticModels* operator->() const;
    TSAcousticModels& operator*() const;
    void release();

    // The key of a section: its six option names and values, concatenated.
    static NString computeUniqueString(NConfigSection const& section);

private:
    void load(NConfigSection const& section);

    NRAcousticModelsContainer* m_pContainer;
    bool m_bUseCache;
};
