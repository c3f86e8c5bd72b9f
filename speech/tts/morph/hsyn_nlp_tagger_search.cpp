// The best path through the sentence lattice and the text analysis read from it: the words'
// texts and their morphemes with tag names, tag indices and dictionary hash indices.
#include <climits>
#include <cstdio>
#include <cstring>

#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_tagger.h"

int g_bestpath[BEST_PATH_SIZE];

namespace {

// The score of a node that no path reaches; far below any path's sum, far from overflow.
constexpr int kUnreached = INT_MIN / 4;

int TagOf(const Sentence& node) {
    const int tag = node.pos - '0';
    return tag >= 0 && tag < TAG_COUNT ? tag : POS_FIN;
}

}  // namespace

int WholeCharacters(const char* text, int limit) {
    int n = 0;
    while (text[n] != 0) {
        const int size = static_cast<unsigned char>(text[n]) >= 0x80 && text[n + 1] != 0 ? 2 : 1;
        if (n + size > limit)
            break;
        n += size;
    }
    return n;
}

void Viterbi(MAContext* macptr) {
    Sentence* senP = macptr->senP;
    senP[0].curprob = 0;
    senP[0].back = -1;
    for (int i = 1; i <= macptr->senPtr; ++i) {
        Sentence& node = senP[i];
        node.curprob = kUnreached;
        node.back = -1;
        for (int k = 0; k < SEN_LINKS - 1 && node.bidx[k] != -1; ++k) {
            const Sentence& p = senP[node.bidx[k]];
            if (p.curprob == kUnreached)
                continue;
            const int score = tranprob[TagOf(p)][TagOf(node)] + p.curprob + node.prob;
            if (node.back == -1 || score > node.curprob) {
                node.curprob = score;
                node.back = node.bidx[k];
            }
        }
    }
}

int WalkBestPath(int* path, MAContext* macptr) {
    int length = 0;
    bool reported = false;
    for (int i = macptr->senP[macptr->senPtr].back; i > 0; i = macptr->senP[i].back) {
        if (length >= BEST_PATH_SIZE) {
            if (!reported)
                std::fprintf(stderr, "ERROR: sizepath > 500  in bestpath \n");
            reported = true;
            continue;  // the walk goes on to its start; the nodes nearest the end are kept
        }
        path[length++] = i;
    }
    return length;
}

void GetBestPath(int* pathlen, MAContext* macptr) {
    *pathlen = WalkBestPath(g_bestpath, macptr);
}

void GetTextAnalysis(MAContext* macptr, TextAnalysis* textanalysis) {
    int path[BEST_PATH_SIZE];
    int pathlen = WalkBestPath(path, macptr);
    if (pathlen + 1 > TA_MORPHEMES) {
        std::fprintf(stderr, "ERROR: (pathlen+1) > 200  \n");
        pathlen = TA_MORPHEMES - 1;
    }
    Word& word = textanalysis->word;
    int words = 0, ends[TA_WORDS];
    macptr->idxbuff[0] = 0;
    for (int k = 0; k < pathlen; ++k) {
        const Sentence& node = macptr->senP[path[pathlen - 1 - k]];
        const char* letters = reinterpret_cast<const char*>(node.word);
        char johab[2 * MORPH_WORD_SIZE + 2];
        const char* text = TagOf(node) >= POS_NC && kimmo2han(letters, johab) != 0 ? johab : letters;
        MorphCopy(macptr->morphbuff[k], text, WholeCharacters(text, MORPH_WORD_SIZE - 1));
        std::memcpy(macptr->posbuff[k], posTags[TagOf(node)], sizeof macptr->posbuff[k]);
        macptr->posidxbuff[k] = TagOf(node);
        macptr->morphidbuff[k] = node.hashval;
        if (node.end_mark != 'o')
            continue;
        if (words == TA_WORDS) {
            std::fprintf(stderr, "ERROR: wordnum > 150  in textanalysis->word \n");
            pathlen = k + 1;
            break;
        }
        ends[words] = node.sent_end;
        macptr->idxbuff[++words] = k + 1;
        if (words == TA_WORDS)
            pathlen = k + 1;
    }
    word.num = words;
    // Each word's text is the blank-separated piece of the sentence that holds its last node, so
    // that a word the analysis dropped never shifts the texts of the words after it.
    std::memcpy(macptr->tabuf, macptr->buffer, sizeof macptr->tabuf);
    const int length = static_cast<int>(std::strlen(macptr->tabuf));
    int start[SENTENCE_BYTES];
    for (int i = 0, piece = 0; i < length; ++i) {
        if (macptr->tabuf[i] == ' ') {
            piece = i + 1;
            start[i] = i;
        } else {
            start[i] = piece;
        }
        if (static_cast<unsigned char>(macptr->tabuf[i]) >= 0x80 && i + 1 < length) {
            start[i + 1] = piece;  // a two-byte character stays whole
            ++i;
        }
    }
    for (int i = 0; i < length; ++i)
        if (macptr->tabuf[i] == ' ')
            macptr->tabuf[i] = 0;
    for (int w = 0; w < words; ++w) {
        const int end = ends[w] < length ? ends[w] : length - 1;
        word.text[w] = macptr->tabuf + (end >= 0 ? start[end] : length);
        Morpheme& list = word.morphemeList[w];
        list.num = macptr->idxbuff[w + 1] - macptr->idxbuff[w];
        list.morpheme = &macptr->morphbuff[macptr->idxbuff[w]];
        list.pos = &macptr->posbuff[macptr->idxbuff[w]];
        list.posidx = &macptr->posidxbuff[macptr->idxbuff[w]];
        list.morphid = &macptr->morphidbuff[macptr->idxbuff[w]];
    }
}
