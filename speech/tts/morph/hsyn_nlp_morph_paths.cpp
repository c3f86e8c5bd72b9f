// The complete analyses of an analysed word: every path of candidates from the start candidate
// to the end candidate, best first by the sum of their lexical log probabilities.
#include <algorithm>
#include <cstring>
#include <vector>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_morph.h"

namespace {

// Paths are enumerated up to this many; a word of the robot's text has a few dozen.
constexpr int kMaxPaths = 4096;

struct Walk {
    const MAContext* m;
    std::vector<WordAnalysis> paths;
    WordAnalysis current;

    void From(int index) {
        if (static_cast<int>(paths.size()) >= kMaxPaths)
            return;
        if (index == 0) {
            paths.push_back(current);
            return;
        }
        const Morph& morph = m->morphP[index];
        if (current.count >= static_cast<int>(sizeof current.morphs / sizeof current.morphs[0]))
            return;
        current.morphs[current.count++] = static_cast<short>(index);
        current.prob += morph.prob;
        for (int k = 0; k < MORPH_NEIGHBOURS && morph.nidx[k] != -1; ++k)
            if (morph.nidx[k] < index)  // neighbours stand below: no path returns
                From(morph.nidx[k]);
        current.prob -= morph.prob;
        --current.count;
    }
};

bool SameMorphemes(const MAContext* m, const WordAnalysis& a, const WordAnalysis& b) {
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i) {
        const Morph& x = m->morphP[a.morphs[i]];
        const Morph& y = m->morphP[b.morphs[i]];
        if (x.pos != y.pos ||
            std::strcmp(reinterpret_cast<const char*>(x.word), reinterpret_cast<const char*>(y.word)))
            return false;
    }
    return true;
}

}  // namespace

int CollectAnalyses(const MAContext* macptr, WordAnalysis* out, int max) {
    if (macptr->morPtr < 0 || macptr->morphP[macptr->morPtr].pos != _INITI_)
        return 0;
    Walk walk{macptr, {}, {}};
    const Morph& start = macptr->morphP[macptr->morPtr];
    for (int k = 0; k < MORPH_NEIGHBOURS && start.nidx[k] != -1; ++k)
        walk.From(start.nidx[k]);
    std::stable_sort(walk.paths.begin(), walk.paths.end(),
                     [](const WordAnalysis& a, const WordAnalysis& b) { return a.prob > b.prob; });
    int n = 0;
    for (const WordAnalysis& path : walk.paths) {
        if (n >= max)
            break;
        bool repeated = false;
        for (int i = 0; i < n && !repeated; ++i)
            repeated = SameMorphemes(macptr, out[i], path);
        if (!repeated && path.count > 0)
            out[n++] = path;
    }
    return n;
}
