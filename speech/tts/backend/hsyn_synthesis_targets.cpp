/*
 * Turns a phone string with its boundary, pitch and duration arrays into diphone targets and hands
 * them to the unit search. BuildUnitTargets first spreads the per-phone values into file-level
 * arrays, then walks neighbouring phone pairs, and FillTarget reads those arrays to complete each
 * record. Synthesis_Text builds straight into MC, runs the selection and resets the playback
 * counters. Because the arrays are shared and cleared on every build, two builds must not overlap.
 */
#include "hsyn_synthesis_targets.h"

#include <cstring>

#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_select.h"
#include "hsyn_synthesis_wave.h"

namespace {

uint8_t tpit[TTS_MAX_PHONES];
// Indexed by the left phone of a diphone: [i][0] belongs to phone i, [i][1] to phone i + 1.
uint8_t tdur[TTS_MAX_PHONES][2];
uint8_t tp_d[TTS_MAX_PHONES];
uint8_t td_d[TTS_MAX_PHONES][2];
int g_targetCount = 0;

// The phone string seen through bounds: letters outside it are pauses, targets outside it 0.
struct Phones {
    int n;
    const unsigned char* p;

    uint8_t Letter(int i) const { return (i >= 0 && i < n) ? p[i] : '#'; }
    int Position(int i) const { return PhoneDigit(qv_CH, Letter(i), 3); }
};

// Syllable positions as Phones::Position returns them; any other value makes pick yield 0.
enum { kOnset = 0, kNucleus = 1, kCoda = 2 };

// Fills out with nucleus pitches: [0] the left phone's syllable, [1] the right phone's, [2] the
// syllable before the left phone's, [3] the one after the right phone's. It steps over neighbours
// by their position in the syllable. With a nucleus at i, an onset at i - 1 and a coda at i - 2,
// the previous nucleus is at i - 3.
void ContextPitch(const Phones& ph, int i, uint8_t out[4]) {
    // Offsets run from -4 to +5, so near the ends they leave the string and must read as 0.
    auto P = [&](int j) -> uint8_t { return (i + j >= 0 && i + j < ph.n) ? tpit[i + j] : 0; };
    auto ch = [&](int j) { return ph.Position(i + j); };
    auto pick = [&](int cls, uint8_t onset, uint8_t nucleus, uint8_t coda) -> uint8_t {
        return cls == kOnset ? onset : cls == kNucleus ? nucleus : cls == kCoda ? coda : 0;
    };
    out[0] = pick(ch(0), P(1), P(0), P(-1));
    switch (ch(0)) {
        case kOnset:
            out[2] = pick(ch(-1), 0, P(-1), P(-2));
            break;
        case kNucleus: {
            const uint8_t before = ch(-2) == kNucleus ? P(-2) : ch(-2) == kCoda ? P(-3) : 0;
            out[2] = pick(ch(-1), before, P(-1), P(-2));
            break;
        }
        case kCoda: {
            const uint8_t before = ch(-3) == kNucleus ? P(-3) : ch(-3) == kCoda ? P(-4) : 0;
            out[2] = pick(ch(-2), before, P(-2), P(-3));
            break;
        }
        default:
            out[2] = 0;
            break;
    }
    out[1] = pick(ch(1), P(2), P(1), P(0));
    switch (ch(1)) {
        case kOnset: {
            const uint8_t after = ch(4) == kOnset ? P(5) : ch(4) == kNucleus ? P(4) : 0;
            out[3] = pick(ch(3), P(4), P(3), after);
            break;
        }
        case kNucleus: {
            const uint8_t after = ch(3) == kOnset ? P(4) : ch(3) == kNucleus ? P(3) : 0;
            out[3] = pick(ch(2), P(3), P(2), after);
            break;
        }
        case kCoda:
            out[3] = pick(ch(2), P(3), P(2), 0);
            break;
        default:
            out[3] = 0;
            break;
    }
}

// Class 0 is unvoiced and class 2 only after a boundary above 1; the rest count as voiced.
uint8_t Voiced(uint8_t letter, uint8_t boundaryBefore) {
    const int uv = PhoneDigit(qv_UV, letter, 0);
    return (uv == 0 || (uv == 2 && boundaryBefore > 1)) ? 0 : 1;
}

// Needs 1 <= i < n - 2, which the caller's loop ensures: b[i - 1] and b[i + 2] are read without a
// check of their own.
void FillTarget(Mul_Cand& t, const Phones& ph, const unsigned char* b, int i) {
    const unsigned char* p = ph.p;
    const int n = ph.n;
    std::memset(&t, 0, sizeof t);
    // An 'l' turns into 'r' unless an 'L' precedes it: "##la##" gives "#r", "ra", while "##Lla##"
    // keeps "Ll", "la".
    t.cph[0] = (p[i] == 'l' && ph.Letter(i - 1) != 'L') ? 'r' : p[i];
    t.cph[1] = (p[i + 1] == 'l' && p[i] != 'L') ? 'r' : p[i + 1];
    t.lrph[0] = ph.Letter(i - 1);
    t.lrph[1] = ph.Letter(i + 2);
    // Once the near neighbour is a pause, the outer one is a pause too, so context does not reach
    // across it. The index tests also keep p[i - 2] and p[i + 3] inside the string.
    t.lrph2[0] = (i < 2 || t.lrph[0] == '#') ? '#' : p[i - 2];
    t.lrph2[1] = (i >= n - 3 || t.lrph[1] == '#') ? '#' : p[i + 3];
    t.lcrbnd[0] = b[i - 1];
    t.lcrbnd[1] = b[i];
    // With a pause on the right, the boundary before it is repeated instead of reading the one
    // after it.
    t.lcrbnd[2] = t.cph[1] == '#' ? b[i] : b[i + 1];
    t.bnd2[0] = i < 2 ? 3 : (t.lrph[0] == '#' ? t.lcrbnd[0] : b[i - 2]);
    t.bnd2[1] = t.lrph[1] == '#' ? t.lcrbnd[2] : b[i + 2];
    for (int s = 0; s < 2; ++s) {
        t.tdur[s] = tdur[i][s];
        t.td_d[s] = td_d[i][s];
        t.tpit[s] = tpit[i + s];
        t.tp_d[s] = tp_d[i + s];
    }
    t.cuv[0] = Voiced(p[i], b[i - 1]);
    t.cuv[1] = Voiced(p[i + 1], b[i]);
    ContextPitch(ph, i, t.tpit2);
    const int pos = ph.Position(i);
    // Set when the left phone closes its syllable: a coda, or a nucleus with no coda behind it.
    t.bIsBndSyllable = (pos == kCoda || (pos == kNucleus && ph.Position(i + 1) != kCoda)) ? 1 : 0;

    int32_t first, count;
    switch (LookupDiphone(p[i], p[i + 1], b[i], &first, &count)) {
        case DiphoneFound::Direct:
        case DiphoneFound::Replacement:
            t.nCandidate = count;
            t.pnUnit[0] = 0;
            break;
        case DiphoneFound::Missing:
            // A missing diphone still gets one candidate, so each target has something for the
            // search to pass through.
            t.nCandidate = 1;
            t.pnUnit[0] = TOT_DIP_NUM;
            break;
    }
}

}  // namespace

