/*
 * Chooses one recorded unit for each target of a sentence so that target and join costs together
 * stay low. UnitSelection_WeightedViterbi walks the targets in order. For each one
 * PruningCandidate_TargetCost narrows the units of the phone pair, prices them and leaves the
 * cheapest in MC and pDistT, and the walk then extends the best paths to them. Going back from the
 * last target fills q_seq, and pSData receives the chosen units. The work arrays are shared and
 * overwritten at each target, so only one selection can run at a time.
 */
#include "hsyn_synthesis_select.h"

#include <cstdio>
#include <cstdlib>

#include "hsyn_synthesis_engine.h"

Amr_Data pSData[TTS_MAX_TARGETS];
uint8_t q_seq[TTS_MAX_TARGETS];
// Target costs of the current target only. After pruning, entry c belongs to pnUnit[c], until the
// next pruning call overwrites it.
int16_t pDistT[TTS_SELECT_LIST];

namespace {

// Unit numbers that hpsort moves together with pDistT, so equal indices stay a pair.
int32_t Temp_pnUnit[TTS_SELECT_LIST];
uint8_t class_Temp_pnUnit[TTS_SELECT_MAX_LISTED];
// Accumulated path costs of the previous and the current target; the two rows swap roles at each
// step.
int16_t pDelta[2][TTS_MAX_CANDIDATES];
// Candidate numbers in order of rising accumulated cost. The join loop visits predecessors in this
// order, which is what lets it stop early.
uint8_t sidxpDelta[TTS_MAX_CANDIDATES];
int16_t spDelta[TTS_MAX_CANDIDATES];
int16_t pDist[TTS_MAX_CANDIDATES];

// Rows are the target's boundary, columns the unit's. The table is not symmetric: target 3 with
// unit 4 costs 4, target 4 with unit 3 costs 2.
const int16_t BndCost_Table[5][5] = {
    {0, 2, 4, 8, 8}, {2, 0, 2, 8, 8}, {4, 2, 0, 4, 8}, {8, 8, 4, 0, 4}, {8, 8, 4, 2, 0},
};

// Heapsort of Numerical Recipes (1-based in the book; here on 0-based storage), carrying the
// items with their keys. Not stable: equal keys may swap, as the selection expects.
template <typename Key, typename Item>
void HeapSort(int n, Key* key, Item* item) {
    // A single item would take ir from 1 to 0 and miss the end test below, so short lists leave
    // here.
    if (n < 2)
        return;
    int l = (n >> 1) + 1, ir = n;
    for (;;) {
        Key rra;
        Item rrb;
        // While l is above 1 the heap is being built. Afterwards the largest key moves to the end
        // of the shrinking range, which leaves the keys in rising order.
        if (l > 1) {
            --l;
            rra = key[l - 1];
            rrb = item[l - 1];
        } else {
            rra = key[ir - 1];
            rrb = item[ir - 1];
            key[ir - 1] = key[0];
            item[ir - 1] = item[0];
            if (--ir == 1) {
                key[0] = rra;
                item[0] = rrb;
                break;
            }
        }
        int i = l, j = l + l;
        while (j <= ir) {
            if (j < ir && key[j - 1] < key[j])
                j++;
            if (!(rra < key[j - 1]))
                break;
            key[i - 1] = key[j - 1];
            item[i - 1] = item[j - 1];
            i = j;
            j <<= 1;
        }
        key[i - 1] = rra;
        item[i - 1] = rrb;
    }
}

int Group(uint8_t letter) {
    return PhoneGroup(letter);
}
int Class(uint8_t letter) {
    return PhoneDigit(qv_CT, letter, 9);
}
// About 8/11 of the stored value: 21 becomes 15 and 175 becomes 127, so the join range lands
// within the 128 columns of the distance tables.
int Scaled(int pitch) {
    return (pitch * 5960) >> 13;
}
bool InJoinRange(int x) {
    return x >= 21 && x <= 175;
}

// A unit pitch that scales outside 16 to 126, such as 0, costs a flat 300 instead of a table
// value.
int PitchDistance(int target, int unitPitch) {
    const int q = Scaled(unitPitch);
    return (q >= 16 && q <= 126) ? TriDistance(pit_tbl, target, q) : 300;
}

// Left context cost, before the factor 10 in TargetCost: the boundary difference plus a penalty p
// when the compared phones differ. For groups 0, 1, 2 and 4 the penalty also depends on the unit's
// own boundary b. Group 4 without boundaries and with neighbour groups 4 and 2 gives 0 + 10 = 10.
int LeftTerm(const Mul_Cand& t, const Unit_Data& u, bool quartered) {
    const int bl = 5 * BndCost(t.lcrbnd[0], u.lcrbnd[0]);
    int g = Group(t.cph[0]), c = Class(t.cph[0]), gt = Group(t.lrph[0]), gu = Group(u.lrph[0]);
    uint8_t tl = t.lrph[0], ul = u.lrph[0];
    const int b = u.lcrbnd[0];
    // For a phone of group 3 its left neighbour decides, so the groups are taken one phone further
    // out. The compared letters move only if that neighbour is in group 1, 6 or 7; otherwise the
    // direct neighbours are still compared.
    if (g == 3) {
        g = Group(t.lrph[0]);
        c = Class(t.lrph[0]);
        gt = Group(t.lrph2[0]);
        gu = Group(u.lrph2[0]);
        if (g == 1 || g == 6 || g == 7) {
            tl = t.lrph2[0];
            ul = u.lrph2[0];
        }
    }
    if (g > 7)
        return 0;
    // The classes that arrive quartered already match in neighbours and next neighbours on both
    // sides, so only a reduced boundary part is left.
    if (quartered)
        return bl / 4;
    const bool five = gu == 5 || gt == 5, four = gu == 4 || gt == 4;
    int p = 0;
    switch (g) {
        case 0:
            if (b > 2)
                p = 1;
            else if (b == 2)
                p = five                           ? (gu == gt             ? 1
                                                      : (c == 1 || c == 2) ? 10
                                                                           : 5)
                    : (c == 2 && u.lrph[0] == 'L') ? 2
                                                   : 1;
            else
                p = five ? (gu == gt ? 1 : c == 2 ? 10 : 5) : (c == 2 && u.lrph[0] == 'L') ? 10 : 2;
            break;
        case 1:
            if (b > 2)
                p = 1;
            else if (b == 2)
                p = (four && gu == gt) ? 2 : 5;
            else
                p = (four && gu != gt) ? 10 : 5;
            break;
        case 2:
            if (b > 2)
                p = 1;
            else if (b == 2)
                p = (!five || gu == gt) ? 1 : c == 0 ? 2 : 5;
            else
                p = (five && gu != gt) ? (c == 1 ? 10 : c == 2 ? 5 : 2) : 2;
            break;
        case 4:
            if (b > 2)
                p = 1;
            else if (b == 2)
                p = (four && gu != gt) ? 5 : 2;
            else
                p = ((gu == 4 && gt == 2) || (gu == 2 && gt == 4)) ? 10 : 5;
            break;
        case 5:
            p = 10;
            break;
        case 6:
        case 7:
            p = c == 6 ? 5 : 2;
            break;
        default:
            break;
    }
    // Equal letters cancel the penalty whatever the groups gave.
    const int m = tl != ul ? p : 0;
    switch (g) {
        case 0:
            return c == 1 ? bl / 4 + m / 2 : bl + m / 2;
        case 1:
            return bl + m / 2;
        case 2:
            return c == 0 ? bl / 4 + m / 2 : bl + m / 2;
        case 3:
            return bl + (gu != gt ? 25 : 0);
        case 4:
            return bl + m;
        default:
            return bl / 5 + m;
    }
}

// Right context cost for the second phone. Unlike LeftTerm it does not look further out: group 3
// costs nothing here, like the groups above 7. In the full form group 0 has no phone penalty, just
// a fifth of the boundary part.
int RightTerm(const Mul_Cand& t, const Unit_Data& u, bool quartered) {
    const int br = 5 * BndCost(t.lcrbnd[2], u.lcrbnd[2]);
    const int g = Group(t.cph[1]), c = Class(t.cph[1]), gt = Group(t.lrph[1]), gu = Group(u.lrph[1]);
    const int b = u.lcrbnd[2];
    if (g == 3 || g > 7)
        return 0;
    if (quartered)
        return br / 4;
    int p = 0;
    switch (g) {
        case 1:
            p = gt == 3 ? 10 : c == 1 ? 2 : 1;
            break;
        case 2:
            p = gu == gt ? 2 : 5;
            break;
        case 4:
            p = b > 2 ? 2 : b == 2 ? (gu == gt ? 2 : 5) : (gu != gt ? 10 : 5);
            break;
        case 5:
            // With the unit's boundary below 2, neighbour groups 1 and 2 give 10, while 2 and 4
            // give 2.
            if (b > 2)
                p = 2;
            else if (b == 2)
                p = (gu == 0 || gt == 0) ? (gu != gt ? 10 : 2) : ((gu == 1 || gt == 1) && gu != gt) ? 5 : 2;
            else
                p = ((gu > 1 && gt > 1) || gu == gt) ? 2 : 10;
            break;
        case 6:
            p = ((gu == 1 || gt == 1) && gu != gt) ? 10 : 5;
            break;
        case 7:
            p = (b < 2 && gu == 3) ? 10 : 2;
            break;
        default:
            break;
    }
    const int m = t.lrph[1] != u.lrph[1] ? p : 0;
    switch (g) {
        case 0:
            return br / 5;
        case 1:
            return br / 5 + m / 2;
        case 2:
            return br / 5 + m;
        default:
            return br + m;
    }
}

// Rates the unit's stype against the text class. The divisor v makes this count more near a pause
// (2) or a boundary (3) than elsewhere (4). Class 3 with probability 50 gives stype 5 the value (4
// * 12 - 32) / 4 = 4 and stype 2 the value 0. A negative result favours the unit: class 0 with
// probability 0 gives stype 2 the value -28 / 4 = -7.
int SentenceTerm(const Mul_Cand& t, int stype, int type, int prob) {
    int v = 4;
    if (t.lrph2[1] == '#' || t.lrph[1] == '#' || t.cph[1] == '#')
        v = 2;
    else if (t.lcrbnd[1] >= 2 || t.lcrbnd[2] >= 2 || t.bnd2[1] >= 2)
        v = 3;
    const int p = prob;
    switch (type) {
        case 0:
            if (stype == 5 || stype == 4)
                return (4 * (p / 8) + 56) / v;
            if (stype == 3)
                return (4 * (p / 8) - 8) / v;
            if (stype == 2)
                return (4 * (p / 8) - 28) / v;
            if (stype == 1)
                return (4 * (p / 8) - 16) / v;
            return 0;
        case 2:
            if (stype == 5)
                return 0;
            if (stype == 4)
                return 4 * (3 - p / 16) / v;
            if (stype == 3 || stype == 2)
                return 4 * (6 - p / 10) / v;
            if (stype <= 1)
                return 4 * (10 - p / 10) / v;
            return 0;
        case 3:
            if (stype == 5)
                return (4 * (p / 4) - 32) / v;
            if (stype == 4)
                return (4 * (p / 4) - 36) / v;
            if (stype == 3)
                return (4 * (p / 16) - 8) / v;
            if (stype == 2)
                return 0;
            if (stype <= 1)
                return 4 * (9 - p / 10) / v;
            return 0;
        default:
            return 0;
    }
}

bool InContextRange(int x) {
    return x >= 15 && x <= 127;
}

// A triangular distance table as a full square of `side` >= 128 columns: one load per distance in
// the join costs' inner loop. Columns and rows from 128 on hold `outside`.
template <int side>
void Square(const uint8_t* tri, uint8_t* square, uint8_t outside = 0) {
    // An entry with a above b comes from (a - 1) * a / 2 + b, so 7 and 3 read entry 24, and goes
    // to both halves of the square. Below 128 the diagonal is 0.
    for (int a = 0; a < side; ++a) {
        for (int b = 0; b <= a; ++b) {
            const uint8_t d = a >= 128 ? outside : (a == b ? 0 : tri[(a - 1) * a / 2 + b]);
            square[a * side + b] = square[b * side + a] = d;
        }
    }
}

uint8_t g_cepSquare[128 * 128];
// The context-pitch term: a pitch out of the join range (index 128) costs the fixed 200.
constexpr int kPitchSide = 129;
// Stored in one byte per entry, so it has to stay at or below 255.
constexpr int kPitchOutside = 200;
uint8_t g_pitSquare[kPitchSide * kPitchSide];

// The join cost of one target, its terms chosen once per target and the values each term reads
// of a unit taken once per candidate. An inverse pitch out of the join range is -1; a context pitch
// out of it takes the last row or column of the pitch square.
struct JoinTerms {
    // The constructor adds at most one term for each of three context pitches; a further term
    // needs a larger bound.
    static constexpr int kMaxPitchTerms = 3;
    bool voiced = false;
    int pitchTerms = 0;
    int prevField[kMaxPitchTerms] = {};  // `cpit2` entry of the predecessor's unit
    int curField[kMaxPitchTerms] = {};   // `cpit2` entry of the current unit

