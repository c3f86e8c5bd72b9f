#pragma once
// The project's Korean converter run as the lexicon search runs it (15 records of 50-byte words
// and 400-byte phone strings): the pronunciations of the lexicon database of OUT/lex/ and of the
// transcripts the phone map is estimated on. The converter is one per process: one object at a time.
#include <string>

#include "g2p/g2p_param.h"

namespace OSAC {

class CKoreanConverter {
public:
    CKoreanConverter();
    ~CKoreanConverter();
    CKoreanConverter(const CKoreanConverter&) = delete;
    CKoreanConverter& operator=(const CKoreanConverter&) = delete;

    // The phones of one EUC-KR word, blank-separated ("c v Q s o"); false with `error` when the
    // converter did not open, refuses the word or gives more than one record for it.
    bool pronounce(const std::string& word, std::string* phones, std::string* error);

private:
    bool m_bOpen = false;
    char m_word[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER] = {};
    char m_phones[ZPH_G2P_MAX_WORDS][ZPH_G2P_PHONE_BUFFER] = {};
    _Word m_records[ZPH_G2P_MAX_WORDS] = {};
};

}  // namespace OSAC
