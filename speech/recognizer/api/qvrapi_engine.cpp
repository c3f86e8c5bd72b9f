/*
 * Carries a recognition run from audio to results on one engine. The put functions feed input,
 * qvrAdvance does whatever step the engine's state calls for and names a status, and the result
 * readers answer only once both passes have run. Guarded wraps the calls that reach the engine and
 * turns exceptions into codes; Forwarded builds on it for operations that merely succeed or fail.
 * Outside the engine, the input mode and the phone-string buffer are the only state, shared by all
 * engines of the process.
 */
#include "qvrapi_engine.h"

#include <cstring>
#include <exception>

#include "inttalrec.h"
#include "qvrapi_results.h"
#include "talrec_stages.h"

namespace {

// Replaced by each successful qvrCreate and read again at every put, so the most recent creation
// decides how buffers are interpreted, for engines created earlier as well.
int s_nInputMode = 2;

// Both limits count characters without the terminating zero; the arrays sized by them add one byte
// for it.
constexpr unsigned int kMaxConfigPath = 256;
constexpr unsigned int kMaxPhoneString = 10240;
char s_acPhoneString[kMaxPhoneString + 1];

// An unchecked cast: the pointer must come from qvrCreate, and null has to be ruled out before the
// result is dereferenced.
IntTalRec* Engine(void* engine) {
    return static_cast<IntTalRec*>(engine);
}

// Runs one engine call; every exception becomes the engine's last error and -1.
template <class Call>
int Guarded(void* engine, Call&& call) {
    // Tested before the reference is formed, because without an engine there is also nowhere to
    // store an error text.
    if (engine == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    IntTalRec& e = *Engine(engine);
    try {
        return call(e);
    } catch (std::exception const& x) {
        e.setError(NString(x.what()));
    } catch (NString const& text) {
        e.setError(text);
    } catch (...) {
        e.setError(NString("unknown exception thrown"));
    }
    return QVR_ERROR_GENERAL;
}

// An engine operation whose non-zero answer is a failure.
template <class Call>
int Forwarded(void* engine, Call&& call) {
    // Any non-zero answer collapses to -1, so an answer of 3 and one of -3 look alike to the
    // caller. No error text is set here; only an exception makes Guarded write one.
    return Guarded(engine, [&](IntTalRec& e) -> int { return call(e) != 0 ? QVR_ERROR_GENERAL : QVR_OK; });
}

// Null is tested first, so a bad handle is still told apart from an unsupported operation.
int NotSupported(void* engine) {
    return engine == nullptr ? QVR_ERROR_INVALID_ARGUMENT : QVR_ERROR_NOT_SUPPORTED;
}

bool HoldsFinalResults(IntTalRec const& e) {
    return e.state() == IntTalRec::kFinalResults;
}

// The statuses of a run that is still recognising, by the engine's end-of-speech reason.
int AdvanceRecognising(IntTalRec& e, int* status) {
    switch (e.endofspeech()) {
        case IntTalRec::kNoReason:
            *status = QVR_STATUS_NEED_MORE_AUDIO;
            return QVR_OK;
        case IntTalRec::kSpeechStarted:
            *status = QVR_STATUS_START_OF_VOICING;
            return QVR_OK;
        // Only the first pass runs here; the second is left to a later call that finds the engine
        // in kFirstPassResults.
        case IntTalRec::kSpeechEnded:
            e.preresults();
            *status = QVR_STATUS_END_OF_VOICING;
            return QVR_OK;
        case 3:  // not produced; read as input ended without speech
        case IntTalRec::kInputEndedWithoutSpeech:
            *status = QVR_STATUS_RECOGNITION_TIMEOUT;
            return QVR_WARNING_TIME_OUT;
        // No further input can come, so both passes run at once. The status is still the end of
        // voicing; a later call reports the outcome through AdvanceFinal.
        case IntTalRec::kInputEndedInSpeech:
            e.preresults();
            e.results();
            *status = QVR_STATUS_END_OF_VOICING;
            return QVR_OK;
        default:
            *status = QVR_STATUS_INVALID;
            return QVR_ERROR_GENERAL;
    }
}

// The statuses once the final results exist. Input ended by the caller's end flag without any
// speech is a time-out, as it is while recognising, not a result without lines.
int AdvanceFinal(IntTalRec& e, int* status) {
    switch (e.stateofspeech()) {
        case IntTalRec::kRejected:
            *status = QVR_STATUS_REJECTED;
            return QVR_OK;
        case IntTalRec::kInputEndedWithoutSpeech:
            *status = QVR_STATUS_RECOGNITION_TIMEOUT;
            return QVR_WARNING_TIME_OUT;
        default:
            *status = QVR_STATUS_RECOGNITION_RESULT;
            return QVR_OK;
    }
}

}  // namespace

int qvrInputMode() {
    return s_nInputMode;
}

int qvrCreate(_QVR_InitParam* init, void** engineOut) {
    // Runs at every creation, ahead of the constructor and outside the try block.
    initnrlib();
    // Nothing of the engine exists yet to hold an error text: any failure to build it is memory.
    IntTalRec* engine = nullptr;
    try {
        engine = new IntTalRec();
    } catch (...) {
        return QVR_ERROR_OUT_OF_MEMORY;
    }
    *engineOut = engine;
    // Type 0 gives mode 0, type 2 gives mode 1, and anything else, such as 1 or 7, gives mode 2.
    // Set only after the engine exists, so a failed creation leaves the previous mode in force.
    s_nInputMode = init->nInputType == 0 ? 0 : init->nInputType == 2 ? 1 : 2;
    return QVR_OK;
}

int qvrInitialize(void* engine, char const* file, char const* folder) {
    return Guarded(engine, [&](IntTalRec& e) -> int {
        const size_t folderLength = std::strlen(folder);
        char path[kMaxConfigPath + 1];
        char const* config = file;
        // A plain prefix comparison. With folder "m/", the file "m/a.cfg" is used as it is, while
        // "a.cfg" becomes "m/a.cfg". No separator is inserted, so the folder must bring its own;
        // an empty folder matches every file.
        if (std::strncmp(file, folder, folderLength) != 0) {
            const size_t fileLength = std::strlen(file);
            // Lengths of 200 and 56 still fit, since path has 257 bytes; 200 and 57 are refused
            // before anything is copied.
            if (folderLength + fileLength > kMaxConfigPath) {
                e.setError(NString("TalRec: configuration path longer than 256 characters"));
                return QVR_ERROR_INVALID_ARGUMENT;
            }
            std::memcpy(path, folder, folderLength);
            // The extra byte copies the terminating zero of file, which ends the joined path.
            std::memcpy(path + folderLength, file, fileLength + 1);
            config = path;
        }
        // config may point into the local array, so it is valid only for the duration of this
        // call.
        return e.initialize(config, folder) != 0 ? QVR_ERROR_GENERAL : QVR_OK;
    });
}

int qvrStart(void* engine) {
    return Forwarded(engine, [](IntTalRec& e) -> int { return e.start(); });
}

int qvrStop(void* engine) {
    return Forwarded(engine, [](IntTalRec& e) -> int { return e.done(); });
}

int qvrReset(void* engine) {
    return Forwarded(engine, [](IntTalRec& e) -> int { return e.reset(); });
}

int qvrDestroy(void* engine) {
    if (engine == nullptr)
        return QVR_ERROR_INVALID_ARGUMENT;
    // Not run through Guarded, whose handlers would write the error text into the engine being
    // deleted.
    delete Engine(engine);
    return QVR_OK;
}

int qvrPutAudio(void* engine, _QVR_Buffer* buffer, int endOfInput) {
    return Guarded(engine, [&](IntTalRec& e) -> int {
        // Exactly 1 ends the input; any other value feeds the buffer. The passes must run in this
        // order, and the returned text is dropped because the readers ask the engine for it again.
        if (endOfInput == 1) {
            e.preresults();
            e.results();
            return QVR_OK;
        }
        int fed = 0;
        switch (s_nInputMode) {
            case 0:
                fed = e.mfccdata(static_cast<char const*>(buffer->pData), buffer->nFeedLength);
                break;
            case 1:
                // wavedata takes a count of samples, not bytes: 3200 bytes are 1600 samples, and
                // an odd last byte is left out.
                fed = e.wavedata(static_cast<short const*>(buffer->pData), buffer->nFeedLength / 2);
                break;
            case 2:
                fed = e.wavedata2(static_cast<char const*>(buffer->pData), buffer->nFeedLength);
                break;
            default:
                return QVR_ERROR_GENERAL;
        }
        return fed != 0 ? QVR_ERROR_GENERAL : QVR_OK;
    });
}

int qvrPutMFCCForCaching(void* engine, _QVR_Buffer* buffer) {
    // A null engine is passed on to Guarded, which answers it with the same -3.
    if (engine != nullptr && s_nInputMode != 0)
        return QVR_ERROR_INVALID_ARGUMENT;
    return Guarded(engine, [&](IntTalRec& e) -> int {
        e.mfccdata_for_caching(static_cast<char const*>(buffer->pData), buffer->nFeedLength);
        return QVR_OK;
    });
}

int qvrAdvance(void* engine, int* status) {
    return Guarded(engine, [&](IntTalRec& e) -> int {
        // Comes before the state is read, so the status describes the engine after this step.
        e.advanceRecognition();
        switch (e.state()) {
            case IntTalRec::kCreated:
            case IntTalRec::kIdle:
            case IntTalRec::kRecognising:
                return AdvanceRecognising(e, status);
            // This case and the next each run one pass per call, so the caller sees the end of
            // voicing before the result.
            case IntTalRec::kInputEnded:
                e.preresults();
                *status = QVR_STATUS_END_OF_VOICING;
                return QVR_OK;
            case IntTalRec::kFirstPassResults:
                e.results();
                *status = QVR_STATUS_RECOGNITION_RESULT;
                return QVR_OK;
            case IntTalRec::kFinalResults:
                return AdvanceFinal(e, status);
            case IntTalRec::kClosing:
                *status = QVR_STATUS_STOPPED;
                return QVR_OK;
            default:
                *status = QVR_STATUS_INVALID;
                return QVR_ERROR_NOT_SUPPORTED;
        }
    });
}

int qvrGetResults(void* engine, int* count, _QVR_Result* slots) {
    return Guarded(engine, [&](IntTalRec& e) -> int {
        // results() is also the call that runs the second pass, so this check keeps a mere read
        // from starting it early.
        if (!HoldsFinalResults(e))
            return QVR_ERROR_GENERAL;
        const NString text = e.results();
        qvrReadResults(text.pointer() != nullptr ? text.pointer() : "", count, slots);
        return QVR_OK;
    });
}

int qvrGetNumberOfResults(void* engine) {
    return Guarded(engine, [](IntTalRec& e) -> int {
        // Having no results yet counts as zero, not as an error; negative values come only from
        // Guarded.
        if (!HoldsFinalResults(e))
            return 0;
        const NString text = e.results();
        return text.pointer() != nullptr ? qvrCountLines(text.pointer()) : 0;
    });
}

int qvrGetPreresult(void* engine, char** text) {
    return Guarded(engine, [&](IntTalRec& e) -> int {
        if (!HoldsFinalResults(e))
            return QVR_ERROR_GENERAL;
        NString const& phones = e.monophone_results();
        // Clearing the whole buffer guarantees a terminating zero after the copy, also when the
        // previous string was longer.
        std::memset(s_acPhoneString, 0, sizeof(s_acPhoneString));
        // Longer strings are cut: of 12000 characters the first 10240 are kept.
        const unsigned int n = phones.length() < kMaxPhoneString ? phones.length() : kMaxPhoneString;
        if (n != 0)
            std::memcpy(s_acPhoneString, phones.pointer(), n);
        *text = s_acPhoneString;
        return QVR_OK;
    });
}

int qvrGetAnalysis(void* engine, short frames[2]) {
    return Guarded(engine, [&](IntTalRec& e) -> int {
        if (!HoldsFinalResults(e))
            return QVR_ERROR_GENERAL;
        const NString report = e.resultsOfSpeechDetect();
        // The report reader's own return value becomes the result code.
        return qvrReadDetectorReport(report.pointer() != nullptr ? report.pointer() : "", frames);
    });
}

int qvrCreateLexicon(void* engine, unsigned int, char const* name) {
    return Forwarded(engine, [&](IntTalRec& e) -> int { return e.createLexicon(name); });
}

int qvrAddWordToLexicon(void* engine, char const* lexicon, char const* words) {
    // A null definition marks a word added without one.
    return qvrAddSWordToLexicon(engine, lexicon, words, nullptr);
}

int qvrAddSWordToLexicon(void* engine, char const* lexicon, char const* name, char const* definition) {
    return Forwarded(engine,
                     [&](IntTalRec& e) -> int { return e.addword2lexicon(lexicon, name, definition); });
}

int qvrAddWordsToLexicon(void* engine, char const* lexicon, char const** words, unsigned int count) {
    // Answered before the engine is looked at, so a count of 0 succeeds even with a null engine.
    if (count == 0)
        return QVR_OK;
    // Nothing is rolled back here: if the third of five phrases fails, the first two have already
    // been added and the last two are not tried.
    for (unsigned int i = 0; i < count; ++i) {
        const int result = qvrAddWordToLexicon(engine, lexicon, words[i]);
        if (result != QVR_OK)
            return result;
    }
    return QVR_OK;
}

int qvrResetLexicon(void* engine, char const* name) {
    return Forwarded(engine, [&](IntTalRec& e) -> int { return e.resetLexicon(name); });
}

int qvrDestroyLexicon(void* engine, char const* name) {
    return Forwarded(engine, [&](IntTalRec& e) -> int { return e.destroyLexicon(name); });
}

int qvrSyncLexicon(void* engine, char const* name) {
    return Forwarded(engine, [&](IntTalRec& e) -> int { return e.syncLexicon(name); });
}

int qvrSetGrammar(void* engine, char const* name) {
    return Forwarded(engine, [&](IntTalRec& e) -> int { return e.setgrammar(name); });
}

int qvrCompileGrammar(void* engine) {
    return Forwarded(engine, [](IntTalRec& e) -> int { return e.compileGrammar(); });
}

int qvrCreateGrammar(void* engine, char const* file) {
    return Forwarded(engine, [&](IntTalRec& e) -> int { return e.createGrammar(file); });
}

// Succeeds without touching its argument, so null gives 0 here too.
int qvrSyncWordsToLexicon(void*) {
    return QVR_OK;
}

int qvrDestroyGrammar(void* engine) {
    return NotSupported(engine);
}
int qvrLoadGrammar(void* engine) {
    return NotSupported(engine);
}
int qvrSaveGrammar(void* engine) {
    return NotSupported(engine);
}
int qvrLoadLexicon(void* engine) {
    return NotSupported(engine);
}
int qvrSaveLexicon(void* engine) {
    return NotSupported(engine);
}
int qvrGetLanguage(void* engine) {
    return NotSupported(engine);
}
int qvrGetPronunciation(void* engine) {
    return NotSupported(engine);
}

char const* qvrLibraryVersion() {
    return "EngineName: Marlo, Version: 0.5.5, Date: Dec  3 2013";
}

void QV_DEBUGEX(char*) {}
