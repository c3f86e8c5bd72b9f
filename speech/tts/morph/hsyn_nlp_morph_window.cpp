// Windows over a word's letter graph: the span being looked up and its stepping from the end of
// the word towards its beginning.
#include <cstring>

#include "hsyn_nlp_morph.h"

namespace {

WSM& Top(MAContext* m) {
    return m->wordSM[m->smPtr];
}

// The arc among entries top..0 (highest first) that ends / begins at `node`; -1 if none.
int ArcEndingAt(short node, int top, const MAContext* m) {
    for (int i = top; i >= 0; --i)
        if (m->inputWP[i].right == node)
            return i;
    return -1;
}

int ArcStartingAt(short node, int top, const MAContext* m) {
    for (int i = top; i >= 0; --i)
        if (m->inputWP[i].left == node)
            return i;
    return -1;
}

// One morpheme start further left: to the next letter that may begin a morpheme or to `ini`.
void GetNBegin(WSM* w, const MAContext* m) {
    while (w->begin > w->ini) {
        int arc = ArcEndingAt(w->begin, w->top, m);
        if (arc < 0 || m->inputWP[arc].left >= w->begin) {
            w->begin = w->ini;
            return;
        }
        w->begin = m->inputWP[arc].left;
        if (m->inputWP[arc].start == 'o')
            return;
    }
}

// One morpheme end further right: to the next letter that may end a morpheme or to `fin`.
void GetNEnd(WSM* w, const MAContext* m) {
    while (w->end < w->fin) {
        int arc = ArcStartingAt(w->end, w->top, m);
        if (arc < 0 || m->inputWP[arc].right <= w->end) {
            w->end = w->fin;
            return;
        }
        w->end = m->inputWP[arc].right;
        if (m->inputWP[arc].end == 'o')
            return;
    }
}

// An end short of `fin` is kept only where a complete right part of the word begins.
void Validate(WSM* w, const MAContext* m) {
    while (w->end < w->fin) {
        for (int i = 0; i <= m->morPtr; ++i)
            if (m->morphP[i].left == w->end && m->morphP[i].wright == m->endNodeValue)
                return;
        GetNEnd(w, m);
    }
}

}  // namespace

WSM MakeOneWSM(short begin, short end, short top, short bottom, short ini, short fin, char direct) {
    return WSM{begin, end, top, bottom, ini, fin, direct};
}

InputW MakeOneWord(short left, short right, char start, char end, char lee) {
    InputW arc{left, right, start, end, lee, {}};
    std::memset(arc.irr, ' ', sizeof arc.irr);
    return arc;
}

void WSMPush(const WSM& wsm, MAContext* macptr) {
    if (macptr->smPtr + 1 >= WSM_DEPTH)
        return;
    macptr->wordSM[++macptr->smPtr] = wsm;
}

void WSMPop(MAContext* macptr) {
    if (macptr->smPtr >= 0)
        --macptr->smPtr;
}

void MakeWord(char* entry, MAContext* macptr) {
    const WSM& w = Top(macptr);
    int n = 0;
    char letters[MORPH_WORD_SIZE];
    if (w.direct == 'L') {
        for (short node = w.end; node > w.begin && n < MORPH_WORD_SIZE - 1;) {
            int arc = ArcEndingAt(node, w.top, macptr);
            if (arc < 0 || macptr->inputWP[arc].left >= node)
                break;
            letters[n++] = macptr->inputWP[arc].lee;
            node = macptr->inputWP[arc].left;
        }
        for (int i = 0; i < n; ++i)
            entry[i] = letters[n - 1 - i];
    } else {
        for (short node = w.begin; node < w.end && n < MORPH_WORD_SIZE - 1;) {
            int arc = ArcStartingAt(node, w.top, macptr);
            if (arc < 0 || macptr->inputWP[arc].right <= node)
                break;
            entry[n++] = macptr->inputWP[arc].lee;
            node = macptr->inputWP[arc].right;
        }
    }
    entry[n] = 0;
}

int GetNextWordPos(char control, MAContext* macptr) {
    WSM& w = Top(macptr);
    if (w.begin == w.ini && w.end == w.fin)
        return 0;
    // A window that cannot move in its direction is done (its other side is fixed).
    if ((control == 'L' && w.begin == w.ini) || (control == 'R' && w.end == w.fin))
        return 0;
    if (control == 'L') {
        GetNBegin(&w, macptr);
        return 1;
    }
    if (control == 'G' && w.end == w.fin) {
        GetNBegin(&w, macptr);
        w.end = w.begin;
        GetNEnd(&w, macptr);
    } else {
        GetNEnd(&w, macptr);
    }
    Validate(&w, macptr);
    return 1;
}

int GetFirstBegin(int strl, MAContext* macptr) {
    for (int k = strl - 1; k >= 0; --k)
        if (macptr->inputWP[k].start == 'o')
            return macptr->inputWP[k].left;
    return 0;
}

char GetLeeOnRIdx(short morRight, MAContext* macptr) {
    int top = macptr->smPtr >= 0 ? Top(macptr).top : macptr->kimmolen - 1;
    int arc = ArcEndingAt(morRight, top, macptr);
    return arc < 0 ? 'x' : macptr->inputWP[arc].lee;
}

int GetLNodeIdx(short lnode, MAContext* macptr) {
    for (int k = 0; k < macptr->kimmolen; ++k)
        if (macptr->inputWP[k].left == lnode)
            return k;
    return macptr->kimmolen;
}
