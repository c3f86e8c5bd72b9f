/*
 * Keeps a single grammar array, created on demand by load() and freed when a different one
 * replaces it.
 */
#include "networks/sqpattern.h"

void SQPattern::set(NGrammarArray* pArray) {
    if (pArray != m_pArray)
        delete m_pArray;
    m_pArray = pArray;
}

void SQPattern::init(NTokenMap const& tokenMap) {
    set(new NGrammarArray(tokenMap));
}

void SQPattern::load(NString const& fileName) {
    if (m_pArray == nullptr)
        m_pArray = new NGrammarArray();
    m_pArray->read(fileName);
    // The lookup needs the names just read.
    m_pArray->initReverseLookup();
}
