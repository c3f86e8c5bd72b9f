/*
 * Adds to the generic pattern array the file cookies of a grammar list and the rule that its
 * lattices share one negative log-probability scale. The stored scale is set only by read();
 * appending leaves it alone, so for a list built in memory checkLogProbScale() gives the current
 * answer.
 */
#include "networks/ngrammararray.h"

#include "base/nerror.h"

namespace {

// The second map of a list built here: set, so that the list can be written, and empty.
NTokenMap const& EmptyTokenMap() {
    // Built on the first call and never deleted, so the reference stays valid even while static
    // objects are being destroyed.
    static NTokenMap const* const pEmpty = [] {
        NTokenMap* pMap = new NTokenMap();
        pMap->build(NArray<NString>());
        return pMap;
    }();
    return *pEmpty;
}

NString Cookie(unsigned int value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF), 0, 0};
    return NString(bytes, 4);
}

}  // namespace

NGrammarArray::NGrammarArray() : m_fLogProbScale(0.0f) {
    setCookies();
}

NGrammarArray::NGrammarArray(NTokenMap const& tokenMap)
    : NPatternArray<NSearchLattice>(tokenMap, EmptyTokenMap()), m_fLogProbScale(0.0f) {
    setCookies();
}

void NGrammarArray::setCookies() {
    m_cookie = Cookie(0x1A45);
    m_acceptedCookies.append(Cookie(0x1A44));
    m_acceptedCookies.append(Cookie(0x1A45));
}

NSearchLattice& NGrammarArray::pushback(NSearchLattice const& lattice) {
    const unsigned int i = size();
    // Indexing one past the end is what lengthens the array, so the size has to be taken first.
    NSearchLattice& stored = NAutoArray<NSearchLattice>::operator[](i);
    stored = lattice;
    return stored;
}

float NGrammarArray::checkLogProbScale() const {
    if (size() == 0)
        return 0.0f;
    const float first = NArray<NSearchLattice>::operator[](0).logProbScale();
    if (!(first < 0.0f))
        return 0.0f;
    // The scale is negative, so the factor 1.01 gives the lower bound: -0.02 accepts -0.0202 to
    // -0.0198.
    const float lo = static_cast<float>(static_cast<double>(first) * 1.01);
    const float hi = static_cast<float>(static_cast<double>(first) * 0.99);
    for (unsigned int i = 0; i < size(); ++i) {
        const float scale = NArray<NSearchLattice>::operator[](i).logProbScale();
        if (!(lo <= scale && scale <= hi))
            return 0.0f;
    }
    return first;
}

void NGrammarArray::read(NString const& fileName) {
    NPatternArray<NSearchLattice>::read(fileName);
    // Runs after the entries are loaded, so a refused list still holds them, with a stored scale
    // of 0. An empty list is refused too.
    m_fLogProbScale = checkLogProbScale();
    if (!(m_fLogProbScale < 0.0f))
        Error::chuck("NGrammarArray::read - inconsistent or invalid log prob scale factors in %s",
                     fileName.pointer());
}
