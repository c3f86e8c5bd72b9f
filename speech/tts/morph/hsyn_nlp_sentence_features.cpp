// Per-word features of a break predictor: the content tags, syllable counts, punctuation and
// neighbours of every word of the text analysis.
#include <cstdio>
#include <cstring>

#include "hsyn_nlp_sentence.h"

void GetPosInfo(int* Dlpos, int* Drpos, const int* posidx, int num) {
    if (num > BEST_PATH_SIZE) {
        std::fprintf(stderr, "ERROR: num > 500  in num, %d \n", num);
        num = BEST_PATH_SIZE;
    }
    int kept[BEST_PATH_SIZE];
    int n = 0;
    for (int i = 0; i < num; ++i)
        if (posidx[i] >= POS_NC)
            kept[n++] = posidx[i];
    struct Pair {
        int left, right, joined;
    };
    static const Pair pairs[] = {{POS_NS, POS_XJ, POS_VJ},
                                 {POS_NS, POS_XA, POS_AD},
                                 {POS_NA, POS_XV, POS_VB},
                                 {POS_NC, POS_XN, POS_NC},
                                 {POS_VJ, POS_XA, POS_AD}};
    int joined[BEST_PATH_SIZE];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        int tag = kept[i];
        for (const Pair& pair : pairs) {
            if (i + 1 < n && kept[i] == pair.left && kept[i + 1] == pair.right) {
                tag = pair.joined;
                ++i;
                break;
            }
        }
        joined[m++] = tag;
    }
    *Dlpos = m > 0 ? joined[0] : 0;
    *Drpos = m > 0 ? joined[m - 1] : 0;
}

void GetBIFeature(const TextAnalysis* ta, ProsodyGen* pg) {
    PWord& pw = pg->pword;
    pw.num = ta->word.num;
    if (pw.num > TA_WORDS) {
        std::fprintf(stderr, "ERROR: ( pg->pword.num > 150 ) pg->pword.num = %d \n", pw.num);
        pw.num = TA_WORDS;
    }
    for (int w = 0; w < pw.num; ++w) {
        const Phoneme& p = ta->word.phonemeinfo[w];
        const Morpheme& list = ta->word.morphemeList[w];
        WordF& f = pw.wf[w];
        const int wordlen = static_cast<int>(std::strlen(reinterpret_cast<const char*>(p.phonestr)));
        if (wordlen + 2 > 200)
            std::fprintf(stderr, "ERROR: (wordlen+2) > 200  (wordlen+2) = %d \n", wordlen + 2);
        f.hanstrlen = 0;
        int firstHangul = -1, lastHangul = -1;
        for (int i = 0; i < wordlen && f.hanstrlen < 199; ++i) {
            if (p.alphcat[i] != 'H' && p.alphcat[i] != 'U')
                continue;
            f.hanstr[f.hanstrlen++] = p.phonestr[i];
            if (firstHangul < 0)
                firstHangul = i;
            lastHangul = i;
        }
        f.hanstr[f.hanstrlen] = 0;
        f.Csylls = f.hanstrlen / 3;
        pw.punc[w] =
            wordlen > 0 && p.alphcat[wordlen - 1] == 'X' ? static_cast<char>(p.phonestr[wordlen - 1]) : ' ';
        f.Dpunc = GetPunctuationIndex(pw.punc[w]);
        GetPosInfo(&f.Dlpos, &f.Drpos, list.posidx, list.num);
        auto hashOf = [&](int byte) {
            const int k = byte < 0 ? -1 : p.morphseq[byte];
            return k >= 0 && k < list.num ? list.morphid[k] : 0;
        };
        f.Dlmorph = hashOf(firstHangul);
        f.Drmorph = hashOf(lastHangul);
    }
    for (int w = 0; w < pw.num; ++w) {
        WordF& f = pw.wf[w];
        if (w + 1 < pw.num) {
            const WordF& next = pw.wf[w + 1];
            f.Dnlpos = next.Dlpos;
            f.Dnrpos = next.Drpos;
            f.Dnlmorph = next.Dlmorph;
            f.Dnrmorph = next.Drmorph;
            f.Dnpunc = next.Dpunc;
            f.Cnsylls = next.Csylls;
        } else {
            f.Dnlpos = f.Dnrpos = 0;
            f.Dnlmorph = f.Dnrmorph = 80000;
            f.Dnpunc = 2;
            f.Cnsylls = 0;
        }
        const WordF* before = w > 0 ? &pw.wf[w - 1] : nullptr;
        f.Dblpos = before != nullptr ? before->Dlpos : 0;
        f.Dbrpos = before != nullptr ? before->Drpos : 0;
        f.Cbsylls = before != nullptr ? before->Csylls : 0;
        f.Dloc = 2;
        if (w == 0)
            f.Dloc = 0;
        if (w == 1)
            f.Dloc = 1;
        if (w == pw.num - 2)
            f.Dloc = 3;
        if (w == pw.num - 1)
            f.Dloc = 4;
        f.Cbssylls = f.Cbsylls + f.Csylls;
        f.Csnsylls = f.Csylls + f.Cnsylls;
    }
}
