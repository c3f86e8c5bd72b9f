// Looking a window up and placing its items as candidate morphemes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_morph.h"

namespace {

// A pre-analysed split: its segments pushed from the last to the first, each inner one with the
// one pushed before it as its only neighbour.
// False when the split's join marks do not fit the window.
bool PlaceSplit(const char* item, int mtPtr, MAContext* m) {
    const WSM& w = m->wordSM[m->smPtr];
    PreMor segments[INFO_ITEM_SIZE];
    JoinMark marks{};
    int n = DecodePreMor(segments, item + 1, &marks);
    if (n == 0)
        return false;
    // '$' demands that the window touch that edge of the word and '+' that it stop short of it: a
    // window over nodes 0 to 18 of a 24-node word takes only a split marked "$+".
    if (marks.lmark != (w.begin == 0 ? '$' : '+') || marks.rmark != (w.end == m->endNodeValue ? '$' : '+'))
        return false;
    int probs[INFO_ITEM_SIZE];
    GetPreProbs(segments, n, probs);
    // An 'F' split displaces what the pool holds above the newest live candidate that starts at
    // the window's end, including candidates placed by earlier items of the same key. Neighbours
    // have lower indices than the candidates that list them, so popping from the top leaves no
    // link to a dropped one. Index 0 stays in any case.
    if (item[0] == 'F') {
        while (m->morPtr > 0 && !(m->morphP[m->morPtr].left == w.end && m->morphP[m->morPtr].wright != -1))
            --m->morPtr;
        if (mtPtr > m->morPtr)
            mtPtr = m->morPtr;
    }
    short maxwright = -1;
    short connect[MORPH_NEIGHBOURS];
    ConTest(mtPtr, &maxwright, connect, w.end, segments[n - 1].pos, m);
    const char* last = reinterpret_cast<const char*>(segments[n - 1].word);
    int pushed = MorPush(MakeMor(1, 'x', n == 1 ? w.begin : -1, w.end, maxwright, connect, last,
                                 segments[n - 1].pos, '0', probs[n - 1], getphash(last)),
                         m);
    // Only the first segment gets the window's begin as its left; the others have -1. ConTest
    // matches on left, so a path can enter the split only at its first segment, and a chain cut
    // off by a full pool stays unreachable.
    for (int j = n - 2; j >= 0 && pushed >= 0; --j) {
        const short one[2] = {static_cast<short>(pushed), -1};
        const char* word = reinterpret_cast<const char*>(segments[j].word);
        pushed = MorPush(MakeMor(1, segments[j].mark == '*' ? 'o' : 'x', j == 0 ? w.begin : -1, -1, maxwright,
                                 one, word, segments[j].pos, '0', probs[j], getphash(word)),
                         m);
    }
    return true;
}

}  // namespace

Morph MakeMor(short env, char end_mark, short left, short right, short wright, const short* nidx,
              const char* word, char pos, char irr, int prob, int hashval) {
    Morph morph{};
    morph.env = env;
    morph.end_mark = end_mark;
    morph.left = left;
    morph.right = right;
    morph.wright = wright;
    // The zeroed list would name candidate 0 as a neighbour; -1 makes it empty when nidx is null.
    morph.nidx[0] = -1;
    if (nidx != nullptr)
        IdxCopy(morph.nidx, nidx);
    MorphCopy(reinterpret_cast<char*>(morph.word), word, static_cast<int>(std::strlen(word)));
    morph.pos = pos;
    morph.irr = irr;
    morph.prob = prob;
    morph.hashval = hashval;
    return morph;
}

int MorPush(const Morph& morph, MAContext* macptr) {
    // sizeOfMorphPool is a moving limit within the fixed array: with 50 candidates stored under a
    // limit of 50, the next push raises it to 100 and goes to index 50. With 500 stored it would
    // become 550, so it is set back to 500 and the push fails with -1.
    if (macptr->morPtr + 1 >= macptr->sizeOfMorphPool) {
        macptr->sizeOfMorphPool += MORPH_POOL_STEP;
        if (macptr->sizeOfMorphPool > MORPH_POOL_SIZE) {
            // Reported on standard error: standard output belongs to the tools' results.
            std::fprintf(stderr, "ERROR: macptr->sizeOfMorphPool > 500  \n");
            macptr->sizeOfMorphPool = MORPH_POOL_SIZE;
            if (macptr->morPtr + 1 >= MORPH_POOL_SIZE)
                return -1;
        }
    }
    macptr->morphP[++macptr->morPtr] = morph;
    return macptr->morPtr;
}

