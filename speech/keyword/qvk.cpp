/*
 * Runs one process-wide keyword spotter on top of the KWS engine. QVK_Create reads the set-up
 * text, loads the keyword names from the tree file, starts the engine with the model and tree
 * paths, and publishes the instance only after all of that worked. QVK_PutAudio appends 16-bit
 * values to one shared input buffer, and QVK_Advance feeds them to the engine a window at a time
 * until a word is found or less than a window is left. QVK_GetResult turns the engine's word index
 * into a name from the shared table.
 */
#include "keyword/qvk.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keyword/kws_engine.h"
#include "keyword/kws_tree.h"

namespace {

// This and the next limit bound the sizes read from a tree file, so a damaged count or length
// cannot ask for a huge allocation.
constexpr uint32_t MAX_KEYWORDS = 65535;
constexpr uint32_t MAX_NAME_BYTES = 65536;
// The "%511s" formats in ReadSetup are tied to this size: 511 characters and the NUL.
constexpr int32_t SETUP_LINE_BYTES = 512;
constexpr int32_t FEATURE_VALUES = 39;

// Comes zeroed from QVK_calloc and goes back through QVK_free, so no constructor or destructor
// runs; members have to stay plain data.
struct CInstance {
    _QVK_InitParam param;
    uint32_t putCount;
    uint32_t advanceCount;
    uint32_t milliseconds;
    QVK_Timer listenTimer;
    QVK_Timer advanceTimer;
};

// The first `fill` values wait for the engine, oldest at the front. `fill` and `winsize` count
// 16-bit values, not bytes: a feature frame of 39 floats is 78 values.
struct CInput {
    alignas(4) int16_t values[QVK_BUFFER_VALUES];
    int32_t winsize = 78;
    int32_t fill = 0;
    int32_t last = 0;
};

CInstance* s_pInstance = nullptr;
CInput s_input;
// The last entry is "NO_KEYWORD" and stands for no word. The table is thus not empty, and
// QVK_GetResult relies on that when it takes size() - 1 and back().
std::vector<std::string> s_names{"NO_KEYWORD"};
// Sums the bytes requested; freeing does not lower it.
uint64_t s_nMemAllocSize = 0;

const char* const s_apszStatus[] = {"QVK_STATUS_INVALID",
                                    "QVK_STATUS_NO_MATCH",
                                    "QVK_STATUS_INCOMPLETE",
                                    "QVK_STATUS_STARTED",
                                    "QVK_STATUS_STOPPED",
                                    "QVK_STATUS_START_OF_VOICING",
                                    "QVK_STATUS_END_OF_VOICING",
                                    "QVK_STATUS_SPOKE_TOO_SOON",
                                    "QVK_STATUS_RECOGNITION_RESULT",
                                    "QVK_STATUS_START_OF_UTTERANCE_TIMEOUT",
                                    "QVK_STATUS_RECOGNITION_TIMEOUT",
                                    "QVK_STATUS_NEED_MORE_AUDIO",
                                    "QVK_STATUS_MAX_SPEECH"};
// Ordered by code + 8: -8 is entry 0, QVK_OK is entry 8 and 2 is entry 10.
const char* const s_apszErrors[] = {"QVK_ERROR_NOT_SUPPORTED",
                                    "QVK_ERROR_NOT_ENOUGH_DATA",
                                    "QVK_ERROR_BUFFER_OVERFLOW",
                                    "QVK_ERROR_OUT_OF_MEMORY",
                                    "QVK_ERROR_UNSUPPORTED_LANGUAGE",
                                    "QVK_ERROR_INVALID_ARGUMENT",
                                    "QVK_ERROR_API_VERSION",
                                    "QVK_ERROR_GENERAL",
                                    "QVK_OK",
                                    "QVK_OK_RECOGNITION_DONE",
                                    "QVK_WARNING_TIME_OUT"};

// 0 for the current instance, else the code of the refusal.
int32_t Check(QVK_HANDLE handle) {
    if (handle == nullptr)
        return QVK_ERROR_INVALID_ARGUMENT;
    // With no instance s_pInstance is null and a non-null handle cannot match, so callers may use
    // s_pInstance once this gives 0.
    return handle == s_pInstance ? 0 : QVK_ERROR_GENERAL;
}

// Leaves winsize alone, because OpenEngine sets it before QVK_Create calls this.
void EmptyInput() {
    s_input.fill = 0;
    s_input.last = 0;
}

struct SSetup {
    int32_t sensitivity = QVK_DEFAULT_SENSITIVITY;
    std::string am;
    std::string tree;
};

// The value after `tag` in a line that contains it.
const char* After(const char* line, const char* tag) {
    const char* at = std::strstr(line, tag);
    return at == nullptr ? nullptr : at + std::strlen(tag);
}

// Fills the set-up from the tagged lines, a later line replacing an earlier one with the same tag.
// A missing sensitivity keeps its default, but the AM and TREE names are both required.
bool ReadSetup(const std::string& path, int32_t mode, SSetup* setup) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        if (mode == 0)
            QVK_Message("cannot open kws_setup.txt : file open error!!!\n");
        else
            QVK_Message("cannot open %s : file open error!!!\n", path.c_str());
        return false;
    }
    char line[SETUP_LINE_BYTES];
    char name[SETUP_LINE_BYTES];
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        const char* value = nullptr;
        // The tag may stand anywhere in the line, and the first match in this order wins: a line
        // with both "Sensitivity:" and "AM:" sets only the sensitivity.
        if ((value = After(line, "Sensitivity:")) != nullptr) {
            int32_t sensitivity = 0;
            if (std::sscanf(value, "%d", &sensitivity) == 1)
                setup->sensitivity = sensitivity;
        } else if ((value = After(line, "AM:")) != nullptr) {
            // Stops at white space, so a file name with a blank in it would be cut there.
            if (std::sscanf(value, "%511s", name) == 1)
                setup->am = name;
        } else if ((value = After(line, "TREE:")) != nullptr) {
            if (std::sscanf(value, "%511s", name) == 1)
                setup->tree = name;
        }
    }
    std::fclose(f);
    if (setup->am.empty() || setup->tree.empty()) {
        QVK_Message("%s names no %s file\n", path.c_str(), setup->am.empty() ? "AM:" : "TREE:");
        return false;
    }
    return true;
}

