/*
 * Finds double claps in a stream of interleaved 8 kHz pairs, keeping all its state in file-level
 * statics. PutAudio fills the input ring; Advance moves one block to the analysis ring and lets
 * its band-pass peak drive the onset gate. Once the gate opens, 160-sample frames pass through
 * QVN_DCD_advance to the spectrum and the clap engine, whose code becomes the caller's result.
 * Create, Initialize and Start come before audio, and each Advance needs the previous result back,
 * since it decides whether a new block is read. QVN_DCD_Start resets everything; QVN_DCD_start
 * resets only the engine and its loud-frame count.
 */
#include "clap/qvn_dcd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "clap/dcd_engine.h"
#include "clap/dcd_spectrum.h"

namespace {

constexpr uint32_t BLOCK_VALUES = 512;  // one input block: 256 interleaved pairs
constexpr uint32_t BLOCK_SAMPLES = 256;
constexpr uint32_t LOOKBACK = 1024;  // an analysis starts 128 ms before its onset block
constexpr int32_t TAPS = 51;
constexpr int32_t MAX_ATTEMPTS = 120;
constexpr int32_t HOLD_OFF_CALLS = 8;
constexpr float IDLE_THRESHOLD = 6000.0f;
constexpr float ARMED_THRESHOLD = 2000.0f;
constexpr float LOUD_BLOCK = 8000.0f;
constexpr float LOUD_FRAME = 4000.0f;
// The block serves as a token: the detector's state lives in the statics below, not in it.
constexpr int32_t HANDLE_BYTES = 16;

// First half of the symmetric 2.5 kHz band-pass (h[50 - k] = h[k]).
constexpr float s_afHalfTaps[26] = {
    -1.25e-06f,   0.0f,         1.462e-05f,   0.00010846f,  -0.00035681f, 0.0f,         0.00105601f,
    -0.00098288f, -0.00043959f, 0.0f,         0.00093238f,  0.00446148f,  -0.01045333f, 0.0f,
    0.01871161f,  -0.01437427f, -0.00546888f, 0.0f,         0.00909577f,  0.04014728f,  -0.08963097f,
    0.0f,         0.16907398f,  -0.15437426f, -0.09253038f, 0.25002488f};

// Indexed by code + 4, so the order must follow the numeric codes from -4 to 4.
const char* const s_apszTexts[] = {"DCD_ERROR_GENERAL",
                                   "DCD_ERROR_API_VERSION",
                                   "DCD_ERROR_OUT_OF_MEMORY",
                                   "DCD_ERROR_INVALID_ARGUMENT",
                                   "DCD_OK",
                                   "DCD_FIRST_CLAP_DETECTION",
                                   "DCD_FIRST_CLAP_ONLY",
                                   "DCD_CANDIDATE_SECOND_CLAP_DETECTION",
                                   "DCD_CLAP_DETECTION"};

// Equal indices mean empty, so one slot has to stay free and at most DCD_INPUT_RING_SAMPLES - 1
// samples can wait.
struct CInputRing {
    uint32_t write;
    uint32_t read;
    int16_t samples[DCD_INPUT_RING_SAMPLES];
};

// `write` advances with each block whether or not an analysis is running; `position` is the next
// frame to analyse and has meaning only during one. Nothing checks for overrun: the attempt limit
// bounds the lag at roughly 120 blocks of 256 samples plus the look-back, far below the ring's
// 819,200.
struct CAnalysisRing {
    uint32_t write;
    uint32_t position;
    int16_t samples[DCD_ANALYSIS_RING_SAMPLES];
};

struct CGate {
    int32_t analysing;
    // Set by the first reported clap and cleared only by QVN_DCD_Start; the end of an analysis
    // leaves it set.
    int32_t firstClapReported;
    // Starved calls since the first clap, plus 12 for each successful QVN_DCD_Getresult.
    int32_t margin;
    float threshold;
    // Blocks above LOUD_BLOCK since the analysis began or since the first clap; the block that
    // opens the gate is not counted.
    int32_t loudBlocks;
    int32_t attempts;
    int32_t holdOff;
    // Advance calls spent in the hold-off, including calls that find no block queued.
    int32_t holdOffCount;
};

CInputRing s_input;
CAnalysisRing s_analysis;
CGate s_gate = {0, 0, 0, IDLE_THRESHOLD, 0, 0, 0, 0};
void* s_pHandle = nullptr;
int32_t s_nLoudFrames = 0;

float Tap(int32_t k) {
    // Mirrors the second half onto the table: k = 30 reads entry 20.
    return s_afHalfTaps[k <= 25 ? k : TAPS - 1 - k];
}

uint32_t Queued() {
    // Adding the ring length undoes the unsigned wrap when write is behind read: write 100 and
    // read 163,740 give 200.
    return (s_input.write - s_input.read + DCD_INPUT_RING_SAMPLES) % DCD_INPUT_RING_SAMPLES;
}

void EndAnalysis() {
    s_gate.analysing = 0;
    // Resets the engine for the next onset but leaves both rings and the gate's other fields
    // alone, so queued audio survives.
    QVN_DCD_start();
}

// Appends the first sample of each of the next 256 pairs to the analysis ring.
void FeedBlock() {
    // Writes past `write` without moving it: the peak measurement and the gate both need the index
    // of the block's start, and Gate advances it afterwards.
    for (uint32_t i = 0; i < BLOCK_SAMPLES; ++i) {
        const uint32_t from = (s_input.read + 2 * i) % DCD_INPUT_RING_SAMPLES;
        s_analysis.samples[(s_analysis.write + i) % DCD_ANALYSIS_RING_SAMPLES] = s_input.samples[from];
    }
}

// One block through the onset gate; the ring indices then move past it.
void Gate(float peak) {
    CGate& g = s_gate;
    if (g.analysing == 1) {
        if (peak > LOUD_BLOCK)
            ++g.loudBlocks;
    } else {
        g.loudBlocks = 0;
        g.attempts = 0;
        // Two blocks in a row are needed: one above 6000 arms the gate, and the next must exceed
        // 2000. Peaks 7000, 2500 start an analysis; 7000, 1500 disarm. The exact float comparison
        // works because the threshold is only ever set to one of the two constants.
        if (g.threshold == IDLE_THRESHOLD && peak > IDLE_THRESHOLD) {
            g.threshold = ARMED_THRESHOLD;
        } else {
            if (peak > g.threshold) {
                g.analysing = 1;
                // `write` still marks the start of the onset block, so after it moves on 1024 +
                // 256 = 1280 samples are ready, exactly eight frames.
                s_analysis.position =
                    (s_analysis.write + DCD_ANALYSIS_RING_SAMPLES - LOOKBACK) % DCD_ANALYSIS_RING_SAMPLES;
            }
            // The armed state lasts for one block, whether or not that block opened the gate.
            g.threshold = IDLE_THRESHOLD;
        }
    }
    s_input.read = (s_input.read + BLOCK_VALUES) % DCD_INPUT_RING_SAMPLES;
    s_analysis.write = (s_analysis.write + BLOCK_SAMPLES) % DCD_ANALYSIS_RING_SAMPLES;
}

// Turns the result into Advance's return value. A double clap returns 0 like an ordinary call, so
// callers have to read it from `*result`.
int32_t Reported(int32_t result) {
    if (result == DCD_FIRST_CLAP_ONLY)
        return 1;
    if (result == DCD_CANDIDATE_SECOND_CLAP_DETECTION)
        return 3;
    return 0;
}

}  // namespace

