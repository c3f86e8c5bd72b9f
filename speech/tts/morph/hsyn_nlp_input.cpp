// Hangul to Johab, the readings of letters, digits and symbols, blanks and sentence cuts.
#include "hsyn_nlp_input.h"

#include <cstring>

#include "hsyn_nlp_hangul.h"
#include "hsyn_preprocess.h"

// These sets classify input characters and, through EndsIn, the last output byte. The latter works
// because the second byte of a Johab Hangul syllable starts at 0x41, above every character listed
// here.
const char SentenceEndCharacter[] = ";!?.";
const char BlankCharacter[] = "\t \r\n-:/()'\"";
const char ExceptionCharacter[] = ",";

namespace {

// One blank ends the current output word.
void WriteBlank(unsigned char* out, int* outidx, TTS_INFO* newtib) {
    // Does not look at what precedes it; callers that must not double a blank test the output
    // first. The byte counter restarts here because it measures the current word only.
    out[(*outidx)++] = ' ';
    out[*outidx] = 0;
    ++newtib->nNumberOfWordsPerSent;
    newtib->nNumberOfCharPerWord = 0;
}

bool EndsIn(const unsigned char* out, int outidx, const char* set) {
    // A zero byte is excluded because strchr would match it with the set's terminator.
    return outidx > 0 && out[outidx - 1] != 0 && std::strchr(set, out[outidx - 1]) != nullptr;
}

// Numbers the extended Hangul codes in order. Leads 0x81-0xA0 have 178 trails each (26 capitals,
// 26 small letters, 126 high bytes), which makes 32 * 178 = 5696; leads 0xA1-0xC5 have 84 each,
// reaching 8804; lead 0xC6 adds the last 18. So 0x81 0x61 gives 26 and 0xA1 0x41 gives 5696.
int ExtensionIndex(int lead, int trail) {
    int k;
    auto trailTerm = [trail](int thirdLow, int thirdHigh) {
        if (trail >= 'A' && trail <= 'Z')
            return trail - 0x41;
        if (trail >= 'a' && trail <= 'z')
            return trail - 0x47;
        if (trail >= thirdLow && trail <= thirdHigh)
            return trail - 0x4D;
        // Far enough below zero to be told from a real term by the -1000 tests.
        return -100000;
    };
    if (lead >= 0x81 && lead <= 0xA0) {
        int t = trailTerm(0x81, 0xFE);
        k = t < -1000 ? 8821 : (lead - 0x81) * 178 + t;
    } else if (lead >= 0xA1 && lead <= 0xC5) {
        int t = trailTerm(0x81, 0xA0);
        k = t < -1000 ? 8821 : (lead - 0xA1) * 84 + 5696 + t;
    } else if (lead == 0xC6 && trail >= 0x41 && trail <= 0x52) {
        k = 8804 + (trail - 0x41);
    } else {
        k = 0;
    }
    return k < 0 ? 0 : k > 8821 ? 8821 : k;
}

// Writes the reading of a CP949 text through the Hanja table; 0 when past the spelling limit.
void WriteReading(const char* reading, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    *outidx += conversion_New(reinterpret_cast<const unsigned char*>(reading), out + *outidx,
                              static_cast<int>(std::strlen(reading)), newtib);
}

// Scans a run of at most `limit` characters accepted by `take`, skipping a `joiner` that is
// followed by one; `ends[i]` is the input length after the i-th character.
template <typename Take>
int ScanRun(const unsigned char* in, char* run, int* ends, int limit, char joiner, Take take) {
    // For "1,234" the run is "1234", ends is 1, 3, 4, 5 and the result is 5. A joiner at the start
    // or before a foreign character stays unread. The run buffer needs limit + 1 bytes.
    int n = 0, i = 0;
    while (n < limit) {
        if (take(in[i])) {
            run[n] = static_cast<char>(in[i++]);
            ends[n++] = i;
        } else if (in[i] == joiner && n > 0 && take(in[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    run[n] = 0;
    return i;
}

bool IsLetter(unsigned char c) {
    return ISALPHA_NLP(static_cast<char>(c)) != 0;
}
bool IsDigit(unsigned char c) {
    return ISDIGIT_NLP(static_cast<char>(c)) != 0;
}

// Spells a run character by character; stops once the output has passed the limit.
int SpellRun(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib,
             int limit, char joiner, bool (*take)(unsigned char)) {
    // The callers' guards test the first character beforehand: an empty run returns 1 without
    // moving the input.
    char run[24];
    int ends[24];
    int scanned = ScanRun(in + *inidx, run, ends, limit, joiner, take);
    for (int i = 0; run[i] != 0; ++i) {
        WriteReading(Special1ByteHangul[Search1ByteCode(run[i])], out, outidx, newtib);
        // Only the characters already spelt are consumed, up to ends[i], so the rest of the run is
        // still there for the next sentence.
        if (*outidx > INPUT_SPELL_LIMIT) {
            *inidx += ends[i];
            return 1;
        }
    }
    *inidx += scanned;
    return 1;
}

}  // namespace

int Search1ByteCode(char src) {
    // Zero is handled apart since strchr would find the terminator, whose index lies past the
    // readings. An unlisted character shares index 0 with the first entry.
    const char* at = src == 0 ? nullptr : std::strchr(Special1ByteCode, src);
    return at == nullptr ? 0 : static_cast<int>(at - Special1ByteCode);
}

int KorTPP_Wan2Johab(const unsigned char* pszInput, unsigned char* pszOutput, int nLen, TTS_INFO* newtib) {
    int o = 0;
    pszOutput[0] = 0;
    if (nLen <= 0)
        return 0;
    int i = 0;
    while (i < nLen) {
        // The counter lives in the record and carries over between calls, so a word built two
        // bytes at a time by IsHangul is still cut at 14 syllables.
        if (newtib->nNumberOfCharPerWord >= INPUT_WORD_BYTES)
            WriteBlank(pszOutput, &o, newtib);
        const unsigned char lead = pszInput[i];
        // ASCII, a lone last byte and pairs refused by SIZECHECK are copied as they are and do not
        // count towards the word length.
        if (lead < 128 || nLen - i < 2 || !SIZECHECK(reinterpret_cast<const char*>(pszInput + i), 2)) {
            pszOutput[o++] = lead;
            i += 1;
        } else {
            const unsigned char trail = pszInput[i + 1];
            // The standard Hangul rows are a plain grid of 94 columns, so 0xB0 0xA2 is entry 1;
            // other pairs go through the extension table.
            unsigned short johab = lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE
                                       ? g_asKsTbl[(lead - 0xB0) * 94 + (trail - 0xA1)]
                                       : g_asExtKsTbl[ExtensionIndex(lead, trail)];
            pszOutput[o++] = static_cast<unsigned char>(johab >> 8);
            pszOutput[o++] = static_cast<unsigned char>(johab & 0xff);
            newtib->nNumberOfCharPerWord += 2;
            i += 2;
        }
        // A second cut, by input position. It resets the counter, so the check at the top adds no
        // further blank, and two-byte calls never reach it.
        if (i < nLen && i % INPUT_WORD_BYTES == 0)
            WriteBlank(pszOutput, &o, newtib);
    }
    pszOutput[o] = 0;
    return o;
}

int conversion_New(const unsigned char* InText, unsigned char* OutText, int nbyte, TTS_INFO* newtib) {
    int o = 0;
    for (int k = 0; k < nbyte / 2; ++k) {
        const int lead = InText[2 * k], trail = InText[2 * k + 1];
        // Pairs outside the table's rows are dropped without output.
        if (lead < 0xB0 || lead > 0xFD || trail < 0xA1 || trail > 0xFE)
            continue;
        // Cutting before a syllable instead of after one leaves no blank behind a word that ends
        // at exactly 28 bytes.
        if ((k != 0 && k % INPUT_WORD_BYTES == 0) || newtib->nNumberOfCharPerWord >= INPUT_WORD_BYTES)
            WriteBlank(OutText, &o, newtib);
        // Rows are 96 columns wide and start at trail 0xA0, two bytes per code: 0xB0 0xA1 is at
        // byte 2, and 78 rows fill the 14976 bytes.
        const unsigned char* code = PTD + ((lead - 0xB0) * 96 + (trail - 0xA0)) * 2;
        OutText[o++] = code[0];
        OutText[o++] = code[1];
        newtib->nNumberOfCharPerWord += 2;
    }
    OutText[o] = 0;
    return o;
}

int IsHangul(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    if (!IS2BYTECODE(static_cast<char>(in[*inidx])))
        return 0;
    *outidx += KorTPP_Wan2Johab(in + *inidx, out + *outidx, 2, newtib);
    *inidx += in[*inidx + 1] == 0 ? 1 : 2;
    return 1;
}

int GetAlphabet(char* eng, const unsigned char* in) {
    int ends[24];
    return ScanRun(in, eng, ends, 23, '\'', IsLetter);
}

// Keeps at most 16 digits, so num needs 17 bytes; separating commas are left out but counted in
// the returned length.
int GetNumeric(char* num, const unsigned char* in) {
    int ends[24];
    return ScanRun(in, num, ends, 16, ',', IsDigit);
}

int EngToSplitHan(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    return SpellRun(in, inidx, out, outidx, newtib, 23, '\'', IsLetter);
}

int IsEnglish(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    return IsLetter(in[*inidx]) ? EngToSplitHan(in, inidx, out, outidx, newtib) : 0;
}

int NumToSplitHan(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    return SpellRun(in, inidx, out, outidx, newtib, 16, ',', IsDigit);
}

int IsNumeric(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    return IsDigit(in[*inidx]) ? NumToSplitHan(in, inidx, out, outidx, newtib) : 0;
}

int Num_To_Korean_New(const char* num, char* kor) {
    kor[0] = 0;
    const int length = static_cast<int>(std::strlen(num));
    bool zero = true;
    for (int i = 0; i < length; ++i)
        zero = zero && num[i] == '0';
    // An empty string also counts as zero.
    if (zero) {
        std::strcpy(kor, DigitReadings[0]);
        return 1;
    }
    int pieces = 0;
    for (int i = 0; i < length; ++i) {
        // The place counted from the right, ones being 1. For "25", DigitReadings[2] goes with
        // NumberUnits[1], then DigitReadings[5] with NumberUnits[0].
        const int p = length - i;
        const int digit = num[i] - '0';
        if (digit == 0) {
            if ((p - 1) % 4 == 0 && kor[0] != 0) {
                std::strcat(kor, NumberUnits[p - 1]);
                std::strcat(kor, " ");
                ++pieces;
            }
        } else {
            // A 1 is read by its unit alone except in the ones place, so 11 is NumberUnits[1]
            // followed by DigitReadings[1].
            if (digit != 1 || p == 1)
                std::strcat(kor, DigitReadings[digit]);
            std::strcat(kor, NumberUnits[p - 1]);
            std::strcat(kor, " ");
            ++pieces;
        }
        if (p % 2 == 1 && i != length - 1)
            std::strcat(kor, " ");
    }
    // A trailing blank would become a word end in ConvertNumToHan and part the number from Hangul
    // written directly after it.
    for (int n = static_cast<int>(std::strlen(kor)); n > 0 && kor[n - 1] == ' '; --n)
        kor[n - 1] = 0;
    return pieces + 1;
}

int ConvertNumToHan(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    char num[24];
    int scanned = GetNumeric(num, in + *inidx);
    // GetNumeric stops at 16 digits, so a length of 16 means the number is too long to read as a
    // cardinal. Neither position has moved yet, which leaves the digits for another operation such
    // as IsNumeric.
    if (std::strlen(num) >= 16 || num[0] == 0)
        return 0;
    char kor[256];
    Num_To_Korean_New(num, kor);
    for (const char* c = kor; *c != 0;) {
        // Blanks are one byte and syllables two, so each syllable is converted by itself;
        // conversion_New on the whole text would lose the pairing after the first blank.
        if (*c == ' ') {
            WriteBlank(out, outidx, newtib);
            ++c;
        } else {
            *outidx += conversion_New(reinterpret_cast<const unsigned char*>(c), out + *outidx, 2, newtib);
            c += 2;
        }
    }
    *inidx += scanned;
    return 1;
}

int IsSentEndChar(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    const char c = static_cast<char>(in[*inidx]);
    if (c == 0 || std::strchr(SentenceEndCharacter, c) == nullptr)
        return 0;
    // A mark with nothing before it, or after a mark or blank, is consumed silently. Since a
    // written mark is followed by a blank, "?!" keeps just the '?'.
    if (*outidx == 0 || EndsIn(out, *outidx, SentenceEndCharacter) || EndsIn(out, *outidx, BlankCharacter) ||
        EndsIn(out, *outidx, ExceptionCharacter)) {
    } else if (c == '.' && IsDigit(in[*inidx + 1])) {
        // The point in "3.5" only parts the two numbers; writing it would make IsOneSentence end
        // the sentence there.
        WriteBlank(out, outidx, newtib);
    } else {
        out[(*outidx)++] = static_cast<unsigned char>(c);
        WriteBlank(out, outidx, newtib);
    }
    *inidx += 1;
    return 1;
}

int IsSpecial1ByteCode(const unsigned char* in, int* inidx, unsigned char* out, int* outidx,
                       TTS_INFO* newtib) {
    if (in[*inidx] == '%') {
        // Must be tried before IsBlank, whose set also holds '-': a minus before a digit would
        // otherwise be lost as a blank. Any other '-' is declined here.
        WriteReading(Special1ByteHangul[Search1ByteCode('%')], out, outidx, newtib);
    } else if (in[*inidx] == '-' && IsDigit(in[*inidx + 1])) {
        WriteReading(MinusReading, out, outidx, newtib);
        WriteBlank(out, outidx, newtib);
    } else {
        return 0;
    }
    *inidx += 1;
    return 1;
}

int IsBlank(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    if (in[*inidx] == 0 || std::strchr(BlankCharacter, in[*inidx]) == nullptr)
        return 0;
    // Leading blanks vanish and a run of them collapses to one, yet each is consumed.
    if (*outidx > 0 && !EndsIn(out, *outidx, BlankCharacter))
        WriteBlank(out, outidx, newtib);
    *inidx += 1;
    return 1;
}

int IsException(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib) {
    if (in[*inidx] != ',')
        return 0;
    // A comma is kept only directly after a word, and it does not end the sentence.
    if (*outidx > 0 && !EndsIn(out, *outidx, ExceptionCharacter) &&
        !EndsIn(out, *outidx, SentenceEndCharacter) && !EndsIn(out, *outidx, BlankCharacter)) {
        out[(*outidx)++] = ',';
        WriteBlank(out, outidx, newtib);
    }
    *inidx += 1;
    return 1;
}

int IsOneSentence(unsigned char* OutText, int* outidx, int* inidx, int prev_inidx, int prev_outidx,
                  TTS_INFO* newtib) {
    if (*outidx <= 0)
        return 0;
    // Counted in a copy, because when the sentence goes on the trailing blank must stay in the
    // output as the word's end.
    int trimmed = *outidx;
    while (trimmed > 0 && OutText[trimmed - 1] == ' ')
        --trimmed;
    if (trimmed < INPUT_SENTENCE_BYTES && newtib->nNumberOfWordsPerSent < INPUT_SENTENCE_WORDS) {
        if (trimmed > 0 && std::strchr(SentenceEndCharacter, OutText[trimmed - 1]) != nullptr) {
            *outidx = trimmed;
            OutText[trimmed] = 0;
            return 1;
        }
        return 0;
    }
    // Over a limit, the sentence falls back to the positions saved by the caller before its last
    // step, so the input of that step is read again for the next sentence.
    int cut = prev_outidx;
    while (cut > 0 && OutText[cut - 1] == ' ')
        --cut;
    *outidx = cut;
    OutText[cut] = 0;
    *inidx = prev_inidx;
    return 1;
}
