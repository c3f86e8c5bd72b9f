#pragma once
// The engine's configured phonetic lexicon searcher: reads the search section, loads the phone
// confusion map, the dictionary and the lexicon database, keeps the N-best size and the first-pass
// results processor, an optional root map (label to tree file) and switches the searched tree by
// label. Failures are thrown as NString through Error::chuck.
#include "base/nmap.h"
#include "base/nstring.h"
#include "results/nrresultsprocessor.h"
#include "search/tsvmm2.h"

class NConfig;
class NConfigSection;

class NRSearcher : public TSVMM2 {
public:
    NRSearcher();
    ~NRSearcher();
    NRSearcher(NRSearcher const&) = delete;
    NRSearcher& operator=(NRSearcher const&) = delete;

    // The two strings are accepted and not read.
    void initialize(NConfigSection const& section, NConfig const& config, NString const&, NString const&);
    void initVMM(NConfigSection const& section);
    void initHVMM(NConfigSection const&, NString const&) {}
    // Lines "label<TAB>file<TAB>kind" (kind branch, 1, leaf or 0); "$(NROOT)" in the file becomes
    // root. Entries before a failing line stay.
    void setRootMapFile(NString const& file, NString const& root);
    bool canChangeRoot() const;
    // Throws when the grammar does not load; without a database it only says so.
    void createGrammar(char const* grammarFile);
    // "main" and "T:main" name the same tree.
    void changeRoot(NString const& label);
    // The N-best text of the phone string; empty when the search is off or finds nothing.
    NString search(NString const& recognised);
    // The first-pass results processor that the engine applies to search()'s text.
    NRResultsProcessor& resultsProcessor();
    bool searchEnabled() const;
    int nbestSize() const;

    NString const& rootMapFile() const { return m_sRootMapFile; }
    NMap<NString, NString> const& rootMap() const { return m_rootMap; }
    NMap<NString, bool> const& branchFlags() const { return m_branchFlags; }

private:
    bool m_bSearchEnabled = false;
    int m_nNBestSize = 0;
    NRResultsProcessor m_resultsProcessor;
    NString m_sRootMapFile;
    NMap<NString, NString> m_rootMap;
    NMap<NString, bool> m_branchFlags;
};