bool Read(FILE* f, void* dst, size_t bytes) {
    return std::fread(dst, 1, bytes, f) == bytes;
}

// Reads the bytes instead of seeking, because a seek past the end of a file can succeed while a
// short read shows at once that the file is cut off.
bool Skip(FILE* f, uint64_t bytes) {
    char chunk[512];
    while (bytes > 0) {
        const size_t n = bytes < sizeof(chunk) ? static_cast<size_t>(bytes) : sizeof(chunk);
        if (!Read(f, chunk, n))
            return false;
        bytes -= n;
    }
    return true;
}

void StripName(std::string* name) {
    std::string kept;
    for (char c : *name)
        if (c != ' ' && c != '_' && c != '-')
            kept.push_back(c);
    *name = kept;
}

// Opens the engine for the set-up; 0 or a negative code with the reason printed.
int32_t OpenEngine(const _QVK_InitParam& param) {
    // A null root becomes an empty string, so the paths then begin with "/".
    const std::string root = param.root != nullptr ? param.root : "";
    const std::string setupPath = root + "/" + (param.setupFile != nullptr ? param.setupFile : "");
    SSetup setup;
    if (!ReadSetup(setupPath, param.mode, &setup))
        return QVK_ERROR_GENERAL;
    const std::string am = root + "/" + setup.am;
    const std::string tree = root + "/" + setup.tree;
    const int32_t names = QVK_LoadKeywordNames(tree.c_str());
    if (names < 0)
        return names;
    QVK_Message("==================================================(%d)\n", setup.sensitivity);
    QVK_Message("AM : %s\n", am.c_str());
    QVK_Message("TREE : %s\n", tree.c_str());
    QVK_Message("==================================================\n");
    KWS_SetupRecord record{};
    record.sensitivity = setup.sensitivity;
    record.resultsExamined = 1;
    record.inputType = param.inputType;
    // Both paths point into local strings and are valid only until this function returns.
    record.amPath = am.c_str();
    record.treePath = tree.c_str();
    record.inMemory = 0;
    record.twoChannel = param.mode == 0 ? 0 : 1;
    record.nrMode = param.mode == 0 ? 1 : 4;
    record.functions = {std::fopen,         std::fclose, std::fread,  std::fwrite, QVK_CountingMalloc,
                        QVK_CountingCalloc, std::free,   std::memset, std::memcpy};
    // Mode 0 takes windows of 400 values and mode 1, which sets twoChannel, 800; the buffer of
    // 1600 holds four or two of them. Other input uses 2 * 39 = 78 values, one float frame.
    if (param.inputType == QVK_INPUT_PCM)
        s_input.winsize = param.mode == 0 ? 400 : 800;
    else
        s_input.winsize = 2 * FEATURE_VALUES;
    QVK_Message("KwsPcmBuf.Winsize = %d\n", s_input.winsize);
    // Only prints a message when the model file cannot be opened; whether creation fails is
    // decided by the engine's status below.
    FILE* probe = std::fopen(am.c_str(), "rb");
    if (probe == nullptr)
        QVK_Message("cannot open amdata : file open error!!!\n");
    else
        std::fclose(probe);
    KWS_Hi(&record);
    // Status values up to 7 are accepted as success; from 8 up the engine counts as failed.
    if (KWS_WhatsWrong() > 7) {
        QVK_Message("QVK_FALSE!!!\n");
        // The engine has to be shut down here, since the caller gets no handle to pass to
        // QVK_Destroy.
        KWS_Bye();
        return QVK_ERROR_GENERAL;
    }
    return QVK_OK;
}

}  // namespace