    struct Side {
        int cep;
        int inverse;                // 2205 / `cpit` on the join's side
        int pitch[kMaxPitchTerms];  // where the predecessor's row starts, or the current unit's column
    };

    // A pitch term exists only if the target's context pitch lies within 15 to 127, so the inner
    // loop needs no such test. The boundary flag of this target picks the fields of the second
    // term, the flag of the target before it those of the third.
    JoinTerms(const Mul_Cand& t, const Mul_Cand& before) {
        voiced = t.cuv[0] == 1;
        auto add = [&](int prev, int cur) {
            prevField[pitchTerms] = prev;
            curField[pitchTerms++] = cur;
        };
        if (InContextRange(t.tpit2[0]))
            add(1, 0);
        if (t.bIsBndSyllable == 1) {
            if (InContextRange(t.tpit2[1]))
                add(3, 1);
        } else if (InContextRange(t.tpit2[3])) {
            add(3, 3);
        }
        if (InContextRange(t.tpit2[2]))
            before.bIsBndSyllable == 1 ? add(0, 2) : add(2, 2);
    }

    static int Clamped(int code) { return code > 127 ? 127 : code; }

    Side Previous(const Unit_Data& u) const {
        Side s{Clamped(u.ccep[1]), InJoinRange(u.cpit[1]) ? 2205 / u.cpit[1] : -1, {}};
        for (int k = 0; k < pitchTerms; ++k) {
            // The row start is already multiplied by the side, so Cost just adds the column. A
            // pitch of 110 on both sides gives row 80 and column 80, which is on the zero
            // diagonal.
            const int x = u.cpit2[prevField[k]];
            s.pitch[k] = (InJoinRange(x) ? (8 * x) / 11 : 128) * kPitchSide;
        }
        return s;
    }

