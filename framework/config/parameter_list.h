#pragma once
// A service's configuration parameters: name/value texts read from its parameter files.
#include <deque>
#include <string>

class CParameterPair {
public:
    CParameterPair(const char* name, const char* value);
    const char* GetParameter() const { return m_strName.c_str(); }
    const char* GetValue() const { return m_strValue.c_str(); }

private:
    std::string m_strName;
    std::string m_strValue;
};

// Lookups find the most recently added pair of a name, so a value read later overrides an
// earlier one ("general.xml", read last, overrides the service's own files).
class CParameterList {
public:
    CParameterList() = default;
    ~CParameterList() { DeleteAll(); }
    CParameterList(const CParameterList&) = delete;
    CParameterList& operator=(const CParameterList&) = delete;

    // A null name or value is reported and not added.
    void AddParameter(const char* name, const char* value);
    // Exact letter case over at most 256 characters; null when absent.
    const char* GetValue(const char* name) const;
    void DeleteAll();
    int GetCount() const { return static_cast<int>(m_dqPairs.size()); }

private:
    // Oldest first; lookups walk from the back. A deque keeps returned texts valid while pairs are added.
    std::deque<CParameterPair> m_dqPairs;
};