const char* QVK_LibraryVersion() {
    return "0.4.1 (03:01:00 May  3 2013)";
}

void* QVK_CountingMalloc(size_t size) {
    s_nMemAllocSize += size;
    return std::malloc(size);
}

void* QVK_CountingCalloc(size_t count, size_t size) {
    // Widened before multiplying, so the sum is not cut to 32 bits.
    s_nMemAllocSize += static_cast<uint64_t>(count) * size;
    return std::calloc(count, size);
}

// Reads past the tree arrays to the names and builds a new table, which replaces the old one only
// when every name was read.
int32_t QVK_LoadKeywordNames(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        QVK_Message("ERROR: File \"%s\" not found!\n\n", path);
        return QVK_ERROR_GENERAL;
    }
    uint32_t count = 0;
    uint32_t entries = 0;
    // A and N are already read. Left before the names are Z, S and B (10 bytes), the padding for
    // an even N, and 2 + 4 bytes per entry. For N = 13 that skips 10 + 78 = 88 bytes and lands at
    // offset 96. The limits are tested first, so Skip runs only with a bounded N.
    bool ok = Read(f, &count, 4) && Read(f, &entries, 4) && count <= MAX_KEYWORDS &&
              entries <= KWS_TREE_MAX_ENTRIES && Skip(f, 10u + (entries % 2 == 0 ? 2u : 0u) + 6ull * entries);
    std::vector<std::string> names;
    std::vector<char> bytes;
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t length = 0;
        ok = Read(f, &length, 4) && length <= MAX_NAME_BYTES;
        if (ok) {
            // The extra zero byte ends the string even when the stored name lacks its NUL.
            bytes.assign(length + 1, 0);
            ok = Read(f, bytes.data(), length);
        }
        if (ok) {
            names.emplace_back(bytes.data());
            StripName(&names.back());
        }
    }
    std::fclose(f);
    if (!ok) {
        QVK_Message("ERROR: File \"%s\" holds no complete keyword names!\n\n", path);
        return QVK_ERROR_GENERAL;
    }
    names.emplace_back("NO_KEYWORD");
    // Reached only after a complete read, so a failed load leaves the former names in place.
    s_names.swap(names);
    return static_cast<int32_t>(count);
}

// Checks the arguments before anything is allocated or opened, and sets s_pInstance last, so a
// failed call leaves no instance and can be repeated.
int32_t QVK_Create(const char* version, const _QVK_InitParam* param, QVK_HANDLE* out) {
    if (s_pInstance != nullptr)
        return QVK_ERROR_GENERAL;
    if (version == nullptr || param == nullptr || out == nullptr)
        return QVK_ERROR_INVALID_ARGUMENT;
    if (QVK_strcmp(version, "0.4") != 0)
        return QVK_ERROR_API_VERSION;
    // The cast turns a negative word2 into a large number, so one comparison refuses both -1 and
    // 3.
    if ((param->sampleRate != 8000 && param->sampleRate != 11050 && param->sampleRate != 16000) ||
        static_cast<uint32_t>(param->word2) > 2)
        return QVK_ERROR_INVALID_ARGUMENT;
    CInstance* instance = static_cast<CInstance*>(QVK_calloc(1, sizeof(CInstance)));
    if (instance == nullptr)
        return QVK_ERROR_OUT_OF_MEMORY;
    if (param->mode == 0 || param->mode == 1) {
        const int32_t result = OpenEngine(*param);
        if (result != QVK_OK) {
            QVK_free(instance);
            return result;
        }
    }
    // Copies the pointers root and setupFile, not their strings; they still belong to the caller.
    instance->param = *param;
    EmptyInput();
    s_pInstance = instance;
    *out = instance;
    return QVK_OK;
}