    Side Current(const Unit_Data& u) const {
        Side s{Clamped(u.ccep[0]), InJoinRange(u.cpit[0]) ? 2205 / u.cpit[0] : -1, {}};
        for (int k = 0; k < pitchTerms; ++k) {
            const int y = u.cpit2[curField[k]];
            s.pitch[k] = InJoinRange(y) ? Scaled(y) : 128;
        }
        return s;
    }

    // Both sides must come from the same JoinTerms, because their pitch entries follow its list of
    // terms.
    int Cost(const Side& p, const Side& c) const {
        const int d = g_cepSquare[p.cep * 128 + c.cep];
        int j;
        if (voiced) {
            j = 3 * d;
            // Pitches 100 and 110 give 2205 / 100 = 22 and 2205 / 110 = 20, so the term is 20 * 2
            // = 40. A side out of range makes it a flat 300.
            j += (p.inverse >= 0 && c.inverse >= 0) ? 20 * std::abs(p.inverse - c.inverse) : 300;
        } else {
            j = 2 * d;
        }
        for (int k = 0; k < pitchTerms; ++k)
            j += g_pitSquare[p.pitch[k] + c.pitch[k]];
        return j;
    }
};

bool IsPenalised(int unit) {
    for (int k = 0; k < penalised_count; ++k)
        if (penalised_units[k] == unit)
            return true;
    return false;
}

}  // namespace

