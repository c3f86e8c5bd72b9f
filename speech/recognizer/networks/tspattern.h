#pragma once
// TSPattern: the engine's holder of one grammar list in whichever stored form its file has:
// loaded in memory (normal form, or an empty list started over a symbol set), loaded fast, or
// opened on disk. It owns one list of each form and presents the one in use through its proxy.
// Every loading call refuses a loaded holder: to change lists the owner replaces the holder.
#include <memory>

#include "networks/ngrammararrayproxy.h"
#include "networks/sqpattern.h"

class TSPattern {
public:
    TSPattern();
    ~TSPattern();
    TSPattern(TSPattern const&) = delete;
    TSPattern& operator=(TSPattern const&) = delete;

    // The disk list's cache size (0: every lattice and name read from the file on each use).
    void setCacheSize(unsigned int const& size);
    // A normal-form or fast-form file, told apart by its first four bytes.
    void load(NString const& fileName);
    // A disk-form file, which stays open.
    void open(NString const& fileName);
    // An empty in-memory list over the symbol set.
    void init(NTokenMap const& symbols);
    // Hands an existing array to the sequential pattern; it neither installs the proxy nor counts
    // as loaded.
    void set(NGrammarArray* pArray);

    NGrammarArray* get() const;
    SQPattern const& getSQPattern() const;
    NGrammarArrayProxy const& getProxy() const;
    unsigned int size() const;
    bool reversed() const;
    double logProbScale() const;

    // The disk list, for a look at its caches.
    NDiskGrammarArray const& diskList() const { return *m_pDisk; }

private:
    // Refuses a holder that has a list already, with the text of `operation`.
    void checkNotLoaded(char const* operation) const;
    void checkDiskOpen(char const* operation) const;

    SQPattern m_pattern;
    std::unique_ptr<NDiskGrammarArray> m_pDisk;
    std::unique_ptr<NFastGrammarArray> m_pFast;
    NGrammarArrayProxy m_proxy;
    bool m_bNormalLoaded;
    bool m_bDiskOpened;
    bool m_bFastLoaded;
    bool m_bLoaded;
};
