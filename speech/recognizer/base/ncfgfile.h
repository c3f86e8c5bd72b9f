#pragma once
// NConfigFile: a key-value configuration file, one "KEY = VALUE" setting per line, "#" comment
// lines, no sections. The settings are kept as text and read through typed getters.
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "base/nstringhash.h"

class NConfigFile {
public:
    NConfigFile() : m_bInitialised(false) {}

    // Reads the file; every call starts from an empty table.
    void init(NString const& fileName);

    NLinkedList<NString> getKeys() const;
    NString const& sOpt(NString const& key) const;
    float fOpt(NString const& key) const;
    // "T" or "F" only.
    bool bOpt(NString const& key) const;
    int iOpt(NString const& key) const;

private:
    void checkInitialised(char const* getter) const;

    bool m_bInitialised;
    NStringHash<NString> m_settings;
};
