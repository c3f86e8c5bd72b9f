/*
 * Keeps name and value texts in the order they were added and answers a lookup with the newest
 * pair of that name, so a repeated name hides the earlier value instead of replacing it.
 */
#include "config/parameter_list.h"

#include <cstring>

#include "osal/debug.h"

namespace {
// Names that agree in their first 256 characters count as equal.
constexpr size_t PARAMETER_NAME_COMPARE = 256;

// Reports a missing text in the words of the pair that could not be made.
bool CheckParameterTexts(const char* pszParameter, const char* pszValue) {
    // Both texts are checked before returning, so a pair lacking both gives two reports.
    if (pszParameter == nullptr)
        DEBG_AssertFailed("pszParameter", "CParameterPair", __LINE__);
    if (pszValue == nullptr)
        DEBG_AssertFailed("pszValue", "CParameterPair", __LINE__);
    return pszParameter != nullptr && pszValue != nullptr;
}
}  // namespace

CParameterPair::CParameterPair(const char* name, const char* value) : m_strName(name), m_strValue(value) {}

void CParameterList::AddParameter(const char* name, const char* value) {
    if (!CheckParameterTexts(name, value))
        return;
    m_dqPairs.emplace_back(name, value);
}

const char* CParameterList::GetValue(const char* name) const {
    if (name == nullptr)
        return nullptr;
    for (auto it = m_dqPairs.rbegin(); it != m_dqPairs.rend(); ++it) {
        if (strncmp(it->GetParameter(), name, PARAMETER_NAME_COMPARE) == 0)
            return it->GetValue();
    }
    return nullptr;
}

void CParameterList::DeleteAll() {
    m_dqPairs.clear();
}
