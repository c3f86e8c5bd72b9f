// The tagging entry: tagger, pronunciation rules and the word-and-tag sentence record.
#include "hsyn_nlp_sentence.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_pron.h"

namespace {

struct PosMap {
    const char* internal;
    const char* record;
};
const PosMap POS_MapTable[52] = {
    {"sc", "SYM_COMMA"}, {"se", "SYM_PERIOD"}, {"sl", "SYM_OPEN"},  {"sr", "SYM_CLOSE"}, {"sd", "SYM_DASH"},
    {"su", "SYM_OTHER"}, {"sy", "SYM_OTHER"},  {"so", "SYM_OTHER"}, {"fw", "F"},         {"nb", "NNN"},
    {"nc", "NC"},        {"na", "NCA"},        {"ns", "NCS"},       {"nr", "NPROPER"},   {"nu", "NBU"},
    {"nd", "NB"},        {"np", "NPP"},        {"nm", "NPD"},       {"ni", "NC"},        {"nn", "NN"},
    {"vb", "PV"},        {"vj", "PA"},         {"vi", "PAD"},       {"vx", "AUXV"},      {"dn", "M"},
    {"dm", "MD"},        {"di", "M"},          {"du", "MN"},        {"ad", "A"},         {"am", "A"},
    {"ai", "A"},         {"ac", "ADW"},        {"ps", "JCS"},       {"po", "JCO"},       {"pd", "JCM"},
    {"pv", "JCV"},       {"pa", "JCA"},        {"pp", "COP"},       {"pt", "JX"},        {"px", "JX"},
    {"pc", "JCJ"},       {"ec", "ECS"},        {"ex", "ECX"},       {"ed", "ETM"},       {"en", "ETN"},
    {"ep", "PREF"},      {"ef", "EF"},         {"xn", "SUFFIX"},    {"xv", "XPV"},       {"xj", "XPA"},
    {"xa", "xa"},        {"it", "I"}};

// Copies at most `limit` bytes of `from` without cutting a two-byte character.
void CopyWhole(char* to, const char* from, int limit) {
    const int n = WholeCharacters(from, limit);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// The three-byte form of a word fits the phoneme string: its text is cut to whole syllables.
void PutWrittenForm(EojeolInfo* e, const char* text) {
    char kept[EOJEOL_FORM_LIMIT + 1];
    int n = 0, size = 0;
    while (text[n] != 0) {
        const int bytes = static_cast<unsigned char>(text[n]) >= 0x80 && text[n + 1] != 0 ? 2 : 1;
        const int form = bytes == 2 ? 3 : 1;
        if (size + form > EOJEOL_FORM_LIMIT || n + bytes > EOJEOL_FORM_LIMIT)
            break;
        size += form;
        n += bytes;
    }
    std::memcpy(kept, text, n);
    kept[n] = 0;
    char readform[EOJEOL_BYTES], alphcat[EOJEOL_BYTES];
    GetJohabNCat(readform, alphcat, kept);
    e->numreadform = SizeofStr(kept);
    std::memcpy(e->readform, readform, e->numreadform + 2);
    std::memcpy(e->alphcat, alphcat, e->numreadform + 3);
}

void Collapse(POSTAG& pt, const char* text) {
    CopyWhole(pt.Code_W[0], text, sizeof pt.Code_W[0] - 1);
    copyPosMap(pt.Code_A[0], "ad");
    pt.CodeNum = 1;
}

}  // namespace

int copyPosMap(char* out, const char* in) {
    for (const PosMap& map : POS_MapTable) {
        if (std::strcmp(map.internal, in) == 0) {
            std::strcpy(out, map.record);
            return 1;
        }
    }
    out[0] = 0;
    return 0;
}

int AnalSyl(const char* inbuf, int incount, char* outbuf) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(inbuf);
    int o = 0;
    for (int i = 0; i + 1 < incount; i += 2) {
        outbuf[o++] = static_cast<char>(in[i] >> 2 & 31);
        outbuf[o++] = static_cast<char>((in[i] & 3) << 3 | in[i + 1] >> 5);
        outbuf[o++] = static_cast<char>(in[i + 1] & 31);
    }
    return 3 * (incount + 1) / 2;
}

int GetPunctuationIndex(char punc) {
    switch (punc) {
        case ' ':
            return 0;
        case ',':
            return 1;
        case '.':
            return 2;
        case '?':
            return 3;
        case '!':
            return 4;
        default:
            return 5;
    }
}

