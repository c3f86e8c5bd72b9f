/*
 * Opens the process-wide converter for an object's lifetime and sends one word per call through
 * it, taking the phones from the first record's buffer.
 */
#include "vrdata_korean.h"

#include "g2p/g2p_interface.h"

namespace OSAC {

CKoreanConverter::CKoreanConverter() {
    // The records point into this object's own buffers, where pronounce() reads the result; a
    // copied object would still point here.
    for (int i = 0; i < ZPH_G2P_MAX_WORDS; ++i)
        m_records[i] = {m_word[i], m_phones[i], 0, 0};
    _ZPH_G2P_Param param = {};
    param.language = ZPH_G2P_LANG_KR;
    m_bOpen = ZPH_G2P_Open(&param) <= ZPH_G2P_SUCCESS_LIMIT;
}

CKoreanConverter::~CKoreanConverter() {
    if (m_bOpen)
        ZPH_G2P_Close();
}

bool CKoreanConverter::pronounce(const std::string& word, std::string* phones, std::string* error) {
    if (!m_bOpen) {
        *error = "the Korean converter does not open";
        return false;
    }
    int count = ZPH_G2P_MAX_WORDS;
    const unsigned code = ZPH_G2P_Run(word.c_str(), m_records, &count);
    if (code > ZPH_G2P_SUCCESS_LIMIT || count != 1 || m_phones[0][0] == '\0') {
        *error = "the Korean converter refuses the word " + word + " (code " + std::to_string(code) + ")";
        return false;
    }
    *phones = m_phones[0];
    return true;
}

}  // namespace OSAC
