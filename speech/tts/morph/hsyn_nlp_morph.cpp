// The analysis of one word: its letter graph, the search from its end towards its beginning
// and the unknown-word guess when no chain of candidates covers it.
#include "hsyn_nlp_morph.h"

#include <cstdio>
#include <cstring>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"

// PreMorphAn does not do this itself, so the cache carries over from word to word until this is
// called.
void ResetReadCache(MAContext* macptr) {
    macptr->reaPtr = -1;
}

// Returns 1 when a chain of candidates covers the word and 0 when the unknown-word guess was used.
int PreMorphAn(const char* kimmo, MAContext* macptr) {
    macptr->smPtr = -1;
    macptr->morPtr = -1;
    macptr->sizeOfMorphPool = MORPH_POOL_STEP;
    int length = static_cast<int>(std::strlen(kimmo));
    if (length + WORD_SPARE > INPUTW_SIZE) {
        std::fprintf(stderr, "ERROR: (macptr->kimmolen + __WSPARE__) > 300 \n");
        length = WORD_MAX_LETTERS;  // the graph holds the word's first 200 letters
    }
    macptr->kimmolen = length;
    // Six node steps per letter let the handlers cut one letter into halves or thirds; "ke" ends
    // at node 12.
    macptr->endNodeValue = static_cast<short>(6 * length);
    for (int k = 0; k < length; ++k) {
        const char lee = kimmo[k];
        const int type = whattype(lee);
        char start = 'o', end = 'o';
        if (type == 0 || type == 1) {
            end = 'x';
        } else if (type == 3 && std::strchr("NLBM", lee) == nullptr) {
            start = 'x';
        }
        macptr->inputWP[k] =
            MakeOneWord(static_cast<short>(6 * k), static_cast<short>(6 * k + 6), start, end, lee);
    }
    // The two slots of the alternative arcs carry no marks.
    for (int k = length; k < length + 2; ++k)
        macptr->inputWP[k] = MakeOneWord(-1, -1, 'x', 'x', 0);
    // Must follow the loops above, since it reads the letters from the arcs and writes its marks
    // into them.
    GetIrr(macptr);
    return MorphAn(macptr);
}

int MorphAn(MAContext* macptr) {
    const short E = macptr->endNodeValue;
    WSMPush(MakeOneWSM(static_cast<short>(GetFirstBegin(macptr->kimmolen, macptr)), E,
                       static_cast<short>(macptr->kimmolen - 1), 0, 0, E, 'R'),
            macptr);
    // The closing marker at the end node goes in first, because the search runs backwards and the
    // last morpheme needs a right neighbour.
    MorPush(MakeMor(0, 'x', E, E, E, nullptr, "", _FINAL_, '0', 32768, nkeys), macptr);
    const EntryFilter all{0, 0, true, nullptr};
    do {
        LookupWindow(all, macptr);
        const WSM& w = macptr->wordSM[macptr->smPtr];
        // Handlers run only for windows that reach the word's end, so shorter windows from the
        // same letter do not repeat them. The letter is fixed beforehand because the handlers push
        // windows of their own.
        if (w.end == E) {
            const int letter = GetLNodeIdx(w.begin, macptr);
            for (int h = 0; h < IRR_HANDLERS && letter < macptr->kimmolen; ++h)
                if (macptr->inputWP[letter].irr[h] == 'o')
                    irr_func[h](letter, macptr);
        }
    } while (GetNextWordPos('G', macptr) != 0);
    short wright = -1;
    short connect[MORPH_NEIGHBOURS];
    ConTest(macptr->morPtr, &wright, connect, 0, _INITI_, macptr);
    MorPush(MakeMor(0, 'x', 0, 0, wright, connect, "", _INITI_, '0', 0, nkeys), macptr);
    // `wright` is the end node only if the chain from the beginning reaches the word's end; it
    // stays -1 when nothing connects.
    if (wright != E) {
        PredictUnknown(macptr);
        return 0;
    }
    return 1;
}
