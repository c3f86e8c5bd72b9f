/*
 * Shortens or lengthens speech in blocks of up to 16000 samples. Duration_Control_for_TTS copies a
 * block into bs_src; Dur_Ctrl then has V_AMDF cut it into periods, MarkFlags choose which to drop
 * or repeat, and PSOLA build the result in bs_buf, from where it goes back to the caller's buffer.
 * The class and length found for one period steer the search for the next, so the analysis runs
 * strictly forward from a state set by Initialization. The working arrays are shared by all calls,
 * so calls must not overlap.
 */
#include "hsyn_dur_ctrl.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBlock = 16000;
constexpr int kBufferSamples = 32000;
// With lags of 30 samples or more, a 16000-sample block yields at most 527 periods, well below
// this bound.
constexpr int kMaxPeriods = 1600;
constexpr int kWork = 500;

int16_t bs_src[kBufferSamples];
int16_t bs_buf[kBufferSamples];

// Row scale - 1 gives the pattern for 12 successive periods, 1 marking one to drop or repeat. Each
// row starts with 0, so the first period of a block is not marked from here.
const uint8_t mod_table[5][12] = {
    {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
};

struct Periods {
    int count = 0;
    int16_t pitch[kMaxPeriods];
    uint8_t uv_flag[kMaxPeriods];
    uint8_t mod[kMaxPeriods];
};
Periods g_periods;

struct Cursor {
    int src;     // input position (d)
    int out;     // output position (t)
    int period;  // period counter (j)
};

// One cross-faded joint of L samples from `left` into `right`, appended when it fits.
void Joint(const int16_t* left, const int16_t* right, int l, Cursor* c) {
    if (c->out + l > kBufferSamples)
        return;
    // The two weights add up to l, so the mix stays in the 16-bit range. Sample 0 is purely
    // `left`, which lets the joint continue what was written before it.
    for (int i = 0; i < l; ++i)
        bs_buf[c->out + i] = static_cast<int16_t>((left[i] * (l - i) + right[i] * i) / l);
    c->out += l;
}

// The first `l` samples of the period at `start` of length `p`, zero-padded at the end.
void Head(int start, int p, int l, int16_t* into) {
    // With p = 80 and q = 100 the joint has l = 90: the last 10 samples are zero, where the head's
    // weight has already sunk to 10/90 or less.
    for (int i = 0; i < l; ++i)
        into[i] = i < p ? bs_src[start + i] : 0;
}

// The last `l` samples ending at `end` of a period of length `q`, zero-padded at the front.
void Tail(int end, int q, int l, int16_t* into) {
    for (int i = 0; i < l; ++i) {
        const int back = l - i;
        into[i] = back <= q ? bs_src[end - back] : 0;
    }
}

// Handles one step at the cursor: f = 0 copies the period, f > 0 inserts f extra joints in front
// of it, and f < 0 merges it with the next -f periods into a single joint.
void PSOLA(int f, Cursor* c) {
    const Periods& pr = g_periods;
    const int p = pr.pitch[c->period];
    int16_t left[kWork], right[kWork];
    // The first period has no predecessor to take a tail from, so it is copied even when a repeat
    // is asked for.
    if (f == 0 || (f > 0 && c->period == 0)) {
        const int n = c->out + p > kBufferSamples ? kBufferSamples - c->out : p;
        std::memcpy(bs_buf + c->out, bs_src + c->src, sizeof(int16_t) * n);
        c->out += n;
        c->src += p;
        c->period += 1;
        return;
    }
    if (f > 0) {
        const int q = pr.pitch[c->period - 1];
        const int l = (p + q) / 2;
        Head(c->src, p, l, left);
        Tail(c->src, q, l, right);
        // Each joint starts like the current period and ends with the samples just before it, so
        // that period can follow smoothly. The cursor's input side stays put: the caller must come
        // back with f = 0 to copy the period itself.
        for (int k = 0; k < f; ++k)
            Joint(left, right, l, c);
        return;
    }
    // Needs n more periods after the current one, which MarkFlags ensures. For n = 1 and two
    // periods of 80, 160 samples are consumed and one joint of 80 is written.
    const int n = -f;
    const int q = pr.pitch[c->period + n];
    const int l = (p + q) / 2;
    int end = c->src;
    for (int k = 0; k <= n; ++k)
        end += pr.pitch[c->period + k];
    Head(c->src, p, l, left);
    Tail(end, q, l, right);
    Joint(left, right, l, c);
    c->src = end;
    c->period += n + 1;
}

void MarkFlags(int select, int scale) {
    Periods& pr = g_periods;
    const int n = pr.count;
    for (int k = 0; k < n; ++k)
        pr.mod[k] = mod_table[scale - 1][k % 12];
    // A mark on the last period before a class change moves to a neighbour inside a stretch of one
    // class, or is dropped if there is none. With classes 2 2 2 2 1 1 and a mark on period 3, the
    // mark moves to period 2.
    for (int k = 0; k < n - 1; ++k) {
        if (pr.mod[k] == 0 || pr.uv_flag[k] == pr.uv_flag[k + 1])
            continue;
        pr.mod[k] = 0;
        if (k >= 2 && pr.uv_flag[k - 1] == pr.uv_flag[k])
            pr.mod[k - 1] = 1;
        else if (k < n - 2 && pr.uv_flag[k + 1] == pr.uv_flag[k + 2])
            pr.mod[k + 1] = 1;
    }
    // Removal joins a marked period to the one after it, so the last period cannot carry a mark.
    if (select == 1 && n >= 2 && pr.mod[n - 1] != 0) {
        pr.mod[n - 1] = 0;
        pr.mod[n - 2] = 1;
    }
    // Adjacent marks become one count on the first of them, since PSOLA treats a run in one step:
    // 0 1 1 0 turns into 0 2 0 0.
    for (int k = 0; k < n;) {
        if (pr.mod[k] == 0) {
            ++k;
            continue;
        }
        int run = 1;
        while (k + run < n && pr.mod[k + run] != 0)
            pr.mod[k + run++] = 0;
        pr.mod[k] = static_cast<uint8_t>(run);
        k += run;
    }
}

}  // namespace

