// The normalisation driver: one message of at most 200 bytes of CP949 text through the
// readers and rules in their fixed order, alternating between the two 300-byte buffers.
#include "hsyn_preprocess.h"

#include <cstring>

#include "hsyn_preprocess_edit.h"
#include "hsyn_preprocess_words.h"

namespace {

constexpr int kResultLimit = 199;

void CopyInto(char* to, const char* from) {
    std::memset(to, 0, OSAC::kTextBuffer);
    std::strncpy(to, from, OSAC::kTextBuffer - 1);
}

// The length of the longest prefix of at most `limit` bytes that ends on a character.
int CharacterCut(const char* text, int limit) {
    int at = 0;
    while (text[at] != 0) {
        const int step = PREIS2BYTECODE(text[at]) && text[at + 1] != 0 ? 2 : 1;
        if (at + step > limit)
            break;
        at += step;
    }
    return at;
}

// Bytes that begin no CP949 character (a lead byte at the end of the text, or one whose next
// byte cannot follow a lead byte) become blanks, so that every step sees whole characters.
void BlankBrokenCodes(char* text) {
    for (int i = 0; text[i] != 0; i++) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80)
            continue;
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0x80 || lead == 0xFF || trail < 0x41 || trail == 0xFF)
            text[i] = ' ';
        else
            i++;
    }
}

}  // namespace

int Preprocess(char* tmp_in, char* tmp_out) {
    char* T = tmp_in;
    char* R = tmp_out;
    const int mode = g_INIT_MODE;
    // A message longer than the buffers hold is taken up to its last whole character.
    T[CharacterCut(T, OSAC::kTextBuffer - 1)] = 0;
    BlankBrokenCodes(T);

    const int preFlag = mode != 6 ? Check_PreFlag(T) : 0;
    if (mode == 6)
        CopyInto(R, T);
    else
        read_Emoticon(T, R);
    if (do_Read(R) == 0) {
        if (mode == 0 || mode == 4 || mode == 5 || mode == 6) {
            std::memset(R, 0, OSAC::kTextBuffer);
            return 0;
        }
        CopyInto(R, kPictureNotice);
        return 34;
    }
    read_Special(R, T);
    read_twoSpecial(T, R);
    if (mode == 6)
        read_English(R, T);
    else
        CopyInto(T, R);
    Spacing_NUM_ALPHA_before_HAN(T);
    readPhoneNumberFormat(T, R);
    // The pronunciation spellings are read by the date step: it works on their result.
    readExtraPron(R, T);
    readDateFormat(T, R);
    preprocessName(T, R);
    read_Number(R, T);
    ProcessExString(T);
    ProcessSentEnd_Char(T);
    ProcessSmile(T);
    ProcessFirstWord(T);
    ProcessSentEbook(T);
    if (preFlag == 1)
        ProcessSentEnd(T);
    CopyInto(R, T);
    const int length = static_cast<int>(std::strlen(R));
    if (length + 1 > 200) {
        // Cut on a character so that the result stays valid text.
        const int cut = CharacterCut(R, kResultLimit);
        std::memset(R + cut, 0, OSAC::kTextBuffer - cut);
        return cut + 1;
    }
    return length + 1;
}