int BndCost(int target, int unit) {
    target = target > 4 ? 4 : target;
    unit = unit > 4 ? 4 : unit;
    return BndCost_Table[target][unit];
}

// Grades how well a unit's surroundings match the target, 5 being best. The tests run from strict
// to loose and the first that holds wins, so their order matters.
int ContextClass(const Mul_Cand& t, const Unit_Data& u) {
    const bool mid = u.lcrbnd[1] == t.lcrbnd[1];
    const bool lr = u.lrph[0] == t.lrph[0] && u.lrph[1] == t.lrph[1];
    const bool lr2 = u.lrph2[0] == t.lrph2[0] && u.lrph2[1] == t.lrph2[1];
    if (mid && lr && u.lcrbnd[0] == t.lcrbnd[0] && u.lcrbnd[2] == t.lcrbnd[2])
        return 5;
    if (mid && lr && lr2)
        return 4;
    // A side fits if the neighbours are equal or both boundaries are at least 2, and if the
    // boundaries are equal or both below 2. Boundaries 0 and 1 with the same neighbour fit; 2 and
    // 3 do not.
    auto sideFits = [&](int s) {
        const int tb = t.lcrbnd[2 * s], ub = u.lcrbnd[2 * s];
        return (t.lrph[s] == u.lrph[s] || (tb >= 2 && ub >= 2)) && (tb == ub || (tb < 2 && ub < 2));
    };
    if (mid && sideFits(0) && sideFits(1))
        return 3;
    if (lr && lr2)
        return 2;
    return mid ? 1 : 0;
}

