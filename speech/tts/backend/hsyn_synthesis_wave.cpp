/*
 * Turns the selected targets into samples in tts_play_buffer, one target or effect run for each
 * call. SynthesizePhrase_handle resets the piece, opens the unit file and estimates the length;
 * SynthesizePhrase_continue is then called until DECODEDONE is 1. Between calls g_ph_cnt holds the
 * next target, g_cnt the write position and PreBuff the end of the last unit, held back so that
 * the next step can fade it out or blend it. All of this is global state, so only one piece can be
 * in progress at a time.
 */
#include "hsyn_synthesis_wave.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "hsyn_amr.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_select.h"

namespace {

constexpr int kMaxFramesRead = 50;
constexpr int kMaxDecodedSamples = 8000;
constexpr int kSilenceSamples = 3200;
constexpr int kFadeSamples = 10;
constexpr int SOURCE_FRAME = 160;
constexpr int SOURCE_RATE = 16;
constexpr int TEGET_RATE = 8;
int TARGET_FRAME = SOURCE_FRAME * TEGET_RATE / SOURCE_RATE;

uint8_t str_pack[kMaxFramesRead * kAmrFrameBytes];
int16_t DipBuff[8200];
int16_t PreBuff[320];
int16_t CurBuff[320];
int16_t psola_flag = 0;

int16_t Saturate(int32_t x) {
    return static_cast<int16_t>(x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
}

// Writes samples at a gain of TTS_VOL_LEVEL_AMR / divisor; a loud unit clips instead of wrapping.
void Write(const int16_t* src, int count, int at, int divisor) {
    for (int k = 0; k < count; ++k)
        tts_play_buffer[at + k] = Saturate(src[k] * TTS_VOL_LEVEL_AMR / divisor);
}

// Reads `bytes` bytes of a data file from `offset`; what the file lacks reads as zero bytes.
int ReadDataFile(const char* name, long offset, uint8_t* into, int bytes) {
    std::memset(into, 0, bytes);
    char path[sizeof ttspath + 16];
    std::snprintf(path, sizeof path, "%s%s", ttspath, name);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return 0;
    size_t got = 0;
    if (std::fseek(f, offset, SEEK_SET) == 0)
        got = std::fread(into, 1, bytes, f);
    std::fclose(f);
    return static_cast<int>(got);
}

// "dbs.am" stays open for the piece: one open per piece and one read per unit.
int g_unitFile = -1;

void CloseUnitFile() {
    if (g_unitFile >= 0)
        close(g_unitFile);
    g_unitFile = -1;
}

void OpenUnitFile() {
    CloseUnitFile();
    char path[sizeof ttspath + 16];
    std::snprintf(path, sizeof path, "%sdbs.am", ttspath);
    g_unitFile = open(path, O_RDONLY | O_CLOEXEC);
}

// Reads the frames of a unit; what the file lacks reads as zero bytes.
void ReadUnitFrames(long offset, uint8_t* into, int bytes) {
    std::memset(into, 0, bytes);
    if (g_unitFile >= 0 && pread(g_unitFile, into, bytes, offset) < 0)
        std::memset(into, 0, bytes);
}

void DecodeFrame(const uint8_t* frame, int16_t* out) {
    int16_t prm[kAmrPrmCount];
    mTenAW_Bits2prm(frame, prm);
    mTenAW_decoder(prm, out);
}

int LeadSilence() {
    return g_INIT_MODE == 6 ? 533 : 3200;
}

bool StartsEffect(int i) {
    // Only a zero mark ends a run, so neighbouring targets with different marks form one run,
    // played as the effect of its first mark.
    return real_emoticon_mc[i] != 0 && (i == 0 || real_emoticon_mc[i - 1] == 0);
}

int SkipEffectRun(int i, int n) {
    while (i < n && real_emoticon_mc[i] != 0)
        ++i;
    return i;
}

void FadeOutTail(int* w) {
    int16_t zeros[kFadeSamples] = {};
    short tad = 0;
    MK_Transpcm(PreBuff, kFadeSamples, zeros, kFadeSamples, CurBuff, &tad, 0);
    Write(CurBuff, tad, *w, 20);
    *w += tad;
}

// An effect decoded straight into the output; a missing or short "emos.am" leaves it silent.
int PlayEffect(int k, int w) {
    // Marks count from 1 because 0 means no effect.
    const RealEmo& e = real_emo[k - 1];
    const int frames = e.real_emo_size / kAmrFrameBytes;
    static uint8_t bytes[2048];
    const int size = frames * kAmrFrameBytes;
    const bool complete = size <= static_cast<int>(sizeof bytes) &&
                          ReadDataFile("emos.am", e.real_emo_pos, bytes, size) == size;
    // The length is the same whether or not the data can be read: 527 bytes are 31 frames, 9920
    // samples.
    std::memset(tts_play_buffer + w, 0, sizeof(int16_t) * frames * kAmrFrameSamples);
    if (complete) {
        mTenAW_Init_decoder();
        for (int f = 0; f < frames; ++f) {
            int16_t* out = tts_play_buffer + w + f * kAmrFrameSamples;
            DecodeFrame(bytes + f * kAmrFrameBytes, out);
            for (int s = 0; s < kAmrFrameSamples; ++s)
                out[s] = Saturate(out[s] * TTS_VOL_LEVEL_AMR / 40);
        }
    }
    return w + frames * kAmrFrameSamples;
}

int PlayUnit(int i, int n, int w) {
    const Amr_Data& unit = pSData[i];
    // Pitch values are half periods: 40 gives 80 samples, and 0 selects the plain ten-sample join.
    const int16_t lad = 2 * unit.cpit[0], rad = 2 * unit.cpit[1];
    const int16_t rad_pre = i > 0 ? 2 * pSData[i - 1].cpit[1] : 0;
    const int16_t lad_pst = i + 1 < n ? 2 * pSData[i + 1].cpit[0] : 0;
    mTenAW_Init_decoder();
    int skipSize = 320;
    // The decoded unit has 320 samples ahead of its own, so durations adding up to 1200 need 1520
    // / 320 + 1 = 5 frames.
    const int dipSize = unit.cdur[0] + unit.cdur[1] + 320;
    const int dipFrNum = dipSize / 320 + 1;
    ReadUnitFrames(17L * unit.spos, str_pack, kAmrFrameBytes * dipFrNum);
    for (int f = 0; f < dipFrNum && f * kAmrFrameSamples < kMaxDecodedSamples; ++f)
        DecodeFrame(str_pack + f * kAmrFrameBytes, DipBuff + f * kAmrFrameSamples);
    psola_flag = (rad != 0 && lad_pst != 0) ? 1 : 0;

    short tad = 0;
    int from = skipSize;
    if (rad_pre == 0 || lad == 0) {
        MK_Transpcm(PreBuff, kFadeSamples, DipBuff + 310, kFadeSamples, CurBuff, &tad, 0);
    } else {
        // With lad = 100 the window covers samples 170 to 269 and copying resumes at 270; skipPos
        // moves both, so the blend and the copy stay contiguous.
        skipSize = 320 - lad / 2;
        int16_t* window = DipBuff + skipSize - lad;
        short skipPos = 0;
        Find_Position(PreBuff, rad_pre, window, lad, &skipPos);
        MK_Transpcm(PreBuff, rad_pre, window, lad, CurBuff, &tad, skipPos);
        from = skipSize + skipPos;
    }
    Write(CurBuff, tad, w, 20);
    w += tad;
    // The flag matches the branch the next PlayUnit call takes, so PreBuff holds the rad_pre
    // samples that the pitch-aligned join reads; otherwise ten are enough.
    const int held = psola_flag ? rad : kFadeSamples;
    const int end = dipSize - held;
    if (end > from) {
        Write(DipBuff + from, end - from, w, 20);
        w += end - from;
    }
    std::memcpy(PreBuff, DipBuff + dipSize - held, sizeof(int16_t) * held);
    return w;
}

}  // namespace

// Blends the end of rad into lad over the mean of both lengths, so 80 and 100 give 90 samples. The
// weight moves linearly from rad alone at k = 0 towards lad, and the last sample taken is lad[pos
// + lsize - 1], after which the caller continues copying.
void MK_Transpcm(short* rad, short rsize, short* lad, short lsize, short* trans, short* tsize, short pos) {
    const int t = (rsize + lsize) / 2;
    *tsize = static_cast<short>(t);
    for (int k = 0; k < t; ++k) {
        const int r = k < rsize ? rad[k] : 0;
        int l;
        if (t <= lsize)
            l = lad[pos + lsize - t + k];
        else
            l = k < t - lsize ? 0 : lad[pos + k - (t - lsize)];
        trans[k] = static_cast<short>((l * k + r * (t - k)) / t);
    }
}

// Finds the offset in the first 4/5 of the window where lad correlates best with rad. Equal scores
// go to the later offset, and when every score is negative *pos keeps its value, so the caller
// must set it first. Samples behind the window are read too: for 80 and 100 the last index is 79 +
// 79 = 158.
void Find_Position(short* rad, short rsize, short* lad, short lsize, short* pos) {
    int64_t best = 0;
    for (int k = 0; k < (4 * lsize) / 5; ++k) {
        int64_t c = 0;
        for (int j = 0; j < rsize; ++j)
            c += static_cast<int32_t>(rad[j]) * lad[k + j];
        if (c >= best) {
            best = c;
            *pos = static_cast<short>(k);
        }
    }
}

void SynthesizePhrase_handle(int nUnitCount) {
    TOTAL_PLAY_LEN = 0;
    DECODEDONE = 0;
    psola_flag = 0;
    const int n = nUnitCount < 0 ? 0 : (nUnitCount > TTS_MAX_TARGETS ? TTS_MAX_TARGETS : nUnitCount);
    if (tts_play_buffer != nullptr)
        std::memset(tts_play_buffer, 0, sizeof(int16_t) * TTS_PLAY_BUFFER_WORDS);
    const int lead = LeadSilence();
    g_cnt = TTS_WAV_HEADER_WORDS + lead;
    std::memset(PreBuff, 0, sizeof(int16_t) * kFadeSamples);
    g_nUnitCount = n;
    g_ph_cnt = 0;
    OpenUnitFile();

    int estimate = lead;
    for (int i = 0; i < n;) {
        if (StartsEffect(i)) {
            // A frame of 17 bytes gives 320 samples, about 18.8 a byte; 19 rounds up, so 527 bytes
            // count as 10013 for 9920 samples.
            estimate += 19 * real_emo[real_emoticon_mc[i] - 1].real_emo_size;
            i = SkipEffectRun(i, n);
            continue;
        }
        estimate += pSData[i].spos < 0 ? kSilenceSamples : pSData[i].cdur[0] + pSData[i].cdur[1];
        ++i;
    }
    estimate += lead;
    TOTAL_PLAY_LEN_EST = estimate > TTS_ESTIMATE_CAP ? TTS_ESTIMATE_CAP : estimate;
}

void SynthesizePhrase_continue(int nUnitCount) {
    (void)nUnitCount;
    if (tts_play_buffer == nullptr) {
        DECODEDONE = 1;
        CloseUnitFile();
        return;
    }
    int i = g_ph_cnt, w = g_cnt;
    const int n = g_nUnitCount;
    bool effect = false;
    if (i >= n) {
        effect = true;  // nothing left: end the piece without a further fade
    } else if (StartsEffect(i)) {
        w = PlayEffect(real_emoticon_mc[i], w);
        i = SkipEffectRun(i, n);
        effect = true;
    } else if (pSData[i].spos < 0) {
        FadeOutTail(&w);
        w += kSilenceSamples;
        std::memset(PreBuff, 0, sizeof(int16_t) * kFadeSamples);
        ++i;
    } else {
        w = PlayUnit(i, n, w);
        ++i;
    }

    // Saved first, so the closing fade and padding below change TOTAL_PLAY_LEN but not g_cnt.
    g_cnt = w;
    g_ph_cnt = i;
    if (i >= n || w > TTS_PIECE_LIMIT) {
        if (!effect && w < TOTAL_PLAY_LEN_EST)
            FadeOutTail(&w);
        // The buffer was zeroed at the start, so raising the length to the estimate adds trailing
        // silence.
        if (w < TOTAL_PLAY_LEN_EST)
            w = TOTAL_PLAY_LEN_EST;
        DECODEDONE = 1;
        CloseUnitFile();
    } else {
        DECODEDONE = 0;
    }
    TOTAL_PLAY_LEN = w;
}

void down_sampling_11to8() {
    TOTAL_PLAY_LEN = TOTAL_PLAY_LEN_EST;
    if (tts_play_buffer == nullptr)
        return;
    if (TTS_MENT_PLAY) {
        std::memset(tts_play_buffer, 0, 44);
        TTS_MENT_PLAY = 0;
        return;
    }
    const int e = TOTAL_PLAY_LEN_EST;
    int16_t* x = tts_play_buffer;
    // Converting in place works because each read index, 22 + 2k or more, is ahead of the write
    // index k.
    for (int k = 0; k < e / 2; ++k)
        x[k] = static_cast<int16_t>((6 * x[22 + 2 * k] + 2 * x[23 + 2 * k] + 2 * x[24 + 2 * k]) / 10);
    TARGET_FRAME = SOURCE_FRAME * TEGET_RATE / SOURCE_RATE;
    // An estimate of 662 gives (662 - 22) / 160 = 4 blocks of 80, 320 samples.
    TOTAL_PLAY_LEN = TOTAL_PLAY_LEN_EST = ((e - 22) / SOURCE_FRAME) * TARGET_FRAME;
    if (TOTAL_PLAY_LEN >= 0)
        std::memset(x + TOTAL_PLAY_LEN, 0, 2000);
}

void ChgSmpRate_11to8(short* in_buf, short* out_buf) {
    short flt_tmp1[360];
    // Working from a copy allows both buffers to be the same. At 160 to 80 the remainder r is 0,
    // so every second sample is taken.
    std::memcpy(flt_tmp1, in_buf, sizeof(short) * (SOURCE_FRAME + 2));
    for (int k = 0; k < TARGET_FRAME; ++k) {
        const int q = SOURCE_FRAME * k / TARGET_FRAME, r = SOURCE_FRAME * k % TARGET_FRAME;
        out_buf[k] = static_cast<short>(flt_tmp1[q] + r * (flt_tmp1[q + 1] - flt_tmp1[q]) / TARGET_FRAME);
    }
}
