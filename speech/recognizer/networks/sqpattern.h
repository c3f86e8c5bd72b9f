#pragma once
// SQPattern: the owner of one grammar array for the grammar-list holder: it creates, loads,
// replaces and deletes the array and answers questions about it.
#include "networks/ngrammararray.h"

class SQPattern {
public:
    SQPattern() : m_pArray(nullptr) {}
    ~SQPattern() { delete m_pArray; }
    SQPattern(SQPattern const&) = delete;
    SQPattern& operator=(SQPattern const&) = delete;

    NGrammarArray* get() const { return m_pArray; }
    // Takes ownership; the array held before is deleted unless it is the same one.
    void set(NGrammarArray* pArray);
    // Holds a new empty array bound to `tokenMap`, whose files must then carry an equal map.
    void init(NTokenMap const& tokenMap);
    // Reads a file into the held array, or into a new one, and builds its name lookup.
    void load(NString const& fileName);

    NTokenMap const& refTokenMap() const { return m_pArray->firstTokenMap(); }
    bool reversed() const { return m_pArray->reversed(); }
    float logProbScale() const { return m_pArray->logProbScale(); }
    NString const& operator[](unsigned int const& i) const { return name(i); }
    NString const& name(unsigned int const& i) const { return (*m_pArray)[i].name(); }

private:
    NGrammarArray* m_pArray;
};