int TargetCost(const Mul_Cand& t, int unitNumber, int cls, int type, int prob) {
    const Unit_Data& u = pUData[unitNumber];
    const bool quartered = cls == 2 || cls == 4;
    const int bm = BndCost(t.lcrbnd[1], u.lcrbnd[1]);
    // A middle boundary cost of 4 adds 80, or just 10 in the quartered classes.
    const int distB = quartered ? (10 * bm) / 4 : 20 * bm;
    int distDur = 0, distPch = 0;
    for (int s = 0; s < 2; ++s) {
        const int w = t.cuv[s] == 1 ? 2 : 1;
        // A target of 0 adds no duration cost, and skipping it also keeps the division below
        // defined.
        if (t.tdur[s] != 0) {
            int q = u.cdur[s] / 28;
            q = q > 127 ? 127 : q;
            const int d = TriDistance(pit_tbl, t.tdur[s], q);
            // The deviation lowers the weight of the distance: a target of 40 with deviation 10
            // and distance 8 gives 30 * 8 / 40 = 6, doubled when cuv is 1.
            distDur += w * ((t.tdur[s] - t.td_d[s]) * d / t.tdur[s]);
        }
        if (t.cuv[s] != 0 && t.tpit[s] != 0)
            distPch += w * ((t.tpit[s] - t.tp_d[s]) * PitchDistance(t.tpit[s], u.cpit[s]) / t.tpit[s]);
    }
    for (int k = 0; k < 4; ++k)
        if (t.tpit2[k] >= 16 && t.tpit2[k] <= 126)
            distPch += PitchDistance(t.tpit2[k], u.cpit2[k]) / 2;
    // A context sum of 10, a duration sum of 32 and a pitch sum of 25 give 100 + 2 + 5 = 107.
    int cost =
        10 * (LeftTerm(t, u, quartered) + distB + RightTerm(t, u, quartered)) + distDur / 16 + distPch / 5;
    if (IsPenalised(unitNumber))
        cost += 1000;
    cost += SentenceTerm(t, u.stype, type, prob);
    return static_cast<int16_t>(cost);
}

// Looks from st up to but not including end. The first of equal costs wins, and an empty range
// returns st.
int arg_min(int st, int end, short* para) {
    int best = st;
    for (int k = st + 1; k < end; ++k)
        if (para[k] < para[best])
            best = k;
    return best;
}

int hpsort(int n) {
    HeapSort(n, pDistT, Temp_pnUnit);
    return 1;
}

int hpsort2(int n) {
    HeapSort(n, spDelta, sidxpDelta);
    return 1;
}

