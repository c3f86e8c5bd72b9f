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

    // A parameter file of the service did not parse: its values are missing and the built-in
    // ones would silently take their place, so the service must not start on this list.
    void MarkUnreadable(const char* file) { m_strUnreadable = file != nullptr ? file : "?"; }
    // The (last) file that did not parse; null when every file was read.
    const char* GetUnreadableFile() const {
        return m_strUnreadable.empty() ? nullptr : m_strUnreadable.c_str();
    }

private:
    // Oldest first; lookups walk from the back. A deque keeps returned texts valid while pairs are added.
    std::deque<CParameterPair> m_dqPairs;
    std::string m_strUnreadable;
};