void Initialization(st_Buf* st_inibuf, int, int) {
    *st_inibuf = st_Buf{0, 80, 80, 127, 30};
}

void V_AMDF(st_Buf* st, int s, int16_t* pitch, uint8_t* uv_flag) {
    int lo, hi;
    // After a voiced period the lag may move by a quarter only: from 90, lags 68 to 111 are tried.
    // Otherwise the search spans half the average either way, 40 to 119 for 80.
    if (st->uv_flag == 2) {
        lo = st->old_pitch - st->old_pitch / 4;
        hi = st->old_pitch + st->old_pitch / 4;
        lo = lo < st->p_min ? st->p_min : lo;
        hi = hi > st->p_max ? st->p_max : hi;
    } else {
        lo = st->av_pitch - st->av_pitch / 2;
        hi = st->av_pitch + st->av_pitch / 2;
    }
    const int16_t* x = bs_src;
    int best = -1, bestLag = st->av_pitch, lags = 0;
    long sum = 0;
    for (int k = lo; k < hi; ++k) {
        int amdf = 0;
        for (int i = 0; i < st->av_pitch; ++i)
            amdf += std::abs(x[s + i] - x[s + k + i]);
        if (best < 0 || amdf < best) {
            best = amdf;
            bestLag = k;
        }
        sum += amdf / 10;
        ++lags;
    }
    const long mean = lags > 0 ? sum / lags : 0;
    // `mean` is a tenth of the average difference, so a best lag at 80% of that average or above
    // is no clear dip. Digital silence gives 0 >= 0 and ends here as class 0.
    if (lags == 0 || best >= 8 * mean) {
        *pitch = st->av_pitch;
        *uv_flag = mean >= 600 ? 1 : 0;
        return;
    }
    const int t = bestLag;
    int z = 0;
    long e = 0;
    for (int i = 0; i < t - 1; ++i)
        z += x[s + i] * x[s + i + 1] < 0;
    for (int i = 0; i < t; ++i)
        e += std::abs(x[s + i]);
    e /= t;
    // A dip alone is not enough: many sign changes mean unvoiced and a mean magnitude below 300
    // means silence. Only a voiced period keeps its measured length.
    if (z > t / 3) {
        *pitch = st->av_pitch;
        *uv_flag = 1;
    } else if (e < 300) {
        *pitch = st->av_pitch;
        *uv_flag = 0;
    } else {
        *pitch = static_cast<int16_t>(t);
        *uv_flag = 2;
    }
}

