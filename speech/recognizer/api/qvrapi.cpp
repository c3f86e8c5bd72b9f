/*
 * Implements the C interface of the recogniser as a layer of checks, bookkeeping and timing over
 * the qvr... engine functions. QVR_Create() builds a handle that holds copies of the settings, the
 * result slots and the engine pointer, and the other handle functions check their arguments before
 * passing the work on. A run goes from QVR_Start() through repeated QVR_PutAudio() and
 * QVR_Advance() to the results, which are read from the engine once and then served from the
 * slots. The counters and timers gathered on the way feed QVR_GetAnalysis().
 */
#include "qvrapi.h"

#include <cstdio>
#include <cstring>

#include "qvr_stdlib.h"
#include "qvrapi_engine.h"

// These two flags belong to the process, not to a handle: the setters at the end of the file take
// none, so a change applies to all handles at once.
int run_Spanish = 0;
int run_BT = 0;

namespace {

constexpr int kMaxNBest = 10;

// The handle: one zero-filled allocation, the result slots behind the record.
struct QVRHandle {
    // The texts are owned by the handle and freed in FreeHandle(), so the caller's strings need
    // not outlive QVR_Create().
    _QVR_InitParam init;  // fields 0, 1, 2, 6 and the four texts (duplicated)
    int32_t nPutAudioCalls;
    int32_t nAdvanceCalls;
    // Sum of the lengths of accepted buffers, each cut to whole milliseconds before it is added.
    uint32_t nAudioMs;
    // Set once the slots hold this run's results; QVR_Start() clears it.
    int32_t bResultsFetched;
    int32_t nResults;
    // Points into the same allocation, just behind the record, so it must never be freed by
    // itself.
    _QVR_Result* pSlots;  // init.nNBest of them
    _QVR_Timer lexiconTimer;
    _QVR_Timer runTimer;
    // Counts successful advances in the current run. It may still be running between calls, after
    // one that failed.
    _QVR_Timer advanceTimer;
    void* pEngine;
};

QVRHandle* Handle(QVR_Handle handle) {
    return static_cast<QVRHandle*>(handle);
}

// Indexed directly by the status value, so the order must follow the enum.
char const* const kStatusNames[] = {
    "QVR_STATUS_INVALID",
    "QVR_STATUS_NO_MATCH",
    "QVR_STATUS_INCOMPLETE",
    "QVR_STATUS_STARTED",
    "QVR_STATUS_STOPPED",
    "QVR_STATUS_START_OF_VOICING",
    "QVR_STATUS_END_OF_VOICING",
    "QVR_STATUS_SPOKE_TOO_SOON",
    "QVR_STATUS_RECOGNITION_RESULT",
    "QVR_STATUS_START_OF_UTTERANCE_TIMEOUT",
    "QVR_STATUS_RECOGNITION_TIMEOUT",
    "QVR_STATUS_REJECTED",
    "QVR_STATUS_NEED_MORE_AUDIO",
    "QVR_STATUS_MAX_SPEECH",
    "QVR_STATUS_NOISE_REJECTION",
    "QVR_STATUS_NOT_FOUND_SPEECH",
    "QVR_STATUS_ABNORMAL_SIGNALS",
    "QVR_STATUS_NONE",
};

// Indexed by code + 17.
char const* const kErrorNames[] = {
    "QVR_ERROR_NOT_SUPPORTED",
    "QVR_ERROR_NO_APP_CONFIG",
    "QVR_ERROR_NOT_ENOUGH_DATA",
    "QVR_ERROR_BUFFER_OVERFLOW",
    "QVR_ERROR_OUT_OF_MEMORY",
    "QVR_ERROR_SYNC_LEXICON_ENTRY",
    "QVR_ERROR_ADD_LEXICON_ENTRY",
    "QVR_ERROR_NGAPI",
    "QVR_ERROR_G2P",
    "QVR_ERROR_UNSUPPORTED_TAG",
    "QVR_ERROR_UNSUPPORTED_GRAMMAR",
    "QVR_ERROR_UNSUPPORTED_LEXICON",
    "QVR_ERROR_UNSUPPORTED_RECOGTYPE",
    "QVR_ERROR_UNSUPPORTED_LANGUAGE",
    "QVR_ERROR_INVALID_ARGUMENT",
    "QVR_ERROR_API_VERSION",
    "QVR_ERROR_GENERAL",
    "QVR_OK",
    "QVR_OK_RECOGNITION_DONE",
    "QVR_WARNING_TIME_OUT",
    "QVR_OK_KEYWORD_FOUND",
    "QVR_OK_KEYWORD_FINDING",
};

constexpr int kStatusCount = static_cast<int>(sizeof(kStatusNames) / sizeof(kStatusNames[0]));
constexpr int kErrorCount = static_cast<int>(sizeof(kErrorNames) / sizeof(kErrorNames[0]));
// The two assertions catch a missing or surplus name but not two names in the wrong order. For the
// codes the range runs from -17 to 4, which makes 4 + 17 + 1 = 22 names.
static_assert(kStatusCount == QVR_STATUS_NONE + 1, "one name per status");
static_assert(kErrorCount == QVR_OK_KEYWORD_FINDING - QVR_ERROR_NOT_SUPPORTED + 1, "one name per code");

// Releases the texts, then the block with its slots. It also serves a half-built handle, because
// freeing a null text does nothing. The engine is not touched and has to be destroyed first.
void FreeHandle(QVRHandle* h) {
    QVR_free(const_cast<char*>(h->init.pszLanguage));
    QVR_free(const_cast<char*>(h->init.pszEngineName));
    QVR_free(const_cast<char*>(h->init.pszModelPath));
    QVR_free(const_cast<char*>(h->init.pszConfigFile));
    QVR_free(h);
}

// The handle and its slots in one zero-filled block, with the init record's settings and texts;
// null when out of memory.
QVRHandle* NewHandle(_QVR_InitParam const& init, int nBest) {
    // `nBest` must not be negative, since the cast would turn it into a huge size. The zero fill
    // matters: it leaves unset texts null for FreeHandle() and the counters, flags and timers at
    // 0.
    QVRHandle* h = static_cast<QVRHandle*>(
        QVR_calloc(1, sizeof(QVRHandle) + static_cast<size_t>(nBest) * sizeof(_QVR_Result)));
    if (h == nullptr)
        return nullptr;
    h->pSlots = reinterpret_cast<_QVR_Result*>(h + 1);
    h->init.nSamplingRate = init.nSamplingRate;
    h->init.nInputType = init.nInputType;
    h->init.nMode = init.nMode;
    h->init.nNBest = nBest;
    h->init.pszLanguage = QVR_strdup(init.pszLanguage);
    h->init.pszEngineName = QVR_strdup(init.pszEngineName);
    h->init.pszModelPath = QVR_strdup(init.pszModelPath);
    h->init.pszConfigFile = QVR_strdup(init.pszConfigFile);
    // The four copies are checked together; if one failed, FreeHandle() drops those that
    // succeeded.
    if (h->init.pszLanguage == nullptr || h->init.pszEngineName == nullptr ||
        h->init.pszModelPath == nullptr || h->init.pszConfigFile == nullptr) {
        FreeHandle(h);
        return nullptr;
    }
    return h;
}

// Reads the final results into the slots once per run; false while the engine holds none.
bool FetchResults(QVRHandle* h) {
    if (h->bResultsFetched != 0)
        return true;
    // Goes in as the number of slots and comes back as the number of results.
    int count = h->init.nNBest;
    // On failure the flag stays clear, so a later call asks the engine again.
    if (qvrGetResults(h->pEngine, &count, h->pSlots) != QVR_OK)
        return false;
    h->nResults = count;
    h->bResultsFetched = 1;
    return true;
}

}  // namespace