int Synthesis_TargetCount() {
    return g_targetCount;
}

int BuildUnitTargets(int nphones, const unsigned char* phs, const unsigned char* stBnd,
                     const unsigned char* xpit, const unsigned char* xLdur, const unsigned char* xRdur,
                     const unsigned char* xp_d, const unsigned char* xLd_d, const unsigned char* xRd_d,
                     Mul_Cand* out, int* leftPhone) {
    // The limit protects the fixed-size arrays; a negative count becomes an empty string.
    const int n = nphones < 0 ? 0 : (nphones > TTS_MAX_PHONES ? TTS_MAX_PHONES : nphones);
    const Phones ph{n, phs};
    std::memset(tpit, 0, sizeof tpit);
    std::memset(tdur, 0, sizeof tdur);
    std::memset(tp_d, 0, sizeof tp_d);
    std::memset(td_d, 0, sizeof td_d);
    // The two outermost phones at each end are skipped and keep 0, as do the phone groups excluded
    // below.
    for (int i = 2; i < n - 2; ++i) {
        const int g = PhoneGroup(phs[i]);
        if (g != 5 && g != 8 && g != 6) {
            tdur[i][0] = xLdur[i];
            td_d[i][0] = xLd_d[i];
        }
        if (g != 0 && g != 2 && g != 5 && g != 8) {
            tpit[i] = xpit[i];
            tp_d[i] = xp_d[i];
        }
        if (g != 0 && g != 5 && g != 8) {
            // Stored under i - 1 because phone i is the right half of the diphone that starts one
            // phone earlier.
            tdur[i - 1][1] = xRdur[i];
            td_d[i - 1][1] = xRd_d[i];
        }
    }

    int k = 0;
    // The last pair is (n - 3, n - 2), so "####" yields a single target. Skipped pairs do not
    // advance k, which is why leftPhone is needed to get back from target to phone.
    for (int i = 1; i < n - 2 && k < TTS_MAX_TARGETS; ++i) {
        const uint8_t a = phs[i], b = phs[i + 1];
        if (!IsPhone(a) || !IsPhone(b))
            continue;
        const int ga = PhoneGroup(a), gb = PhoneGroup(b);
        if (((ga == 1 || ga == 7) && gb == 3) || ((ga == 5 || ga == 8) && gb == 0) || (ga == 5 && gb == 8))
            continue;
        Mul_Cand& t = out[k];
        // A pause pair needs no lookup; its marker unit is what selection turns into spos -2.
        if (ga == 8 && gb == 8) {
            std::memset(&t, 0, sizeof t);
            t.cph[0] = t.cph[1] = '#';
            t.nCandidate = 1;
            t.pnUnit[0] = TOT_DIP_NUM + 1;
        } else {
            FillTarget(t, ph, stBnd, i);
        }
        if (leftPhone != nullptr)
            leftPhone[k] = i;
        ++k;
    }
    return k;
}