const char* QVN_DCD_LibraryVersion() {
    return "0.1 (17:10:10 Apr  4 2013)";
}

int32_t QVN_DCD_Create(const char* version, _QVN_DCD_InitParam* param, QVN_DCD_HANDLE* out) {
    if (version == nullptr || param == nullptr || out == nullptr)
        return DCD_ERROR_INVALID_ARGUMENT;
    if (QVN_DCD_strcmp(version, "0.1") != 0)
        return DCD_ERROR_API_VERSION;
    if (param->sampleRate != 8000 || param->channelFlag > 1)
        return DCD_ERROR_INVALID_ARGUMENT;
    // A later create returns the existing block, and `param` is only checked, not stored.
    if (s_pHandle == nullptr) {
        void* block = QVN_DCD_calloc(1, HANDLE_BYTES);
        if (block == nullptr)
            return DCD_ERROR_OUT_OF_MEMORY;
        s_pHandle = block;
    }
    *out = s_pHandle;
    return DCD_OK;
}

int32_t QVN_DCD_Destroy(QVN_DCD_HANDLE handle) {
    if (handle == nullptr)
        return DCD_ERROR_INVALID_ARGUMENT;
    // Every create hands out the one block: free it once, whichever copy comes back.
    if (s_pHandle != nullptr)
        QVN_DCD_free(s_pHandle);
    s_pHandle = nullptr;
    return DCD_OK;
}