void ReadPush(const char* orgForm, const char* readForm, char pos, MAContext* macptr) {
    if (macptr->reaPtr + 1 >= READ_CASH_SIZE)
        return;
    ReadCash& entry = macptr->readP[++macptr->reaPtr];
    std::snprintf(entry.orgForm, sizeof entry.orgForm, "%s", orgForm);
    std::snprintf(entry.readForm, sizeof entry.readForm, "%s", readForm);
    entry.pos = pos;
}

int FindRead(const char* inWord, char, char* outWord, MAContext* macptr) {
    // Oldest entry first, so the first reading pushed for a form wins, and the tag argument plays
    // no part. outWord needs room for 50 bytes and is left untouched on a miss.
    for (int i = 0; i <= macptr->reaPtr; ++i)
        if (std::strcmp(macptr->readP[i].orgForm, inWord) == 0) {
            std::strcpy(outWord, macptr->readP[i].readForm);
            return 255;
        }
    return 0;
}

int IdxCopy(short* to, const short* from) {
    int n = 0;
    while (n < MORPH_NEIGHBOURS - 1 && from[n] != -1) {
        to[n] = from[n];
        ++n;
    }
    to[n] = -1;
    return n;
}

void MorphCopy(char* to, const char* from, int len) {
    if (len > MORPH_WORD_SIZE - 1)
        len = MORPH_WORD_SIZE - 1;
    std::memcpy(to, from, len);
    to[len] = 0;
}

int SplitStr(char to[INFO_ITEMS][INFO_ITEM_SIZE], const char* from) {
    int rows = 0;
    while (*from != 0 && rows < INFO_ITEMS) {
        while (*from == ' ')
            ++from;
        if (*from == 0)
            break;
        int n = 0;
        for (; *from != 0 && *from != ' '; ++from)
            if (n < INFO_ITEM_SIZE - 1)
                to[rows][n++] = *from;
        to[rows++][n] = 0;
    }
    return rows;
}

// Segments: letters, the tag code and a mark ('+', '*' or '$'); a '*' after a vowel letter
// is the final ㅇ of the letters, not a mark.
int DecodePreMor(PreMor* premor, const char* str, JoinMark* joinmark) {
    if (str[0] == 0 || str[1] == 0)
        return 0;
    joinmark->lmark = str[0];
    joinmark->rmark = str[1];
    int count = 0, n = 0;
    char letters[MORPH_WORD_SIZE + 1];
    // With tag codes X and Y, "$$gaX+gaY$" gives two segments: the '+' finds the letters g, a, X
    // and takes X as the tag and "ga" as the word, then the last '$' closes "ga" with Y. Letters
    // after the last mark are dropped.
    for (const char* c = str + 2; *c != 0 && count < INFO_ITEM_SIZE; ++c) {
        bool mark =
            (*c == '+' || *c == '$' || (*c == '*' && n >= 2 && whattype(letters[n - 1]) != 2)) && n >= 2;
        if (!mark) {
            if (n < MORPH_WORD_SIZE)
                letters[n++] = *c;
            continue;
        }
        premor[count].pos = letters[n - 1];
        premor[count].mark = *c;
        MorphCopy(reinterpret_cast<char*>(premor[count].word), letters, n - 1);
        ++count;
        n = 0;
    }
    return count;
}

void GetPreProbs(const PreMor* premor, int count, int* probs) {
    for (int s = 0; s < count; ++s) {
        char info[INFO_ITEMS][INFO_ITEM_SIZE];
        int itemProbs[INFO_ITEMS], numInfo = 0;
        // Each segment is priced as a word of its own, from the first 'T' item with its tag,
        // whatever the irregular mark. A segment the dictionary lacks, or lacks under that tag,
        // keeps 0.
        RealLookupDict(reinterpret_cast<const char*>(premor[s].word), info, itemProbs, &numInfo);
        probs[s] = 0;
        for (int i = 0; i < numInfo; ++i)
            if (info[i][0] == 'T' && info[i][1] == premor[s].pos) {
                probs[s] = itemProbs[i];
                break;
            }
    }
}

int RealLookupDict(const char* entry, char info[INFO_ITEMS][INFO_ITEM_SIZE], int* probs, int* numInfo) {
    *numInfo = 0;
    datum key{};
    size_t length = std::strlen(entry);
    if (length == 0 || length + 1 > sizeof key.dptr)
        return nkeys;
    std::memcpy(key.dptr, entry, length + 1);
    key.dsize = static_cast<int>(length) + 1;
    datum result = db_fetch(key);
    if (result.dsize == nkeys)
        return nkeys;
    *numInfo = SplitStr(info, result.dptr);
    // "Tb019" reads as tag 'b', mark '0' and the number 19 for LexicalProb. The check of
    // info[i][2] keeps info[i] + 3 from pointing behind the terminator of a short item.
    for (int i = 0; i < *numInfo; ++i)
        probs[i] = info[i][0] == 'T' && info[i][1] != 0 && info[i][2] != 0
                       ? LexicalProb(std::atoi(info[i] + 3), info[i][1])
                       : 0;
    return result.dsize;
}

