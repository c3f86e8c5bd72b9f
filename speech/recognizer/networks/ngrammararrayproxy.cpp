/*
 * Answers for a grammar list through one of three pointers, one for each list class. The set
 * overloads go through clear before they store a different list, so no two pointers are non-null
 * together, and the other methods test them in a fixed order: normal, disk, then fast. Those
 * methods call checkSet first, which is why a last branch can use m_pFast without testing it.
 */
#include "networks/ngrammararrayproxy.h"

#include "base/nerror.h"
#include "networks/ndiskgrammararray.h"
#include "networks/nfastgrammararray.h"
#include "networks/ngrammararray.h"

NGrammarArrayProxy::NGrammarArrayProxy()
    : m_pNormal(nullptr), m_pDisk(nullptr), m_pFast(nullptr), m_bOwns(false) {}

NGrammarArrayProxy::~NGrammarArrayProxy() {
    clear();
}

void NGrammarArrayProxy::clear() {
    if (m_bOwns) {
        // Deleting a null pointer does nothing, so the forms that are not set need no test.
        delete m_pNormal;
        delete m_pDisk;
        delete m_pFast;
    }
    m_pNormal = nullptr;
    m_pDisk = nullptr;
    m_pFast = nullptr;
    m_bOwns = false;
}

void NGrammarArrayProxy::set(NGrammarArray* list, bool const& owns) {
    // Setting the list already held changes only the ownership. Going on to clear would delete an
    // owned list and then store its dangling pointer. A null list does go through clear and leaves
    // the proxy empty.
    if (list == m_pNormal && list != nullptr)
        return void(m_bOwns = owns);
    clear();
    m_pNormal = list;
    m_bOwns = owns;
}

void NGrammarArrayProxy::set(NDiskGrammarArray* list, bool const& owns) {
    if (list == m_pDisk && list != nullptr)
        return void(m_bOwns = owns);
    clear();
    m_pDisk = list;
    m_bOwns = owns;
}

void NGrammarArrayProxy::set(NFastGrammarArray* list, bool const& owns) {
    if (list == m_pFast && list != nullptr)
        return void(m_bOwns = owns);
    clear();
    m_pFast = list;
    m_bOwns = owns;
}

void NGrammarArrayProxy::checkSet(char const* operation) const {
    if (!isSet())
        Error::chuck("NGrammarArrayProxy::%s() - objects not set", operation);
}

NTokenMap const& NGrammarArrayProxy::refTokenMap() const {
    checkSet("refTokenMap");
    if (m_pNormal != nullptr)
        return m_pNormal->firstTokenMap();
    if (m_pDisk != nullptr)
        return m_pDisk->firstTokenMap();
    return m_pFast->firstTokenMap();
}

bool NGrammarArrayProxy::reversed() const {
    checkSet("reversed");
    if (m_pNormal != nullptr)
        return m_pNormal->reversed();
    if (m_pDisk != nullptr)
        return m_pDisk->reversed();
    return m_pFast->reversed();
}

void NGrammarArrayProxy::fillCache(NArray<NString> const& names) const {
    checkSet("fillCache");
    // With either of the other forms set this does nothing, so callers need not know which form
    // they have.
    if (m_pNormal == nullptr && m_pDisk != nullptr)
        m_pDisk->fillCache(names);
}

unsigned int NGrammarArrayProxy::operator()(NString const& name) const {
    checkSet("operator()");
    if (m_pNormal != nullptr)
        return (*m_pNormal)(name);
    if (m_pDisk != nullptr)
        return (*m_pDisk)(name);
    return (*m_pFast)(name);
}

void NGrammarArrayProxy::setNetwork(unsigned int const& i, NFLogProbNetwork<unsigned short>& network) const {
    checkSet("name");
    if (m_pNormal != nullptr)
        return (*m_pNormal)[i].setNetwork(network);
    if (m_pDisk != nullptr)
        return (*m_pDisk)[i].setNetwork(network);
    // A fast record is given the token count and the score scale by its caller, so both are taken
    // from the list that holds it.
    m_pFast->record(i).setNetwork(network, m_pFast->firstTokenMap().size(), m_pFast->logProbScale());
}
