// The converted sentence of the language-processing driver: one pass over the normalised text
// that stops at the analyser's sentence length.
#include <cstring>

#include "hsyn_nlp_input.h"

// Returns the number of input bytes read, or 0 when there is nothing to say, which includes input
// that was read but left no output.
int PreprocessText(const char* InText, char* OutText, TTS_INFO* newtib) {
    newtib->nNumberOfWordsPerSent = 0;
    newtib->nNumberOfCharPerWord = 0;
    newtib->nTextBufferLength = static_cast<int32_t>(std::strlen(newtib->pcTextBuffer));
    OutText[0] = 0;
    if (newtib->nTextBufferLength - newtib->nTextBuffPos < 1)
        return 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(InText);
    unsigned char* out = reinterpret_cast<unsigned char*>(OutText);
    int inidx = 0, outidx = 0;
    // The limit is tested before each operation, so OutText needs room beyond it for one
    // operation's output, the added full stop and the closing zero.
    while (in[inidx] != 0 && outidx < PREPROCESS_OUTPUT_STOP) {
        if (in[inidx] >= 0x80) {
            if (in[inidx + 1] == 0)
                break;  // a lead byte without its trail byte ends the text
            IsHangul(in, &inidx, out, &outidx, newtib);
        } else if (IsEnglish(in, &inidx, out, &outidx, newtib) == 0 &&
                   IsNumeric(in, &inidx, out, &outidx, newtib) == 0 &&
                   IsSentEndChar(in, &inidx, out, &outidx, newtib) == 0 &&
                   IsSpecial1ByteCode(in, &inidx, out, &outidx, newtib) == 0 &&
                   IsBlank(in, &inidx, out, &outidx, newtib) == 0 &&
                   IsException(in, &inidx, out, &outidx, newtib) == 0) {
            // A byte that no operation takes is skipped; without this step the loop would stay on
            // it.
            ++inidx;
        }
    }
    while (outidx > 0 && out[outidx - 1] == ' ')
        --outidx;
    if (outidx == 0) {
        OutText[0] = 0;
        return 0;
    }
    // The text handed on must end in a sentence mark: "a, " loses its blank and becomes "a.", and
    // "a" becomes "a." too.
    if (out[outidx - 1] == ',')
        out[outidx - 1] = '.';
    else if (std::strchr(SentenceEndCharacter, out[outidx - 1]) == nullptr)
        out[outidx++] = '.';
    out[outidx] = 0;
    return inidx;
}