void ConTest(int mtPtr, short* maxwright, short* connect, short morEnd, char tag, MAContext* macptr) {
    int n = 0;
    *maxwright = -1;
    auto take = [&](int index) {
        if (n >= MORPH_NEIGHBOURS - 1)
            return;
        connect[n++] = static_cast<short>(index);
        // The largest wright among the neighbours is handed on leftwards: neighbours with 12 and
        // 24 give 24. It stays -1 when nothing follows, which marks the new candidate as a dead
        // end for later tests.
        if (macptr->morphP[index].wright > *maxwright)
            *maxwright = macptr->morphP[index].wright;
    };
    for (int i = mtPtr < macptr->morPtr ? mtPtr : macptr->morPtr; i >= 0; --i) {
        const Morph& m = macptr->morphP[i];
        if (m.left != morEnd || m.wright == -1 || !TagFollows(tag, m.pos))
            continue;
        // An _INT_ candidate is never linked itself. The morpheme is joined straight to the
        // neighbours behind it, without testing their tags against this one.
        if (m.pos == _INT_) {
            // Transparent only after a letter that closes a syllable.
            if (whattype(GetLeeOnRIdx(morEnd, macptr)) == 3)
                for (int k = 0; m.nidx[k] != -1 && k < MORPH_NEIGHBOURS; ++k)
                    take(m.nidx[k]);
            continue;
        }
        take(i);
    }
    connect[n] = -1;
}

void PutFilteredEntry(const char* entry, char info[INFO_ITEMS][INFO_ITEM_SIZE], const int* probs, int numInfo,
                      int hashval, const EntryFilter& filter, MAContext* macptr) {
    // Fixed before anything is placed, so that the readings of one key are tested against earlier
    // candidates only and not against each other.
    const int mtPtr = macptr->morPtr;
    const WSM& w = macptr->wordSM[macptr->smPtr];
    for (int i = 0; i < numInfo; ++i) {
        const char* item = info[i];
        if (item[0] == 'T' && item[1] != 0) {
            // A tag list overrides category and mark. 'P' splits do not come through here and are
            // placed under any filter.
            if (filter.tags != nullptr
                    ? std::strchr(filter.tags, item[1]) == nullptr
                    : filter.category != 0 && (!CatCheck(filter.category, item[1]) || item[2] != filter.irr))
                continue;
            short maxwright = -1;
            short connect[MORPH_NEIGHBOURS];
            ConTest(mtPtr, &maxwright, connect, w.end, item[1], macptr);
            MorPush(MakeMor(static_cast<short>(macptr->smPtr), 'x', w.begin, w.end, maxwright, connect, entry,
                            item[1], item[2], probs[i], hashval),
                    macptr);
        } else if (item[0] == 'R' && filter.readings && std::strlen(item) >= 2) {
            char reading[INFO_ITEM_SIZE];
            // The first character is the kind and the last the tag, hence length - 2: "Rabcx"
            // stores the reading "abc" with tag x.
            MorphCopy(reading, item + 1, static_cast<int>(std::strlen(item)) - 2);
            ReadPush(entry, reading, item[std::strlen(item) - 1], macptr);
        } else if (item[0] == 'P' || (item[0] == 'F' && filter.readings)) {
            // A placed 'F' split ends the list, so items behind it have no effect; one whose join
            // marks do not fit is skipped and the list goes on.
            if (PlaceSplit(item, mtPtr, macptr) && item[0] == 'F')
                return;
        }
    }
}

void PutEntry(const char* entry, char info[INFO_ITEMS][INFO_ITEM_SIZE], const int* probs, int numInfo,
              int hashval, MAContext* macptr) {
    PutFilteredEntry(entry, info, probs, numInfo, hashval, EntryFilter{0, 0, true, nullptr}, macptr);
}

void LookupWindow(const EntryFilter& filter, MAContext* macptr) {
    char entry[MORPH_WORD_SIZE];
    MakeWord(entry, macptr);
    if (entry[0] == 0)
        return;
    char info[INFO_ITEMS][INFO_ITEM_SIZE];
    int probs[INFO_ITEMS], numInfo = 0;
    // The fetched dsize serves as the candidates' hashval; a missing key leaves numInfo at 0, so
    // nothing is placed.
    int hashval = RealLookupDict(entry, info, probs, &numInfo);
    PutFilteredEntry(entry, info, probs, numInfo, hashval, filter, macptr);
}

Morph_Part GetPartMorph(int idx, MAContext* macptr) {
    const Morph& m = macptr->morphP[idx];
    return Morph_Part{m.env, m.left, m.right, m.wright};
}
