/*
 * Loads the phone set and then the dictionary spelled in it, each guarded by a flag that is raised
 * only after its file was read.
 */
#include "networks/tsdictionary.h"

#include "base/nerror.h"

void TSDictionary::loadPhoneSet(NString const& file) {
    if (m_bPhoneSetLoaded)
        Error::chuck("TSDictionary::loadPhoneSet() - phoneset already loaded");
    m_phoneSet.read(file);
    // The dictionary was bound to the phone set while that was still empty, so it is told about
    // the new contents.
    m_dict.followPhoneSet();
    m_bPhoneSetLoaded = true;
}

void TSDictionary::loadDictionary(NString const& file) {
    if (m_bDictLoaded)
        Error::chuck("TSDictionary::loadDictionary() - dictionary already loaded");
    if (!m_bPhoneSetLoaded)
        Error::chuck("TSDictionary::loadDictionary() - phoneset not loaded");
    m_dict.read(file, TalemontFormat);
    m_dict.initReverseLookup();
    m_bDictLoaded = true;
}

// A loaded dictionary implies a loaded phone set, so one flag suffices.
NTokenMap const* TSDictionary::phoneSetP() const {
    if (!m_bDictLoaded)
        Error::chuck("TSDictionary::phoneSetP() - dictionary not loaded");
    return &m_phoneSet;
}

NPronDict const* TSDictionary::dictP() const {
    if (!m_bDictLoaded)
        Error::chuck("TSDictionary::dictP() - dictionary not loaded");
    return &m_dict;
}