// Null arguments are ruled out first because the checks after them read the strings and the
// record. The version is tested before the settings, so a caller with the wrong version gets
// QVR_ERROR_API_VERSION even if the settings are also bad.
int QVR_Create(const char* version, _QVR_InitParam* init, QVR_Handle* handleOut) {
    if (version == nullptr || init == nullptr || handleOut == nullptr || init->pszLanguage == nullptr ||
        init->pszEngineName == nullptr || init->pszModelPath == nullptr || init->pszConfigFile == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    if (QVR_strcmp(version, "0.5") != 0)
        return QVR_ERROR_API_VERSION;
    const int rate = init->nSamplingRate;
    if ((rate != 8000 && rate != 11050 && rate != 16000) || init->nMode >= 2 ||
        QVR_strcmp(init->pszEngineName, "MARLO") != 0 || init->nNBest < 0)
        return QVR_ERROR_INVALID_ARGUMENT;
    // Too large a request is reduced, not refused: 25 becomes 10. A negative one was rejected
    // above.
    const int nBest = init->nNBest > kMaxNBest ? kMaxNBest : init->nNBest;
    QVRHandle* h = NewHandle(*init, nBest);
    if (h == nullptr)
        return QVR_ERROR_OUT_OF_MEMORY;
    // Whatever code the engine fails with, the caller sees out of memory. `handleOut` is written
    // only on success.
    if (qvrCreate(init, &h->pEngine) != QVR_OK) {
        FreeHandle(h);
        return QVR_ERROR_OUT_OF_MEMORY;
    }
    // Tells the caller how many results the handle can really hold.
    init->nNBest = nBest;
    h->nPutAudioCalls = 0;
    h->nAdvanceCalls = 0;
    h->nAudioMs = 0;
    *handleOut = h;
    return QVR_OK;
}

int QVR_Initialize(QVR_Handle handle) {
    if (handle == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    return qvrInitialize(h->pEngine, h->init.pszConfigFile, h->init.pszModelPath);
}

// Clears all data of the previous run before the engine starts, so old results are gone even if
// qvrStart() then fails.
int QVR_Start(QVR_Handle handle) {
    if (handle == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    h->nPutAudioCalls = 0;
    h->nAdvanceCalls = 0;
    h->nAudioMs = 0;
    // Without this the next fetch would return the previous run's slots.
    h->bResultsFetched = 0;
    h->nResults = 0;
    for (int i = 0; i < h->init.nNBest; ++i)
        h->pSlots[i].szResult[0] = '\0';
    // Closes the interval that QVR_ResetLexicon opened.
    if (h->lexiconTimer.nCount == 0)
        QVR_TimerOff(&h->lexiconTimer);
    QVR_TimerReset(&h->runTimer);
    QVR_TimerOn(&h->runTimer);
    // Also drops an interval left open by a failed advance in the previous run.
    QVR_TimerReset(&h->advanceTimer);
    return qvrStart(h->pEngine);
}

// Null data is accepted in two cases: with `endOfInput` equal to 1, or with a feed length of 0.
// Negative lengths are refused in either case.
int QVR_PutAudio(QVR_Handle handle, _QVR_Buffer* buffer, int endOfInput) {
    if (handle == nullptr || buffer == nullptr || buffer->nLength < 0 || buffer->nFeedLength < 0 ||
        (endOfInput != 1 && buffer->pData == nullptr && buffer->nFeedLength > 0))
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    // Counted before the engine answers, so refused buffers count as calls but add no audio time
    // and lower the average buffer length in QVR_GetAnalysis().
    ++h->nPutAudioCalls;
    const int result = qvrPutAudio(h->pEngine, buffer, endOfInput);
    // A length of 320 at a rate of 16000 adds 320 * 1000 / 16000 = 20 ms. The 64-bit product keeps
    // lengths above about 2.1 million from overflowing.
    if (result >= 0)
        h->nAudioMs +=
            static_cast<uint32_t>(static_cast<int64_t>(buffer->nLength) * 1000 / h->init.nSamplingRate);
    return result;
}

int QVR_PutMFCCForCaching(QVR_Handle handle, _QVR_Buffer* buffer) {
    if (handle == nullptr || buffer == nullptr || buffer->nFeedLength < 0 ||
        (buffer->pData == nullptr && buffer->nFeedLength > 0))
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrPutMFCCForCaching(Handle(handle)->pEngine, buffer);
}

// Lets the engine work on the audio so far and translates its status into a return code. A caller
// has to look at both: the code tells whether recognition is over, the status tells how it ended.
int QVR_Advance(QVR_Handle handle, int* status) {
    if (handle == nullptr || status == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    ++h->nAdvanceCalls;
    // A failed call leaves the timer running: the next successful one times the whole span.
    if (h->advanceTimer.nRunning == 0)
        QVR_TimerOn(&h->advanceTimer);
    const int result = qvrAdvance(h->pEngine, status);
    if (result != QVR_OK)
        return result;
    // The interval is closed before the status is judged, so an advance that ends in
    // QVR_ERROR_GENERAL below is timed as well.
    QVR_TimerOff(&h->advanceTimer);
    switch (*status) {
        // A result and a rejection both end the recognition and share one code; `*status` keeps
        // them apart.
        case QVR_STATUS_RECOGNITION_RESULT:
        case QVR_STATUS_REJECTED:
            return QVR_OK_RECOGNITION_DONE;
        case QVR_STATUS_INVALID:
        case QVR_STATUS_NONE:
            return QVR_ERROR_GENERAL;
        // The remaining statuses are passed on with QVR_OK. A value outside the enum is replaced
        // first, so the caller can look up a name for it.
        default:
            if (*status < QVR_STATUS_INVALID || *status > QVR_STATUS_NONE)
                *status = QVR_STATUS_INVALID;
            return QVR_OK;
    }
}

// Returns a count, not a code: 0 stands for a null handle, for results not yet available and for
// an empty result list alike.
int QVR_GetNumberOfResults(QVR_Handle handle) {
    if (handle == nullptr)
        return 0;
    QVRHandle* h = Handle(handle);
    return FetchResults(h) ? h->nResults : 0;
}

int QVR_GetResult(QVR_Handle handle, unsigned int index, _QVR_Result* out) {
    if (handle == nullptr || out == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    // The return value can be ignored: if nothing was fetched, nResults is still 0 from
    // QVR_Start() or the zero fill, and the index check refuses every index.
    FetchResults(h);
    if (index >= static_cast<unsigned int>(h->nResults))
        return QVR_ERROR_INVALID_ARGUMENT;
    *out = h->pSlots[index];
    return QVR_OK;
}

int QVR_GetPreresult(QVR_Handle handle, char** text) {
    if (handle == nullptr || text == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrGetPreresult(Handle(handle)->pEngine, text);
}

int QVR_Stop(QVR_Handle handle) {
    if (handle == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    // Stopped before the engine is called, so the time qvrStop() takes is not part of the run.
    QVR_TimerOff(&h->runTimer);
    return qvrStop(h->pEngine);
}

int QVR_Reset(QVR_Handle handle) {
    if (handle == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrReset(Handle(handle)->pEngine);
}

// The handle is freed only if the engine agreed to go. After a negative result it is still valid
// and still owned by the caller; after success it must not be used again. The second argument is
// ignored.
int QVR_Destroy(QVR_Handle handle, int) {
    if (handle == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    const int result = qvrDestroy(h->pEngine);
    if (result >= 0)
        FreeHandle(h);
    return result;
}

int QVR_GetAnalysis(QVR_Handle handle, _QVR_Analysis* out) {
    if (handle == nullptr || out == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    short frames[2] = {-1, -1};
    // Asked first, so a failure returns before `out` is written.
    const int result = qvrGetAnalysis(h->pEngine, frames);
    if (result != QVR_OK)
        return result;
    QVR_TimerResult(&h->lexiconTimer, 0);
    QVR_TimerResult(&h->runTimer, 0);
    // This timer is only read and stays in microseconds, because the ratio in word 8 needs the
    // undivided average.
    _QVR_Timer const& advance = h->advanceTimer;
    const uint32_t calls = static_cast<uint32_t>(h->nPutAudioCalls);
    // For example, 1000 ms of audio in 50 calls gives 20. The guard covers a run without any audio
    // call.
    const uint32_t averageBufferMs = calls != 0 ? h->nAudioMs / calls : 0;
    out->nWord[1] = h->lexiconTimer.nTotal;
    out->nWord[2] = h->runTimer.nTotal;
    out->nWord[3] = advance.nCount;
    out->nWord[4] = averageBufferMs;
    out->nWord[5] = h->nAudioMs;
    out->nWord[6] = advance.nTotal / 1000;
    out->nWord[7] = advance.nAverage / 1000;
    // How many times faster than real time an advance is: 20 ms buffers and an average advance of
    // 4000 microseconds give 20 * 1000 / 4000 = 5. The divisor 1 avoids a division by zero.
    out->nWord[8] = averageBufferMs * 1000 / (advance.nAverage != 0 ? advance.nAverage : 1);
    out->nWord[9] = advance.nLongest / 1000;
    // If no advance has completed since QVR_Start(), the reset value shows through as 1,000,000.
    out->nWord[10] = advance.nShortest / 1000;
    out->nWord[11] = advance.nLongestAt;
    out->nWord[12] = advance.nShortestAt;
    out->nStartAfterFrames = frames[0];
    out->nStopAfterFrames = frames[1];
    return QVR_OK;
}

int QVR_CreateLexicon(QVR_Handle handle, unsigned int ignored, const char* lexicon) {
    if (handle == nullptr || lexicon == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrCreateLexicon(Handle(handle)->pEngine, ignored, lexicon);
}

int QVR_AddWordToLexicon(QVR_Handle handle, const char* lexicon, const char* word) {
    if (handle == nullptr || lexicon == nullptr || word == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrAddWordToLexicon(Handle(handle)->pEngine, lexicon, word);
}

int QVR_AddWordsToLexicon(QVR_Handle handle, const char* lexicon, const char** words, unsigned int count) {
    if (handle == nullptr || lexicon == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    // Tested before `words`, so a null array is fine when the count is 0.
    if (count == 0) {
        std::printf("No entry to add %s[%d] +++\n", __func__, __LINE__);
        return QVR_OK;
    }
    if (words == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    // Every entry is checked before the engine sees the list, so a null word in the middle cannot
    // leave the earlier ones added.
    for (unsigned int i = 0; i < count; ++i)
        if (words[i] == nullptr)
            return QVR_ERROR_INVALID_ARGUMENT;
    return qvrAddWordsToLexicon(Handle(handle)->pEngine, lexicon, words, count);
}

int QVR_SyncLexicon(QVR_Handle handle, const char* lexicon) {
    if (handle == nullptr || lexicon == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrSyncLexicon(Handle(handle)->pEngine, lexicon);
}

int QVR_DestroyLexicon(QVR_Handle handle, const char* lexicon) {
    if (handle == nullptr || lexicon == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrDestroyLexicon(Handle(handle)->pEngine, lexicon);
}

int QVR_ResetLexicon(QVR_Handle handle, const char* lexicon) {
    if (handle == nullptr || lexicon == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    QVRHandle* h = Handle(handle);
    const int result = qvrResetLexicon(h->pEngine, lexicon);
    if (result != QVR_OK)
        return result;
    // Begins the interval that the next QVR_Start() closes, covering the lexicon work in between.
    // It is restarted only after a successful reset, so a failed one keeps the earlier
    // measurement.
    QVR_TimerReset(&h->lexiconTimer);
    QVR_TimerOn(&h->lexiconTimer);
    return QVR_OK;
}

int QVR_SetGrammar(QVR_Handle handle, const char* grammar) {
    if (handle == nullptr || grammar == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrSetGrammar(Handle(handle)->pEngine, grammar);
}

int QVR_CompileGrammar(QVR_Handle handle) {
    if (handle == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrCompileGrammar(Handle(handle)->pEngine);
}

int QVR_CreateGrammar(QVR_Handle handle, const char* file) {
    if (handle == nullptr || file == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    return qvrCreateGrammar(Handle(handle)->pEngine, file);
}

// Extra arguments are accepted but never read. The same holds for the variadic functions that
// follow.
int QVR_SaveLexicon(QVR_Handle handle, ...) {
    return handle == nullptr ? QVR_ERROR_INVALID_ARGUMENT : qvrSaveLexicon(Handle(handle)->pEngine);
}

int QVR_LoadLexicon(QVR_Handle handle, ...) {
    return handle == nullptr ? QVR_ERROR_INVALID_ARGUMENT : qvrLoadLexicon(Handle(handle)->pEngine);
}

int QVR_SaveGrammar(QVR_Handle handle, ...) {
    return handle == nullptr ? QVR_ERROR_INVALID_ARGUMENT : qvrSaveGrammar(Handle(handle)->pEngine);
}

int QVR_LoadGrammar(QVR_Handle handle, ...) {
    return handle == nullptr ? QVR_ERROR_INVALID_ARGUMENT : qvrLoadGrammar(Handle(handle)->pEngine);
}

int QVR_DestroyGrammar(QVR_Handle handle, ...) {
    return handle == nullptr ? QVR_ERROR_INVALID_ARGUMENT : qvrDestroyGrammar(Handle(handle)->pEngine);
}

int QVR_GetLanguage(QVR_Handle handle, ...) {
    return handle == nullptr ? QVR_ERROR_INVALID_ARGUMENT : qvrGetLanguage(Handle(handle)->pEngine);
}

int QVR_GetPronunciation(QVR_Handle handle, ...) {
    return handle == nullptr ? QVR_ERROR_INVALID_ARGUMENT : qvrGetPronunciation(Handle(handle)->pEngine);
}

// Replaces the engine behind the handle without destroying the old one, so a caller who still
// needs that must fetch it with QVR_GetKey() first. All later calls, QVR_Destroy() included, go to
// the new pointer.
int QVR_SetKey(QVR_Handle handle, void* engine) {
    if (handle == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    Handle(handle)->pEngine = engine;
    return QVR_OK;
}

void* QVR_GetKey(QVR_Handle handle) {
    return handle == nullptr ? nullptr : Handle(handle)->pEngine;
}

const char* QVR_GetStatusString(int status) {
    // Checked on both sides, so any integer may be passed.
    return status >= 0 && status < kStatusCount ? kStatusNames[status] : "QVR_STATUS_UNKNOWN";
}

const char* QVR_GetErrorString(int code) {
    // The offset moves the lowest code, -17, to index 0; QVR_OK lands on 17 and the highest code,
    // 4, on 21.
    return code >= QVR_ERROR_NOT_SUPPORTED && code <= QVR_OK_KEYWORD_FINDING ? kErrorNames[code + 17]
                                                                             : "QVR_ERROR_UNKNOWN";
}

const char* QVR_LibraryVersion() {
    return "0.5.5 (13:06:42 Dec  3 2013)";
}

void QVR_SetLanguage(int language) {
    // Only 1 turns the flag on; any other value, negative ones included, clears it.
    run_Spanish = language == 1 ? 1 : 0;
}

void QVR_SetBluetoothConnect(int on) {
    // Stored as given, without being reduced to 0 or 1.
    run_BT = on;
}