int32_t QVK_Destroy(QVK_HANDLE handle) {
    if (const int32_t refused = Check(handle))
        return refused;
    KWS_Bye();
    QVK_free(s_pInstance);
    s_pInstance = nullptr;
    EmptyInput();
    return QVK_OK;
}

int32_t QVK_Initialize(QVK_HANDLE handle) {
    if (const int32_t refused = Check(handle))
        return refused;
    KWS_LetsDoItAgain();
    EmptyInput();
    return QVK_OK;
}

// Clears the counters and timers but neither the buffered input nor the engine, so values put
// before the start are still used.
int32_t QVK_Start(QVK_HANDLE handle) {
    if (const int32_t refused = Check(handle))
        return refused;
    s_pInstance->putCount = 0;
    s_pInstance->advanceCount = 0;
    s_pInstance->milliseconds = 0;
    // The listen timer runs from here to QVK_Stop. The advance timer is only cleared, since each
    // QVK_Advance switches it on and off itself.
    QVK_TimerReset(&s_pInstance->listenTimer);
    QVK_TimerOn(&s_pInstance->listenTimer);
    QVK_TimerReset(&s_pInstance->advanceTimer);
    return QVK_OK;
}

int32_t QVK_Stop(QVK_HANDLE handle) {
    if (const int32_t refused = Check(handle))
        return refused;
    QVK_TimerOff(&s_pInstance->listenTimer);
    return QVK_Reset(handle);
}

int32_t QVK_Reset(QVK_HANDLE handle) {
    if (const int32_t refused = Check(handle))
        return refused;
    KWS_LetsDoItAgain();
    EmptyInput();
    return QVK_OK;
}

int32_t QVK_PutAudio(QVK_HANDLE handle, const _QVK_Buffer* buffer, int32_t last) {
    if (const int32_t refused = Check(handle))
        return refused;
    if (buffer == nullptr || buffer->data == nullptr)
        return QVK_ERROR_GENERAL;
    // The amount copied comes from `bytes`, an odd last byte being dropped; `count` serves only
    // for the milliseconds.
    const uint32_t n = buffer->bytes / 2;
    // Added in 64 bits so that a huge size cannot wrap round and pass. With 1500 values buffered,
    // 100 more fit exactly and 101 are refused.
    if (static_cast<uint64_t>(s_input.fill) + n > QVK_BUFFER_VALUES)
        return QVK_ERROR_GENERAL;
    std::memcpy(s_input.values + s_input.fill, buffer->data, static_cast<size_t>(n) * 2);
    s_input.fill += static_cast<int32_t>(n);
    // Each call overwrites the flag, so only the latest put decides whether QVK_Advance sees the
    // end of input.
    s_input.last = last;
    ++s_pInstance->putCount;
    // 160 counted at 16000 Hz give 10 ms; the fraction is dropped on each call. The rate is not
    // zero because QVK_Create accepts just three rates.
    s_pInstance->milliseconds +=
        static_cast<uint32_t>(static_cast<uint64_t>(buffer->count) * 1000 / s_pInstance->param.sampleRate);
    return QVK_OK;
}