int32_t QVN_DCD_Initialize(QVN_DCD_HANDLE handle) {
    if (handle == nullptr)
        return DCD_ERROR_INVALID_ARGUMENT;
    QVN_DCD_initialize();
    return DCD_OK;
}

int32_t QVN_DCD_Start(QVN_DCD_HANDLE handle) {
    s_gate = CGate{0, 0, 0, IDLE_THRESHOLD, 0, 0, 0, 0};
    // Clearing happens before the handle check, so a null handle still resets the state. Zeroed
    // rings also matter for an early onset: its look-back may reach behind index 0 to the ring's
    // end, which must read as silence and not as old audio.
    QVN_DCD_memset(&s_input, 0, sizeof(s_input));
    QVN_DCD_memset(&s_analysis, 0, sizeof(s_analysis));
    if (handle == nullptr)
        return DCD_ERROR_INVALID_ARGUMENT;
    return QVN_DCD_start();
}

int32_t QVN_DCD_Stop(QVN_DCD_HANDLE handle) {
    if (handle != nullptr) {
        const int32_t result = QVN_DCD_stop();
        if (result < 0)
            return result;
    }
    // Cleared for a null handle too, but not when the engine's stop fails.
    s_gate.margin = 0;
    return handle == nullptr ? DCD_ERROR_INVALID_ARGUMENT : DCD_OK;
}

int32_t QVN_DCD_PutAudio(QVN_DCD_HANDLE handle, _QVN_DCD_Buffer* buf, int32_t lastBlock) {
    (void)lastBlock;
    if (handle == nullptr || buf == nullptr)
        return DCD_ERROR_INVALID_ARGUMENT;
    if (buf->data == nullptr) {
        std::printf("\ninput buffer is invalid ...!!!\n");
        return DCD_ERROR_GENERAL;
    }
    // Bytes to samples; an odd trailing byte is dropped.
    const uint32_t count = buf->size / 2;
    // The queued count is taken modulo the ring: input that fills it would overwrite samples
    // not yet read and wrap the count, so it is refused whole.
    if (count > DCD_INPUT_RING_SAMPLES - 1 - Queued())
        return DCD_ERROR_INVALID_ARGUMENT;
    for (uint32_t i = 0; i < count; ++i)
        s_input.samples[(s_input.write + i) % DCD_INPUT_RING_SAMPLES] = buf->data[i];
    s_input.write = (s_input.write + count) % DCD_INPUT_RING_SAMPLES;
    return DCD_OK;
}

