#include "front_end_phones.h"

#include <cstring>

#include "hangul_charset.h"
#include "hsyn_nlp_info.h"
#include "hsyn_nlp_phrasing.h"
#include "hsyn_nlp_prosody_record.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_tag_line.h"

namespace {

constexpr size_t kPhoneLimit = 198;

// The letter of a phone code of the prosodic record, '-' where the code names none.
char Letter(unsigned char code) {
    static const char kOnsets[] = "gGndDrmbBsS-jJcktph";          // codes 2 to 20
    static const char kVowels[] = "aeAEv--eVEowy--yOuWyY--UfIi";  // codes 35 to 61
    if (code >= 2 && code <= 20)
        return kOnsets[code - 2];
    if (code >= 35 && code <= 61)
        return kVowels[code - 35];
    switch (code) {
        case 66:
            return 'K';
        case 69:
            return 'N';
        case 72:
            return 'T';
        case 73:
            return 'L';
        case 81:
            return 'M';
        case 83:
            return 'P';
        case 87:
            return 'Q';
        default:
            return '-';
    }
}

struct Entry {
    char phone;
    unsigned char bnd;
};

// The ㅢ, h and r adjustments of connected speech over the entries of a sentence.
void Adjust(std::vector<Entry>* entries) {
    std::vector<Entry>& e = *entries;
    const size_t n = e.size();
    for (size_t j = 1; j < n; ++j) {
        char& c = e[j].phone;
        char& before = e[j - 1].phone;
        const unsigned char pb = e[j - 1].bnd;
        if (c == 'I' && pb < 2) {
            const unsigned char own = e[j].bnd;
            if (own == 0 || j + 3 == n || own >= 3)
                c = 'i';
            else if (before == 'E')
                c = j == 1 || e[j - 2].bnd != 0 ? 'i' : 'e';
            else if (j < 2)
                c = 'e';
            else
                c = e[j - 2].phone == 'j' && before == 'u' && (j == 2 || e[j - 3].bnd != 0) ? 'i' : 'e';
        } else if (c == 'H') {
            if (pb != 0) {
                c = 'h';
            } else if (before == 'N') {
                before = 'n', c = 'C';
            } else if (before == 'M') {
                before = 'm', c = 'F';
            } else if (before == 'L') {
                before = 'r', c = 'R';
            } else {
                c = before == 'Q' ? 'X' : 'h';
            }
        } else if (c == 'r' && pb == 0) {
            if (before == 'T')
                before = 'N', c = 'n';
            else if (before == 'P')
                before = 'M', c = 'n';
            else if (before == 'M' || before == 'Q')
                c = 'n';
            else if (before == 'N')
                before = 'L', c = 'l';
        }
    }
}

std::string Utf8(const char* johab) {
    std::vector<char> cp949(std::strlen(johab) + 1);
    std::string text;
    if (!JohabToCp949(johab, cp949.data()) || !OSAC::ConvertText("UTF-8", "CP949", cp949.data(), &text))
        return std::string();
    return text;
}

std::string WrittenText(const SENTENCE& sentence) {
    std::string text;
    for (int w = 0; w < sentence.nNumberOfWords && w < SENTENCE_WORDS; ++w) {
        const std::string word = Utf8(sentence.PT[w].WORD);
        if (!word.empty())
            text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

}  // namespace

PhoneString RecordPhones(const SENTENCE& sentence, int syllables) {
    std::vector<Entry> entries;
    int w = 0, inWord = 0;
    const auto wordSyllables = [&](int word) { return sentence.Word[word].wLen / 2; };
    for (int k = 0; k < syllables && k < SENT_SYLLABLES; ++k) {
        while (w < sentence.nNumberOfWords && inWord >= wordSyllables(w))
            ++w, inWord = 0;
        if (w >= sentence.nNumberOfWords)
            break;
        const POSTAG& pt = sentence.PT[w];
        const bool last = ++inWord == wordSyllables(w);
        const CART_INFO& c = Cinfo[k];
        const int type = c.Dsylltype;
        const int count = type == 3 ? 3 : (type == 0 ? 1 : 2);
        for (int p = 0; p < count; ++p) {
            char letter = Letter(c.Pinfo[p].Dcphone);
            const bool onset = p == 0 && (type == 1 || type == 3);
            if (onset && !entries.empty()) {
                const Entry& before = entries.back();
                if (letter == 'r' && before.phone == 'L' && before.bnd == 0)
                    letter = 'l';
                else if (letter == 'h' && before.bnd == 0)
                    letter = 'H';
            }
            const bool vowel = (type == 0 && p == 0) || (type == 1 && p == 1);
            if (last && vowel && (letter == 'I' || letter == 'i') && pt.CodeNum > 0 &&
                std::strcmp(pt.Code_A[pt.CodeNum - 1], "JCM") == 0)
                letter = 'e';
            const unsigned char bnd = last && p == count - 1 ? static_cast<unsigned char>(pt.BI) : 0;
            entries.push_back(Entry{letter, bnd});
        }
    }
    Adjust(&entries);
    PhoneString out;
    const auto append = [&out](char letter, unsigned char bnd) {
        out.letters += letter;
        out.boundaries.push_back(bnd);
    };
    append('#', 3);
    append('#', 3);
    for (const Entry& e : entries) {
        append(e.phone, e.bnd);
        if (e.bnd >= 3) {
            append('#', 3);
            append('#', 3);
        }
    }
    if (out.letters.size() > kPhoneLimit) {
        out.letters.resize(kPhoneLimit - 1);
        out.boundaries.resize(kPhoneLimit - 1);
    }
    return out;
}

bool FrontEndPhones(const std::string& utf8, std::vector<SentencePhones>* sentences, std::string* problem) {
    sentences->clear();
    std::string cp949;
    if (!OSAC::ConvertText("CP949", "UTF-8", utf8, &cp949)) {
        *problem = "not UTF-8 text of Korean";
        return false;
    }
    const auto phrase = [sentences](SENTENCE& record, TTS_INFO& info) {
        if (record.nNumberOfWords <= 0)
            return;
        GetIPInfo(&record);
        GetCartInfo(&info);
        SentencePhones sentence{WrittenText(record), RecordPhones(record, record.nNumberOfSyllables)};
        if (sentence.phones.letters.size() > 2)
            sentences->push_back(sentence);
    };
    if (!TagSentences(cp949, phrase, problem))
        return false;
    if (sentences->empty()) {
        *problem = "no word to read";
        return false;
    }
    return true;
}