void Dur_Ctrl(int select, int scale, int tSize, int* toutSize, st_Buf* st_inibuf) {
    Periods& pr = g_periods;
    pr.count = 0;
    int pos = 0;
    // The farthest sample V_AMDF reads lies less than p_max + av_pitch after its start, so
    // stopping here keeps it inside the block, away from leftovers of an earlier one.
    const int stop = tSize - st_inibuf->p_max - st_inibuf->av_pitch;
    while (pos < stop && pr.count < kMaxPeriods) {
        int16_t len;
        uint8_t cls;
        V_AMDF(st_inibuf, pos, &len, &cls);
        pr.pitch[pr.count] = len;
        pr.uv_flag[pr.count] = cls;
        ++pr.count;
        st_inibuf->old_pitch = len;
        st_inibuf->uv_flag = cls;
        pos += len;
    }
    MarkFlags(select, scale);

    Cursor c{0, 0, 0};
    bool repeated = false;
    while (c.period < pr.count) {
        const int count = pr.mod[c.period];
        int f;
        if (select == 1) {
            f = -count;
        } else {
            // PSOLA does not advance after inserting, so the next round must copy; otherwise the
            // same period would be repeated until the buffer was full, and the loop would not end.
            f = repeated ? 0 : count;
            repeated = f > 0;
        }
        PSOLA(f, &c);
    }
    // The end of the block that was too short to analyse, at most 207 samples, is copied as it is.
    int rest = tSize - c.src;
    if (c.out + rest > kBufferSamples)
        rest = kBufferSamples - c.out;
    if (rest > 0) {
        std::memcpy(bs_buf + c.out, bs_src + c.src, sizeof(int16_t) * rest);
        c.out += rest;
    }
    *toutSize = c.out;
}

int Duration_Control_for_TTS(int16_t* ttsbuff, int len, int dur_scale, int capacity) {
    if (dur_scale == 0 || len <= 0)
        return len;
    const int select = dur_scale < 0 ? 1 : 0;
    int scale = std::abs(dur_scale);
    scale = scale > 5 ? 5 : scale;
    int in = 0;
    if (select == 0) {
        if (len + TTS_SLOWER_HEADROOM > capacity)
            return len;
        // Moving the input to the back lets the output grow from the front without reaching
        // samples still to be read.
        std::memmove(ttsbuff + TTS_SLOWER_HEADROOM, ttsbuff, sizeof(int16_t) * len);
        in = TTS_SLOWER_HEADROOM;
    }
    int out = 0;
    st_Buf st;
    for (int done = 0; done < len;) {
        const int block = len - done < kBlock ? len - done : kBlock;
        Initialization(&st, 0, 0);
        std::memcpy(bs_src, ttsbuff + in + done, sizeof(int16_t) * block);
        int produced = 0;
        Dur_Ctrl(select, scale, block, &produced, &st);
        done += block;
        // Never write over input not yet read, nor past the buffer.
        const int unread = done < len ? in + done : capacity;
        const int limit = (unread < capacity ? unread : capacity) - out;
        if (produced > limit)
            produced = limit > 0 ? limit : 0;
        std::memcpy(ttsbuff + out, bs_buf, sizeof(int16_t) * produced);
        out += produced;
    }
    return out;
}