int32_t QVN_DCD_Advance(QVN_DCD_HANDLE handle, int32_t* result) {
    if (handle == nullptr || result == nullptr)
        return DCD_ERROR_INVALID_ARGUMENT;
    CGate& g = s_gate;
    float peak = 0.0f;
    bool bSkipped = false;
    // The hold-off drops the running analysis and overwrites the incoming result, so the call goes
    // on to read a block. The eighth call ends it.
    if (g.holdOff == 1) {
        ++g.holdOffCount;
        g.analysing = 0;
        *result = DCD_OK;
        if (g.holdOffCount == HOLD_OFF_CALLS) {
            g.holdOff = 0;
            g.holdOffCount = 0;
        }
    } else if (*result >= DCD_FIRST_CLAP_DETECTION && *result <= DCD_CANDIDATE_SECOND_CLAP_DETECTION) {
        // After results 1 to 3 the call takes no new block and works through frames already in the
        // analysis ring. A block brings 256 samples and a frame uses 160, so these calls use up
        // the surplus.
        bSkipped = true;
    }
    if (!bSkipped) {
        if (Queued() < BLOCK_VALUES) {
            *result = DCD_NEED_MORE_AUDIO;
            return DCD_OK;
        }
        FeedBlock();
        // Must run between FeedBlock and Gate: the block has to be in the ring while `write` still
        // points at its start.
        peak = get_high_power(s_analysis.samples, s_analysis.write);
        Gate(peak);
        *result = DCD_OK;
    }
    if (g.analysing != 1)
        return bSkipped ? DCD_ERROR_INVALID_ARGUMENT : DCD_OK;
    // Starved calls count as well. The 121st call of an analysis gives up, leaving `*result` as it
    // stands.
    if (++g.attempts > MAX_ATTEMPTS) {
        EndAnalysis();
        g.attempts = 0;
        g.loudBlocks = 0;
        return Reported(*result);
    }
    // At most 1280 samples are ready when the gate opens; later blocks add 256 each.
    const uint32_t available =
        (s_analysis.write - s_analysis.position + DCD_ANALYSIS_RING_SAMPLES) % DCD_ANALYSIS_RING_SAMPLES;
    if (available < static_cast<uint32_t>(DCD_FRAME_LEN)) {
        *result = DCD_NEED_MORE_AUDIO;
        // Grows only on calls that run out of frames after a first clap; before one it stays 0,
        // which QVN_DCD_Getresult refuses.
        g.margin = g.firstClapReported == 1 ? g.margin + 1 : 0;
        return DCD_OK;
    }
    // Copied out because a frame can straddle the ring's end, while the feature code needs
    // contiguous samples.
    int16_t frame[DCD_FRAME_LEN];
    for (int32_t i = 0; i < DCD_FRAME_LEN; ++i)
        frame[i] = s_analysis.samples[(s_analysis.position + i) % DCD_ANALYSIS_RING_SAMPLES];
    _QVN_DCD_Buffer buffer = {frame, 2 * DCD_FRAME_LEN, 2 * DCD_FRAME_LEN};
    // `peak` is 0 when no block was read, so such a frame cannot count as loud.
    const int32_t code = QVN_DCD_advance(&buffer, peak);
    s_analysis.position = (s_analysis.position + DCD_FRAME_LEN) % DCD_ANALYSIS_RING_SAMPLES;
    // Code 0 stands for any engine answer outside 1 to 4, so DCD_FIRST_CLAP_DETECTION means the
    // analysis goes on, not that a clap was found.
    switch (code) {
        case 0:
            *result = DCD_FIRST_CLAP_DETECTION;
            break;
        case 1:
            // More than five loud blocks before the first clap reject it as sustained loud sound.
            // Otherwise the count restarts, so the second clap is judged on its own blocks.
            if (g.loudBlocks > 5) {
                EndAnalysis();
                *result = DCD_OK;
            } else {
                g.loudBlocks = 0;
                g.firstClapReported = 1;
                g.margin = 0;
                *result = DCD_FIRST_CLAP_ONLY;
            }
            break;
        case 2:
            EndAnalysis();
            *result = DCD_OK;
            break;
        case 3:
            *result = DCD_CANDIDATE_SECOND_CLAP_DETECTION;
            break;
        case 4:
            *result = g.loudBlocks > 5 ? DCD_OK : DCD_CLAP_DETECTION;
            EndAnalysis();
            break;
        case 5:
            EndAnalysis();
            // The engine found a double clap, but among ten or more loud frames: report nothing
            // and hold off.
            g.holdOff = 1;
            g.holdOffCount = 0;
            *result = DCD_OK;
            break;
        default:
            EndAnalysis();
            *result = DCD_ERROR_INVALID_ARGUMENT;
            break;
    }
    return Reported(*result);
}

int32_t QVN_DCD_Getresult(QVN_DCD_HANDLE handle) {
    (void)handle;
    if (s_gate.margin == 0)
        return DCD_ERROR_INVALID_ARGUMENT;
    // The addition is stored, so repeated reads climb: a margin of 3 reads 15, then 27.
    s_gate.margin += 12;
    return s_gate.margin;
}

const char* QVN_DCD_GetErrorString(int32_t code) {
    // DCD_NEED_MORE_AUDIO is 5 and has no text, so it falls here.
    if (code < DCD_ERROR_GENERAL || code > DCD_CLAP_DETECTION)
        return "DCD_UNKNOWN_CODE";
    return s_apszTexts[code + 4];
}

int32_t QVN_DCD_initialize() {
    dcd_frontend_feature_init();
    return 0;
}

int32_t QVN_DCD_start() {
    dcd_clap_init();
    s_nLoudFrames = 0;
    return 0;
}

int32_t QVN_DCD_stop() {
    return 0;
}