void PruningCandidate_TargetCost(short ph_cnt) {
    Mul_Cand& t = MC[ph_cnt];
    const int n = TOT_DIP_NUM;
    // The numbers n and n + 1 lie just past the real units. A target preset to one of them keeps
    // it at no cost and skips the lookup.
    if (t.nCandidate == 1 && (t.pnUnit[0] == n || t.pnUnit[0] == n + 1)) {
        pDistT[0] = 0;
        return;
    }
    int32_t first, count;
    if (LookupDiphone(t.cph[0], t.cph[1], t.lcrbnd[1], &first, &count) == DiphoneFound::Missing) {
        t.nCandidate = 1;
        t.pnUnit[0] = n;
        pDistT[0] = 0;
        return;
    }
    if (count > TTS_SELECT_MAX_LISTED) {
        std::printf("ERROR: MC[%d].nCandidate(=%d) > MAX_DIP_NUM\n", ph_cnt, count);
        // class_Temp_pnUnit has room for this many, so later units of the run are not considered.
        count = TTS_SELECT_MAX_LISTED;
    }
    int hi = 0, mid = 0, lo = 0;
    for (int k = 0; k < count; ++k) {
        const int cls = ContextClass(t, pUData[dip_tbl[first + k]]);
        class_Temp_pnUnit[k] = static_cast<uint8_t>(cls);
        hi += cls >= 4;
        mid += cls == 2 || cls == 3;
        lo += cls == 1;
    }
    // The lowest class taken in the first pass: the lowest of 0, 1 and 2 from which all units
    // still fit the list, otherwise 4.
    int theta = 4;
    if (count <= TTS_SELECT_LIST)
        theta = 0;
    else if (hi + mid + lo <= TTS_SELECT_LIST)
        theta = 1;
    else if (hi + mid <= TTS_SELECT_LIST)
        theta = 2;
    // More than 63 units above class 0 drop class 0 altogether, even where the whole run would fit
    // the list.
    const int floor = hi + mid + lo > 63 ? 1 : 0;
    const int top = theta > floor ? theta : floor;
    int kept = 0;
    uint8_t keptClass[TTS_SELECT_LIST];
    auto keep = [&](int k) {
        keptClass[kept] = class_Temp_pnUnit[k];
        Temp_pnUnit[kept++] = dip_tbl[first + k];
    };
    for (int k = 0; k < count && kept < TTS_SELECT_LIST; ++k)
        if (class_Temp_pnUnit[k] >= top)
            keep(k);
    // Fills the places left with the lower classes in list order; costs are not known yet at this
    // point.
    for (int k = 0; k < count && kept < TTS_SELECT_LIST; ++k)
        if (class_Temp_pnUnit[k] >= floor && class_Temp_pnUnit[k] < theta)
            keep(k);

    int type = mTextType, prob = mTextProb;
    if (g_INIT_MODE == 1 || g_INIT_MODE == 2) {
        if (ph_cnt <= ph_cnt_Msg) {
            type = 3;
            prob = 70;
        } else {
            // This also overwrites mTextType and mTextProb, so the message's values remain for
            // later calls in other modes.
            type = mTextType = mTextType_Msg;
            prob = mTextProb = mTextProb_Msg;
        }
    }
    for (int k = 0; k < kept; ++k)
        pDistT[k] = static_cast<int16_t>(TargetCost(t, Temp_pnUnit[k], keptClass[k], type, prob));
    // Sorting comes before the cut below, so the candidates kept are the cheapest ones.
    hpsort(kept);
    t.nCandidate = kept < TTS_MAX_CANDIDATES ? kept : TTS_MAX_CANDIDATES;
    for (int k = 0; k < t.nCandidate; ++k)
        t.pnUnit[k] = Temp_pnUnit[k];
}