void GetPhonemeString(TextAnalysis* textanalysis, MAContext* macptr) {
    Word& word = textanalysis->word;
    std::unique_ptr<EojeolInfo[]> eojeols(new EojeolInfo[TA_WORDS]());
    int path[BEST_PATH_SIZE], reversed[BEST_PATH_SIZE];
    const int pathlen = WalkBestPath(reversed, macptr);
    if (pathlen >= BEST_PATH_SIZE)
        std::fprintf(stderr, "ERROR: (pathlen+1) > 500 in bestPath \n");
    for (int k = 0; k < pathlen; ++k)
        path[k] = reversed[pathlen - 1 - k];
    int begpath[TA_WORDS], endpath[TA_WORDS];
    int words = 0;
    for (int k = 0, begin = 0; k < pathlen; ++k) {
        if (macptr->senP[path[k]].end_mark != 'o')
            continue;
        if (words + 1 > TA_WORDS) {
            std::fprintf(stderr, "ERROR: (wordnum+1) > 150  in eojpaths[0] and eojpaths[1] \n");
            break;
        }
        begpath[words] = begin;
        endpath[words++] = k;
        begin = k + 1;
    }
    if (words > word.num)
        words = word.num;  // the text analysis holds the words its morphemes were cut into
    for (int w = 0; w < words; ++w)
        PutWrittenForm(&eojeols[w], word.text[w]);
    ReadTran(path, begpath, endpath, eojeols.get(), words, pathlen, macptr);
    for (int w = 0; w < words; ++w) {
        const EojeolInfo& e = eojeols[w];
        Phoneme& p = word.phonemeinfo[w];
        const int n = e.numreadform;
        std::memcpy(p.phonestr, e.readform, n + 1);
        std::memcpy(p.alphcat, e.alphcat, n + 1);
        p.alphcat[n] = 0;
        for (int i = 0; i <= n; ++i) {
            p.alphtag[i] = static_cast<unsigned char>(e.alphtag[i] - 48);
            p.morphseq[i] = e.ordinal[i];
        }
        encodejohab(reinterpret_cast<const char*>(p.phonestr), reinterpret_cast<char*>(p.phstring),
                    reinterpret_cast<const char*>(e.alphcat));
    }
    for (int w = words; w < word.num; ++w)
        std::memset(&word.phonemeinfo[w], 0, sizeof word.phonemeinfo[w]);
}

void GetTagsFromTA(SENTENCE* pSentence, const TextAnalysis* ta) {
    const Word& word = ta->word;
    const int words = word.num < SENTENCE_WORDS ? word.num : SENTENCE_WORDS;
    for (int w = 0; w < words; ++w) {
        POSTAG& pt = pSentence->PT[w];
        const Morpheme& list = word.morphemeList[w];
        CopyWhole(pt.WORD, word.text[w], WORD_BYTES - 1);
        CopyWhole(pt.WORD_SORI, reinterpret_cast<const char*>(word.phonemeinfo[w].phstring), WORD_BYTES - 1);
        const int n = list.num < WORD_MORPHEMES ? list.num : WORD_MORPHEMES;
        if (list.num > 0 && list.posidx[list.num - 1] == POS_XA) {
            Collapse(pt, word.text[w]);
            continue;
        }
        pt.CodeNum = static_cast<short>(n);
        for (int i = 0; i < n; ++i) {
            CopyWhole(pt.Code_W[i], list.morpheme[i], sizeof pt.Code_W[i] - 1);
            copyPosMap(pt.Code_A[i], list.pos[i]);
        }
    }
    for (int w = 0; w < words; ++w) {
        POSTAG& pt = pSentence->PT[w];
        if (pt.CodeNum > 0 && std::strcmp(pt.Code_A[pt.CodeNum - 1], "xa") == 0)
            Collapse(pt, word.text[w]);
    }
    pSentence->nNumberOfSyllables = 0;
    for (int w = 0; w < words; ++w) {
        SWORD& sw = pSentence->Word[w];
        // The two-byte form drops a punctuation byte that would leave it odd; the record's
        // pronounced word keeps it.
        const char* sori = pSentence->PT[w].WORD_SORI;
        int length = static_cast<int>(std::strlen(sori));
        length -= length % 2;
        std::memcpy(sw.pcHan2ByteCode, sori, length);
        sw.pcHan2ByteCode[length] = 0;
        sw.wLen = static_cast<short>(length);
        AnalSyl(sw.pcHan2ByteCode, length, sw.pcHan3ByteCode);
        pSentence->nNumberOfSyllables = static_cast<short>(pSentence->nNumberOfSyllables + length / 2);
    }
}

void GetPosTagging(const char* pcText, SENTENCE* pSentence) {
    std::unique_ptr<MAContext> context(new MAContext());
    std::unique_ptr<TextAnalysis> ta(new TextAnalysis());
    std::unique_ptr<short[]> indShift(new short[BEST_PATH_SIZE * 40]());
    MAT(pcText, context.get());
    GetTextAnalysis(context.get(), ta.get());
    GetPhonemeString(ta.get(), context.get());
    const int words = ta->word.num < SENTENCE_WORDS ? ta->word.num : SENTENCE_WORDS;
    for (int w = 0; w < words; ++w) {
        const Phoneme& p = ta->word.phonemeinfo[w];
        const int n = static_cast<int>(std::strlen(reinterpret_cast<const char*>(p.phonestr)));
        short bi = 2;
        if (n > 0 && p.alphcat[n - 1] == 'X' && p.phonestr[n - 1] != ' ') {
            const char last = static_cast<char>(p.phonestr[n - 1]);
            if (last == ',' || last == '.' || last == '!')
                bi = 3;
            else if (last == '?')
                bi = 4;
        }
        pSentence->PT[w].BI = bi;
    }
    pSentence->nNumberOfWords = static_cast<short>(words);
    GetTagsFromTA(pSentence, ta.get());
}
