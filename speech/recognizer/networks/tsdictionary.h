#pragma once
// TSDictionary: the engine's phone set and pronunciation dictionary, each loaded once from its
// file, the phone set first.
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "networks/ndict.h"

class TSDictionary {
public:
    TSDictionary() : m_dict(&m_phoneSet), m_bPhoneSetLoaded(false), m_bDictLoaded(false) {}
    TSDictionary(TSDictionary const&) = delete;
    TSDictionary& operator=(TSDictionary const&) = delete;

    void loadPhoneSet(NString const& file);
    void loadDictionary(NString const& file);
    NTokenMap const* phoneSetP() const;
    NPronDict const* dictP() const;

private:
    NTokenMap m_phoneSet;
    NPronDict m_dict;
    bool m_bPhoneSetLoaded;
    bool m_bDictLoaded;
};
