/*
 * Spots keywords in PCM blocks or ready-made feature frames by driving the acoustic model, the
 * tree and the search as one unit. Each frame is converted to 39 fixed-point values and given to
 * the model; the search then advances one frame and calls back into KWS_GetNodeAcousticScore,
 * which answers from a per-frame score cache. All state sits in file-level objects, so there is
 * one engine per process and its calls must not overlap. KWS_Hi has to succeed before frames are
 * taken, KWS_LetsDoItAgain starts afresh with the same models, and KWS_Bye frees them.
 */
#include "keyword/kws_engine.h"

#include <cstdio>

#include "frontend/frontend.h"
#include "keyword/kws_am.h"
#include "keyword/kws_search.h"
#include "keyword/kws_tree.h"
#include "keyword/qvk_support.h"

namespace {

// A caller's feature frame is read to this length whatever number of values the model uses.
constexpr int32_t FRAME_VALUES = 39;

// state is 0 when closed, 1 after an open or reset and 2 once a frame has gone through. status
// gathers bits by OR until KWS_Bye clears it. functions must stay as they were at the open, since
// the cache is freed through them.
struct CConfig {
    KWS_Functions functions{};
    int32_t state = 0;
    uint32_t status = 0;
};

struct CKeyword {
    int32_t keywords = 1;
    int32_t sensitivity = 10;
    int32_t resultsExamined = 1;
    int32_t pcmStep = 400;
    int32_t frameShift = 160;
    int32_t twoChannel = 0;
    int32_t nrMode = 0;
    // The number of the next frame to search; it runs up to modulus - 1 and then starts again at
    // 0.
    int32_t frame = 0;
    int32_t modulus = 0;
    int32_t resultCount = 0;
    int32_t word = 0;
    int32_t start = 0;
    int32_t score = 0;
    int32_t detected = 0;
    int32_t inputType = 0;
};

CConfig s_config;
CKeyword s_keyword;
int32_t s_fixedPointType = 0;

// Nodes in a row on one state share its pdf: each pdf is scored once per frame, in runs of the
// pdfs the model scores side by side (the states of a chain have pdfs in a row, and nearly every
// node is active). A run's scores are valid while its stamp is the current frame's.
constexpr uint32_t CACHE_RUN = KWS_AM_PDFS_TOGETHER;

struct CPdfCache {
    uint32_t count = 0;
    uint32_t* scores = nullptr;
    uint32_t* stamps = nullptr;  // per run
    // Starts at 1 because the stamps are allocated as zeros, and 0 must mean that a run was not
    // scored yet.
    uint32_t stamp = 1;
    // Every node's pdf, read from the tree at open: the search asks for every active node.
    uint32_t nodes = 0;
    uint32_t* pdfs = nullptr;
};
CPdfCache s_cache;

// Rounds up so that a short last run counts: 10 pdfs make (10 + 3) / 4 = 3 runs.
uint32_t CacheRuns(uint32_t pdfs) {
    return (pdfs + CACHE_RUN - 1) / CACHE_RUN;
}

// The null checks also cover an open that failed before the functions were stored, when there is
// no free to call. Resetting the struct makes a second call harmless.
void FreeCache() {
    if (s_cache.scores != nullptr)
        s_config.functions.free(s_cache.scores);
    if (s_cache.stamps != nullptr)
        s_config.functions.free(s_cache.stamps);
    if (s_cache.pdfs != nullptr)
        s_config.functions.free(s_cache.pdfs);
    s_cache = CPdfCache{};
}

bool AllocateCache(uint32_t pdfs) {
    // At least one element is asked for, so that null can only mean a failed allocation. If just
    // one of the two arrays is obtained, KWS_Hi frees it through CloseModules.
    const size_t n = pdfs == 0 ? 1 : pdfs;
    s_cache.scores = static_cast<uint32_t*>(s_config.functions.allocateZeroed(n, 4));
    s_cache.stamps = static_cast<uint32_t*>(s_config.functions.allocateZeroed(n, 4));
    s_cache.count = pdfs;
    s_cache.stamp = 1;
    return s_cache.scores != nullptr && s_cache.stamps != nullptr;
}

bool ReadNodePdfs() {
    const uint32_t nodes = KWS_TREE_GetTreeNodeN();
    // The extra element keeps the size above zero for an empty tree; it is not read, since lookups
    // stop at nodes.
    s_cache.pdfs = static_cast<uint32_t*>(s_config.functions.allocate((static_cast<size_t>(nodes) + 1) * 4));
    if (s_cache.pdfs == nullptr)
        return false;
    for (uint32_t n = 0; n < nodes; ++n)
        s_cache.pdfs[n] = KWS_TREE_GetPdfIndex(n);
    s_cache.nodes = nodes;
    return true;
}

// Makes every cached score stale by one increment instead of clearing the arrays. When the 32-bit
// stamp wraps to 0 it would match runs that were never scored, and later values could match old
// stamps, so the stamps are cleared and counting restarts at 1.
void NextFrame() {
    if (++s_cache.stamp == 0) {
        s_config.functions.fill(s_cache.stamps, 0, static_cast<size_t>(CacheRuns(s_cache.count)) * 4);
        s_cache.stamp = 1;
    }
}

// A module's failure shows as the engine's bit 8 together with the module's own bits.
uint32_t Module(uint32_t status) {
    return status >= KWS_FAILED ? (KWS_FAILED | status) : 0;
}

// Needs the model and the tree open: the sizes come from the tree, and the search later calls the
// functions stored here. Scores are routed through the engine's own function so that they pass the
// cache.
uint32_t OpenSearch(const KWS_SetupRecord& setup) {
    KWS_SearchParam p{};
    p.keywordCount = KWS_TREE_GetKeywordN();
    p.resultCapacity = static_cast<uint32_t>(setup.resultsExamined);
    p.nodeMapSize = KWS_TREE_GetTreeNodeN();
    p.tokenCapacity = p.nodeMapSize;
    p.initialNode = KWS_TREE_GetInitialNodeIndex();
    p.nullNode = static_cast<uint32_t>(KWS_TREE_GetNullNodeIndex());
    p.wordTransitionPenalty = static_cast<uint32_t>(setup.sensitivity);
    p.isSkipFrame = KWS_AM_IsSkipFrame;
    p.isFeatureReady = KWS_AM_IsFeatureReady;
    p.acousticScore = KWS_GetNodeAcousticScore;
    p.isStartNode = KWS_TREE_IsStartNode;
    p.isEndNode = KWS_TREE_IsEndNode;
    p.nextNode = KWS_TREE_GetNextNodeIndex;
    p.siblingNode = KWS_TREE_GetSiblingNodeIndex;
    p.wordIndex = KWS_TREE_GetWordIndex;
    p.functions = setup.functions;
    return Module(KWS_SCH_Open(&p));
}

// Returns at the first failure and leaves what is already open to KWS_Hi, which closes it. The
// model comes first because its pdf count sizes the cache and is what the tree gets checked
// against.
uint32_t OpenModules(const KWS_SetupRecord& setup) {
    if (setup.sensitivity < 0 || setup.amPath == nullptr || setup.treePath == nullptr)
        return KWS_BAD_ARGUMENT;
    if (!KWS_HasFunctions(setup.functions))
        return KWS_MISSING_FUNCTION;
    // Stored before the first allocation, because FreeCache needs them even if a later step fails.
    s_config.functions = setup.functions;
    const KWS_ModelParam am{setup.amPath, setup.inMemory, setup.functions};
    uint32_t result = Module(KWS_AM_Open(&am));
    if (result != 0)
        return result;
    if (!AllocateCache(KWS_AM_GetPdfN()))
        return KWS_OUT_OF_MEMORY;
    s_keyword.inputType = setup.inputType;
    if (setup.inputType == KWS_PCM_INPUT) {
        QVK_Message("\n\n[KWS] PCM version with MMSE\n\n");
        s_fixedPointType = 0;
        FrontEnd_Setup(16000, 400, 160, 512, FRAME_VALUES, 1, 1, 0, 0, 1);
        FrontEnd_SetNRMode(setup.nrMode);
        FrontEnd_MFCC_Init();
    }
    const KWS_ModelParam tree{setup.treePath, setup.inMemory, setup.functions};
    result = Module(KWS_TREE_Open(&tree));
    // The model and the tree are made as a pair: every pdf the tree names must be in the model.
    if (result == 0)
        result = Module(KWS_TREE_CheckPdfIndexes(KWS_AM_GetPdfN()));
    // Comes after the index check, so the pdfs copied here are known to lie within the model.
    if (result == 0 && !ReadNodePdfs())
        result = KWS_OUT_OF_MEMORY;
    if (result == 0)
        result = OpenSearch(setup);
    if (result != 0)
        return result;
    s_keyword.keywords = static_cast<int32_t>(KWS_TREE_GetKeywordN());
    s_keyword.resultsExamined = setup.resultsExamined;
    s_keyword.sensitivity = setup.sensitivity;
    if (setup.inputType == KWS_PCM_INPUT)
        s_keyword.pcmStep = GetFrontEnd_MFCCWindowLen();
    s_keyword.frameShift = KWS_AM_GetFrameShiftSize();
    s_keyword.modulus = KWS_FRAME_MODULUS;
    s_keyword.twoChannel = setup.twoChannel;
    s_keyword.nrMode = setup.nrMode;
    return 0;
}

uint32_t ResetModules() {
    // Scores cached for the last frame must not answer for the first frame after the reset.
    NextFrame();
    s_keyword.frame = KWS_FIRST_FRAME;
    s_keyword.resultCount = 0;
    s_keyword.detected = 0;
    uint32_t result = 0;
    // The first reset that fails keeps the later ones from running, and the module's own bits are
    // reduced to KWS_FAILED.
    if (KWS_AM_Reset() >= KWS_FAILED || KWS_TREE_Reset() >= KWS_FAILED || KWS_SCH_Reset() >= KWS_FAILED)
        result = KWS_FAILED;
    if (result == 0 && s_keyword.inputType == KWS_PCM_INPUT)
        FrontEnd_MFCC_Close();
    return result;
}

// Also runs after an open that stopped halfway, so each module's close has to accept a module that
// was never opened.
void CloseModules() {
    FreeCache();
    KWS_AM_Close();
    KWS_TREE_Close();
    KWS_SCH_Close();
}

// More than a query: asking while closed leaves the not-open bit in the status.
bool Open() {
    if (s_config.state == 0)
        s_config.status |= KWS_NOT_OPEN;
    return s_config.state != 0;
}

// Scales by 65535 and cuts toward zero, so 0.5 gives 32,767. Converting NaN or a value outside
// int32 would be undefined; NaN, the one value unequal to itself, becomes 0 and the rest is
// clamped.
int32_t ToFixed(float v) {
    const float scaled = v * 65535.0f;
    if (!(scaled == scaled))
        return 0;
    // As a float this constant is 2^31, already one too many for int32; the largest float below
    // it, 2,147,483,520, still converts.
    if (scaled >= 2147483647.0f)
        return 2147483647;
    if (scaled <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32_t>(scaled);
}

uint32_t ProcessOneFrame(const void* frame) {
    int32_t values[FRAME_VALUES];
    if (s_fixedPointType == 0) {
        const float* f = static_cast<const float*>(frame);
        for (int32_t i = 0; i < FRAME_VALUES; ++i)
            values[i] = ToFixed(f[i]);
    } else {
        const int32_t* f = static_cast<const int32_t*>(frame);
        for (int32_t i = 0; i < FRAME_VALUES; ++i)
            values[i] = f[i];
    }
    uint32_t r = KWS_AM_SetCurrentFrameFeature(values);
    if (r >= KWS_FAILED)
        return r | KWS_AM_STEP_FAILED;
    // Must stand between setting the new frame and searching it, or the search would be given the
    // previous frame's scores.
    NextFrame();
    r |= KWS_SCH_SearchOneFrame(s_keyword.frame);
    if (r >= KWS_FAILED)
        return r | KWS_SEARCH_STEP_FAILED;
    if (++s_keyword.frame == s_keyword.modulus)
        s_keyword.frame = 0;
    s_keyword.resultCount = KWS_SCH_GetResultN();
    if (s_keyword.resultCount < 0)
        return r | KWS_RESULT_COUNT_FAILED;
    // Takes the first result whose word lies below the keyword count; other words are passed over.
    // A frame without results leaves word, start, score and detected as they were.
    if (s_keyword.resultCount > 0) {
        s_keyword.detected = 0;
        for (int32_t i = 0; i < s_keyword.resultsExamined && i < s_keyword.resultCount; ++i) {
            s_keyword.word = static_cast<int32_t>(KWS_SCH_GetResult(i, &s_keyword.start, &s_keyword.score));
            if (s_keyword.word < s_keyword.keywords) {
                s_keyword.detected = 1;
                break;
            }
        }
    }
    return r;
}

// Turns a status into the listen result: 2 for a failure, otherwise 1 or 0 for detected or not.
// Bits below KWS_FAILED are recorded without failing the call.
int32_t Finish(uint32_t r) {
    s_config.status |= r;
    if (r >= KWS_FAILED)
        return 2;
    s_config.state = 2;
    return s_keyword.detected;
}

}  // namespace

uint32_t KWS_Hi(const KWS_SetupRecord* setup) {
    uint32_t refused = 0;
    // A refused call returns before anything is touched, so it cannot close an engine that is
    // already running.
    if (KWS_OpenRefused(&s_config.status, s_config.state, setup, &refused))
        return refused;
    uint32_t result = OpenModules(*setup);
    if (result == 0)
        result = ResetModules();
    s_config.status |= result;
    if (result == 0)
        s_config.state = 1;
    else
        CloseModules();
    return result;
}

uint32_t KWS_LetsDoItAgain() {
    if (!Open())
        return KWS_NOT_OPEN;
    const uint32_t result = ResetModules();
    s_config.status |= result;
    if (result == 0)
        s_config.state = 1;
    return result;
}

void KWS_Bye() {
    CloseModules();
    s_config.state = 0;
    s_config.status = 0;
}

const char* KWS_HowOldAreYou() {
    return "0.5.0";
}
// This and KWS_WhatsWrong bypass Open(), so asking does not add the not-open bit.
int32_t KWS_WhereAreYou() {
    return s_config.state;
}
uint32_t KWS_WhatsWrong() {
    return s_config.status;
}
int32_t KWS_GetKeywordN() {
    return Open() ? s_keyword.keywords : -1;
}
int32_t KWS_GetSensitivity() {
    return Open() ? s_keyword.sensitivity : -1;
}
int32_t KWS_HowManyPCMInOneFrame() {
    return Open() ? s_keyword.pcmStep : -1;
}

int32_t KWS_ListenFeature(const float* frame) {
    if (!Open() || frame == nullptr)
        return 2;
    return Finish(ProcessOneFrame(frame));
}

// A block may complete no frame, in which case the result is the detected flag as it stands, or
// several, which are searched until one fails or a keyword is found.
int32_t KWS_Listen(const int16_t* block) {
    if (!Open() || block == nullptr)
        return 2;
    FrontEnd_PutPCMData(block, GetFrontEnd_MFCCWindowLen(), s_keyword.twoChannel);
    const int32_t n = FrontEnd_FeatureExtract_run();
    uint32_t r = 0;
    for (int32_t i = 0; i < n && r < KWS_FAILED; ++i) {
        const void* frame = s_fixedPointType == 1
                                ? static_cast<const void*>(GetFrontEnd_FixedpointFeatureVector(1))
                                : static_cast<const void*>(GetFrontEnd_FloatFeatureVector(1));
        if (frame == nullptr)
            break;
        r |= ProcessOneFrame(frame);
        if (s_keyword.detected == 1)
            break;
    }
    return Finish(r);
}

int32_t KWS_ShowMe() {
    return Open() ? s_keyword.word : -1;
}

// frame has already moved past the last searched frame, so the difference counts both ends. If the
// counter wrapped in between, the modulus is added: with a modulus of 1000, start 990 and frame 10
// give -980 + 1000 = 20.
int32_t KWS_ShowMeKeywordLength() {
    if (!Open())
        return -1;
    const int32_t length = s_keyword.frame - s_keyword.start;
    return s_keyword.frame <= s_keyword.start ? length + s_keyword.modulus : length;
}

// Works without the open check and stores the value even if the search refuses it. Negative values
// become 0, the lowest that OpenModules accepts.
uint32_t KWS_SetSensitivity(int32_t sensitivity) {
    s_keyword.sensitivity = sensitivity < 0 ? 0 : sensitivity;
    return KWS_SCH_SetWordTransitionPenalty(s_keyword.sensitivity) >= KWS_FAILED ? KWS_FAILED : 0;
}

int32_t KWS_GetSizeFeatureVectorsAfterListen() {
    return FrontEnd_GetAvailableNoFeatureVectors();
}
const float* KWS_GetFeatureVectorsAfterListen(int32_t which) {
    return FrontEnd_FloatFeatureVector(which);
}
int32_t KWS_GetSizeFeatureVector() {
    return GetFrontEnd_FeatueVectorNum();
}

uint32_t KWS_GetNodeAcousticScore(uint32_t node, int32_t) {
    const uint32_t pdf = node < s_cache.nodes ? s_cache.pdfs[node] : KWS_TREE_GetPdfIndex(node);
    // A pdf outside the cache is left to the model to answer, which keeps the array accesses below
    // within bounds.
    if (pdf >= s_cache.count)
        return KWS_AM_GetAcousticScore(pdf);
    const uint32_t run = pdf / CACHE_RUN;
    // The first request for a run in a frame scores all of it: pdf 6 is in run 1 and brings in
    // pdfs 4 to 7. The last run may be shorter; with 10 pdfs, run 2 starts at 8 and has 2 left.
    if (s_cache.stamps[run] != s_cache.stamp) {
        const uint32_t first = run * CACHE_RUN;
        const uint32_t left = s_cache.count - first;
        KWS_AM_GetAcousticScores(first, left < CACHE_RUN ? left : CACHE_RUN, s_cache.scores + first);
        // Stamped whatever the call returned: on failure the model has written zeros, and these
        // stand for the rest of the frame.
        s_cache.stamps[run] = s_cache.stamp;
    }
    return s_cache.scores[pdf];
}