void Synthesis_Text(int nphones, unsigned char* phs, unsigned char* stBnd, unsigned char* xpit,
                    unsigned char* xLdur, unsigned char* xRdur, unsigned char* xp_d, unsigned char* xLd_d,
                    unsigned char* xRd_d) {
    // Cleared before the MC check, so an early return leaves zero targets instead of the previous
    // piece's count.
    g_nUnitCount = g_targetCount = 0;
    if (MC == nullptr)
        return;
    int leftPhone[TTS_MAX_TARGETS];
    const int k =
        BuildUnitTargets(nphones, phs, stBnd, xpit, xLdur, xRdur, xp_d, xLd_d, xRd_d, MC, leftPhone);
    for (int j = 0; j < k; ++j)
        real_emoticon_mc[j] = real_emoticon[leftPhone[j]];

    if (g_INIT_MODE == 1 || g_INIT_MODE == 2) {
        mTextProb_Msg = mTextProb;
        mTextType_Msg = mTextType;
        ph_cnt_Msg = k;
        // Cuts the message count at the first two pause targets in a row, from index 2 on.
        // "##a###a##" gives #a a# ## ## #a a#, so k is 6 and ph_cnt_Msg becomes 2.
        for (int j = 2; j < k - 2; ++j)
            if (MC[j].cph[0] == '#' && MC[j].cph[1] == '#' && MC[j + 1].cph[0] == '#' &&
                MC[j + 1].cph[1] == '#') {
                ph_cnt_Msg = j;
                break;
            }
    }
    g_targetCount = k;
    UnitSelection_WeightedViterbi(k);
    TOTAL_PLAY_LEN = 0;
    DECODEDONE = 0;
    // Set only after the selection has run, so a nonzero count goes with results for this piece.
    g_nUnitCount = k;
    g_ph_cnt = 0;
    g_cnt = 0;
}