int32_t QVK_Advance(QVK_HANDLE handle, int32_t* status) {
    if (const int32_t refused = Check(handle))
        return refused;
    if (status == nullptr)
        return QVK_ERROR_INVALID_ARGUMENT;
    ++s_pInstance->advanceCount;
    QVK_TimerOn(&s_pInstance->advanceTimer);
    int32_t result = QVK_ERROR_GENERAL;
    // The end flag ends the step at once: no window goes to the engine and the result is
    // QVK_WARNING_TIME_OUT.
    if (s_input.last == 1) {
        *status = QVK_STATUS_SPOKE_TOO_SOON;
    } else {
        *status = QVK_STATUS_RECOGNITION_RESULT;
        const bool pcm = s_pInstance->param.inputType == QVK_INPUT_PCM;
        // With 1000 values and a window of 400, two windows are used and 200 wait for the next
        // put. Too little input is no error: the status stays at asking for more.
        while (s_input.fill >= s_input.winsize) {
            int32_t r = 0;
            if (pcm) {
                r = KWS_Listen(s_input.values);
            } else {
                float frame[FEATURE_VALUES];
                // Copied out because the buffer is typed int16_t, and reading it through a float
                // pointer would break the aliasing rules.
                std::memcpy(frame, s_input.values, sizeof(frame));
                r = KWS_ListenFeature(frame);
            }
            // This break and the next leave the loop before the window is removed, so it stays in
            // the buffer until QVK_Reset or QVK_Stop empties it.
            if (r == 2) {
                result = QVK_ERROR_INVALID_ARGUMENT;
                *status = QVK_STATUS_INVALID;
                break;
            }
            if (r == 1) {
                *status = QVK_STATUS_START_OF_VOICING;
                break;
            }
            s_input.fill -= s_input.winsize;
            // Source and destination may overlap: with 600 values left, they move from position
            // 400 to 0.
            QVK_memmove(s_input.values, s_input.values + s_input.winsize,
                        static_cast<uint32_t>(s_input.fill) * 2);
        }
    }
    QVK_TimerOff(&s_pInstance->advanceTimer);
    if (*status == QVK_STATUS_START_OF_VOICING || *status == QVK_STATUS_RECOGNITION_RESULT)
        result = QVK_OK;
    else if (*status == QVK_STATUS_SPOKE_TOO_SOON)
        result = QVK_WARNING_TIME_OUT;
    return result;
}

int32_t QVK_GetNumberOfResults(QVK_HANDLE handle) {
    return handle == nullptr && s_pInstance == nullptr ? 0 : 1;
}

int32_t QVK_GetResult(QVK_HANDLE handle, _QVK_Result* result) {
    if (const int32_t refused = Check(handle))
        return refused;
    if (result == nullptr)
        return QVK_ERROR_INVALID_ARGUMENT;
    result->length = static_cast<uint32_t>(KWS_ShowMeKeywordLength());
    result->index = KWS_ShowMe();
    // A word outside the table (no keyword yet, a failed engine) reads as the last name.
    const size_t keywords = s_names.size() - 1;
    // The sign is tested before the cast, or -1 would become a huge index.
    const std::string& name = result->index >= 0 && static_cast<size_t>(result->index) < keywords
                                  ? s_names[result->index]
                                  : s_names.back();
    // Copies at most 403 characters. QVK_strncpy adds no NUL to a longer name, so the next line
    // sets the last byte.
    QVK_strncpy(result->text, name.c_str(), sizeof(result->text) - 1);
    result->text[sizeof(result->text) - 1] = 0;
    return QVK_OK;
}

const char* QVK_GetStatusString(int32_t status) {
    return status >= 0 && status <= 12 ? s_apszStatus[status] : "QVK_STATUS_INVALID";
}

const char* QVK_GetErrorString(int32_t code) {
    // For example -3 reads entry 5, QVK_ERROR_INVALID_ARGUMENT.
    return code >= -8 && code <= 2 ? s_apszErrors[code + 8] : "QVK_ERROR_GENERAL";
}

int32_t QVK_GetLanguage(QVK_HANDLE handle, int32_t, int32_t* language) {
    if (const int32_t refused = Check(handle))
        return refused;
    if (language == nullptr)
        return QVK_ERROR_INVALID_ARGUMENT;
    *language = 1;
    return QVK_OK;
}

int32_t QVK_GetSizeFeatureVectorsAfterListen() {
    return KWS_GetSizeFeatureVectorsAfterListen();
}
const float* QVK_GetFeatureVectorsAfterListen(int32_t which) {
    return KWS_GetFeatureVectorsAfterListen(which);
}
int32_t QVK_GetSizeFeatureVector() {
    return KWS_GetSizeFeatureVector();
}
int32_t QVK_BufferedValues() {
    return s_input.fill;
}