int32_t QVN_DCD_advance(_QVN_DCD_Buffer* frame, float peak) {
    float spectrum[DCD_SPECTRUM_LEN];
    dcd_FeatureExt(frame->data, spectrum);
    const int32_t code = ClapDetect(frame->data, spectrum);
    if (peak >= LOUD_FRAME)
        ++s_nLoudFrames;
    switch (code) {
        case 1:
        case 2:
        case 3:
            return code;
        case 4: {
            // Counts loud frames since the engine's last reset or last code 4: nine still pass as
            // a double clap, ten become code 5.
            const int32_t mapped = s_nLoudFrames < 10 ? 4 : 5;
            s_nLoudFrames = 0;
            return mapped;
        }
        default:
            return 0;
    }
}

float get_high_power(const int16_t* ring, uint32_t writeIndex) {
    float best = 0.0f;
    for (int32_t n = 0; n < DCD_FRAME_LEN; ++n) {
        float y = 0.0f;
        for (int32_t k = 0; k < TAPS; ++k) {
            const uint32_t at =
                (writeIndex + DCD_ANALYSIS_RING_SAMPLES - 51 + k + n) % DCD_ANALYSIS_RING_SAMPLES;
            y += Tap(k) * static_cast<float>(ring[at]);
        }
        // Squares are compared to ignore the sign; the root at the end restores the amplitude the
        // thresholds use.
        if (y * y > best)
            best = y * y;
    }
    return std::sqrt(best);
}

int32_t nextPowerOf2(int32_t n) {
    if (n <= 1)
        return 1;
    int32_t p = 1;
    // The second condition stops at 2^30, where another shift would overflow; larger n also gets
    // 2^30.
    while (p < n && p <= (INT32_MAX >> 1))
        p <<= 1;
    return p;
}

int32_t fix_mul(int32_t a, int32_t b, int32_t q) {
    const int64_t product = static_cast<int64_t>(a) * b;
    if (q <= 0)
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product)));
    // Keeps one extra bit, adds 1 and drops it, which rounds halves upward: with q = 1, a product
    // of 3 gives 2 and -3 gives -1.
    return static_cast<int32_t>((((product >> (q - 1)) + 1) >> 1));
}

int32_t QVN_DCD_strcmp(const char* a, const char* b) {
    // Unsigned bytes make 0xFF sort after ASCII letters whether or not plain char is signed.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

char* QVN_DCD_strcpy(char* d, const char* s) {
    char* p = d;
    while ((*p++ = *s++) != 0) {
    }
    return d;
}

char* QVN_DCD_strcat(char* d, const char* s) {
    QVN_DCD_strcpy(d + QVN_DCD_strlen(d), s);
    return d;
}

uint32_t QVN_DCD_strlen(const char* s) {
    uint32_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

void* QVN_DCD_memset(void* p, int32_t c, uint32_t n) {
    unsigned char* b = static_cast<unsigned char*>(p);
    for (uint32_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(c & 0xFF);
    return p;
}

void* QVN_DCD_memmove(void* d, const void* s, uint32_t n) {
    unsigned char* to = static_cast<unsigned char*>(d);
    const unsigned char* from = static_cast<const unsigned char*>(s);
    // When the target begins inside the source, copying from the end keeps bytes from being
    // overwritten before they are read.
    if (to > from && to < from + n) {
        for (uint32_t i = n; i > 0; --i)
            to[i - 1] = from[i - 1];
    } else {
        for (uint32_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
    return d;
}

void* QVN_DCD_memcpy(void* d, const void* s, uint32_t n) {
    return QVN_DCD_memmove(d, s, n);
}

void* QVN_DCD_malloc(uint32_t n) {
    return std::malloc(n);
}

void QVN_DCD_free(void* p) {
    std::free(p);
}

void* QVN_DCD_calloc(uint32_t n, uint32_t size) {
    // The product is formed in 64 bits, so a size beyond 32 bits yields null and not a short
    // block.
    const uint64_t bytes = static_cast<uint64_t>(n) * size;
    if (bytes > UINT32_MAX)
        return nullptr;
    void* p = QVN_DCD_malloc(static_cast<uint32_t>(bytes));
    return p == nullptr ? nullptr : QVN_DCD_memset(p, 0, static_cast<uint32_t>(bytes));
}

uint32_t QVN_DCD_QueuedSamples() {
    return Queued();
}

float QVN_DCD_OnsetThreshold() {
    return s_gate.threshold;
}

int32_t QVN_DCD_Analysing() {
    return s_gate.analysing;
}

QVN_DCD_HANDLE QVN_DCD_CurrentHandle() {
    return s_pHandle;
}