void UnitSelection_WeightedViterbi(int nUnitCount) {
    if (nUnitCount <= 0 || MC == nullptr)
        return;
    // Both squares are rebuilt on every call, so a newly opened voice takes effect.
    Square<128>(cep_tbl, g_cepSquare);
    Square<kPitchSide>(pit_tbl, g_pitSquare, kPitchOutside);
    int cur = 0;
    PruningCandidate_TargetCost(0);
    for (int c = 0; c < MC[0].nCandidate; ++c) {
        pDelta[cur][c] = pDistT[c];
        // Pruning left the costs in rising order, so the candidate numbers already are the sorted
        // order.
        sidxpDelta[c] = static_cast<uint8_t>(c);
    }
    for (int n = 1; n < nUnitCount; ++n) {
        const int prev = cur;
        cur ^= 1;
        PruningCandidate_TargetCost(static_cast<short>(n));
        Mul_Cand& t = MC[n];
        const Mul_Cand& before = MC[n - 1];
        const int np = before.nCandidate, nc = t.nCandidate;
        // With a single candidate on either side no join cost is computed; the paths then differ
        // in accumulated cost, target cost and the charge of 3.
        const bool joinFree = np == 1 || nc == 1;
        const int a0 = pDelta[prev][sidxpDelta[0]];
        // Just before a pause, and for a phone whose digit in CON_CH is 3, a predecessor numbered
        // one below the unit is spared the charge of 3.
        const bool mayChain = t.cph[1] == '#' && PhoneDigit(CON_CH, t.cph[0], 0) == 3;
        const JoinTerms terms(t, before);
        JoinTerms::Side previous[TTS_MAX_CANDIDATES];
        if (!joinFree)
            for (int p = 0; p < np; ++p)
                previous[p] = terms.Previous(pUData[before.pnUnit[p]]);
        for (int c = 0; c < nc; ++c) {
            const int uc = t.pnUnit[c];
            const JoinTerms::Side current = joinFree ? JoinTerms::Side{} : terms.Current(pUData[uc]);
            // Every predecessor's path without a join cost, as the ones visited after the stop
            // keep it; then, in order of accumulated cost up to the stop, the paths with it.
            const int chainable = mayChain ? uc - 1 : -1;
            for (int p = 0; p < np; ++p) {
                const int path = pDelta[prev][p] + (before.pnUnit[p] == chainable ? 0 : 3) + pDistT[c];
                pDist[p] = static_cast<int16_t>(path > 30000 ? 30000 : path);
            }
            int best = 10000;
            bool stop = joinFree;
            for (int k = 0; k < np && !stop; ++k) {
                const int p = sidxpDelta[k];
                const int a = pDelta[prev][p];
                const int j = terms.Cost(previous[p], current);
                const int j3 = before.pnUnit[p] == chainable ? j : j + 3;
                best = a + j3 - a0 < best ? a + j3 - a0 : best;
                if (k + 1 < np) {
                    const int next = pDelta[prev][sidxpDelta[k + 1]];
                    // Later predecessors cost at least next, so once next alone exceeds the best
                    // total none of them can win, even without their join cost. With a0 = 100 and
                    // a first join of 40 + 3, best is 43; a next of 150 lies 50 above a0 and ends
                    // the loop.
                    stop = next - a0 > best && next > a;
                }
                const int path = a + j3 + pDistT[c];
                pDist[p] = static_cast<int16_t>(path > 30000 ? 30000 : path);
            }
            const int psi = arg_min(0, np, pDist);
            t.pnPsi[c] = static_cast<uint8_t>(psi);
            pDelta[cur][c] = pDist[psi];
        }
        for (int c = 0; c < nc; ++c) {
            // A copy is sorted because pnPsi and q_seq refer to candidates by their place in
            // pDelta, which must not move.
            spDelta[c] = pDelta[cur][c];
            sidxpDelta[c] = static_cast<uint8_t>(c);
        }
        hpsort2(nc);
    }
    const int last = nUnitCount - 1;
    q_seq[last] = static_cast<uint8_t>(arg_min(0, MC[last].nCandidate, pDelta[cur]));
    // Each pnPsi names the best candidate one target earlier, so the path can only be read from
    // the end.
    for (int n = last; n > 0; --n)
        q_seq[n - 1] = MC[n].pnPsi[q_seq[n]];

    const int units = TOT_DIP_NUM;
    for (int n = 0; n < nUnitCount; ++n) {
        const int unit = MC[n].pnUnit[q_seq[n]];
        const Unit_Data& u = pUData[unit];
        Amr_Data& s = pSData[n];
        s.cdur[0] = u.cdur[0];
        s.cdur[1] = u.cdur[1];
        // Numbers past the real units get a negative position and no pitch. Their durations were
        // still read from pUData above, so that table needs entries up to units + 1.
        if (unit >= units) {
            s.spos = unit == units ? -1 : -2;
            s.cpit[0] = s.cpit[1] = 0;
            continue;
        }
        s.spos = dbs_amdic[unit];
        s.cpit[0] = static_cast<uint8_t>(Scaled(u.cpit[0]));
        s.cpit[1] = static_cast<uint8_t>(Scaled(u.cpit[1]));
        // Stored pitches of 0 and 1 both scale to 0 and are replaced here; the second side follows
        // only if the unit is longer than 160 in all.
        if (s.cpit[0] == 0)
            s.cpit[0] = 36;
        if (s.cpit[1] == 0 && u.cdur[0] + u.cdur[1] > 160)
            s.cpit[1] = 36;
    }
}
