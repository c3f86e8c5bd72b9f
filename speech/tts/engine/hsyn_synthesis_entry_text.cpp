/*
 * Holds one text in a static buffer between PUSH_TEXT and POP_TEXT, and adds the name suffix in
 * place. Both keep to fixed buffer sizes, terminator included.
 */
#include "hsyn_synthesis_entry_text.h"

#include <cstring>

#include "hsyn_nlp_tagger.h"
#include "hsyn_synthesis_entry_words.h"

unsigned char szTTSBUF[TTS_TEXT_BUFFER];

void PUSH_TEXT(unsigned char* szInput) {
    const char* text = reinterpret_cast<const char*>(szInput);
    if (text == nullptr)
        text = "";
    // The terminator needs a byte too, so 199 bytes fit and 200 do not.
    if (std::strlen(text) >= sizeof szTTSBUF)
        text = kTextTooLong;
    std::memcpy(szTTSBUF, text, std::strlen(text) + 1);
}

unsigned char* POP_TEXT() {
    return szTTSBUF;
}

void CheckName(unsigned char* ment, int) {
    if (ment == nullptr)
        return;
    char* name = reinterpret_cast<char*>(ment);
    const size_t suffix = std::strlen(kNameSuffix);
    // The suffix takes 4 bytes in CP949, which leaves 200 - 1 - 4 = 195 for the name.
    const size_t room = TTS_NAME_BUFFER - 1 - suffix;
    const size_t end = static_cast<size_t>(WholeCharacters(name, static_cast<int>(room)));
    std::memcpy(name + end, kNameSuffix, suffix + 1);
}
