/*
 * Exercises the function interface as far as it goes without model data: argument checks, the
 * copying of the caller's record, the refusal codes, the name tables and the joining of the
 * configuration path. The model folder does not exist, so QVR_Initialize is expected to fail, and
 * the code and message it leaves tell whether the interface or the engine refused. QVR_GetKey
 * gives access to the engine behind a handle for its state and error text. Each handle is
 * destroyed before the next one is created.
 */
#include "qvrapi.h"

#include <gtest/gtest.h>

#include <string>

#include "inttalrec.h"
#include "qvrapi_engine.h"

namespace {

// A record that QVR_Create accepts. It holds only pointers to the folder and file texts, so a
// caller that passes its own strings must keep them alive until QVR_Create has returned.
struct Init {
    _QVR_InitParam record;
    explicit Init(char const* folder = "/nonexistent/", char const* file = "cfg/engine.cfg")
        : record{16000, 2, 1, 0, "KOR", 0, 2, 0, "MARLO", folder, file} {}
};

// Goes through the engine behind the handle, so it needs a handle that is not yet destroyed and
// whose key is still the engine.
std::string LastError(QVR_Handle h) {
    NString const& text = static_cast<IntTalRec*>(QVR_GetKey(h))->error();
    return std::string(text.pointer(), text.length());
}

}  // namespace

// The version is compared as text, so 0.50 is refused although it is the same number as 0.5. A
// null version counts as a bad argument, not as a version mismatch.
TEST(QvrInterface, CreateChecksItsArgumentsFirst) {
    struct Case {
        char const* what;
        char const* version;
        _QVR_InitParam init;
        int expected;
    };
    const _QVR_InitParam good = Init().record;
    // Each changed record differs from the good one in a single field, so a refusal can only come
    // from that field.
    auto with = [&](auto change) {
        _QVR_InitParam r = good;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"trailing blank", "0.5 ", good, QVR_ERROR_API_VERSION},
        {"0.50", "0.50", good, QVR_ERROR_API_VERSION},
        {"empty version", "", good, QVR_ERROR_API_VERSION},
        {"engine in lower case", "0.5", with([](_QVR_InitParam& r) { r.pszEngineName = "marlo"; }),
         QVR_ERROR_INVALID_ARGUMENT},
        {"rate", "0.5", with([](_QVR_InitParam& r) { r.nSamplingRate = 44100; }), QVR_ERROR_INVALID_ARGUMENT},
        {"mode 2", "0.5", with([](_QVR_InitParam& r) { r.nMode = 2; }), QVR_ERROR_INVALID_ARGUMENT},
        {"negative N-best", "0.5", with([](_QVR_InitParam& r) { r.nNBest = -1; }),
         QVR_ERROR_INVALID_ARGUMENT},
        {"null language", "0.5", with([](_QVR_InitParam& r) { r.pszLanguage = nullptr; }),
         QVR_ERROR_INVALID_ARGUMENT},
        {"null folder", "0.5", with([](_QVR_InitParam& r) { r.pszModelPath = nullptr; }),
         QVR_ERROR_INVALID_ARGUMENT},
        {"null file", "0.5", with([](_QVR_InitParam& r) { r.pszConfigFile = nullptr; }),
         QVR_ERROR_INVALID_ARGUMENT},
        {"null version", nullptr, good, QVR_ERROR_INVALID_ARGUMENT},
    };
    for (Case const& c : cases) {
        _QVR_InitParam init = c.init;
        // 25 is above the limit of ten, so a refused call that had already cut the number would
        // leave 10 behind. The negative case keeps its -1, which is what it tests.
        init.nNBest = init.nNBest < 0 ? init.nNBest : 25;
        const int before = init.nNBest;
        QVR_Handle h = nullptr;
        EXPECT_EQ(QVR_Create(c.version, &init, &h), c.expected) << c.what;
        EXPECT_EQ(h, nullptr) << c.what;
        EXPECT_EQ(init.nNBest, before) << c.what;
    }
    _QVR_InitParam init = good;
    QVR_Handle h = nullptr;
    // The table above passes a record and a place for the handle every time, so their null cases
    // are tried here.
    EXPECT_EQ(QVR_Create("0.5", nullptr, &h), QVR_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVR_Create("0.5", &init, nullptr), QVR_ERROR_INVALID_ARGUMENT);
}

TEST(QvrInterface, CreateCutsTheNBestToTenSlots) {
    Init init;
    init.record.nNBest = 25;
    QVR_Handle h = nullptr;
    ASSERT_EQ(QVR_Create("0.5", &init.record, &h), QVR_OK);
    ASSERT_NE(h, nullptr);
    // The cut is written back into the caller's own record, so the caller can see how many slots
    // it may ask for.
    EXPECT_EQ(init.record.nNBest, 10);
    // Takes no handle: the answer follows the latest QVR_Create. Input type 2 gives mode 1 here,
    // and types 0 and 7 give modes 0 and 2 further down.
    EXPECT_EQ(qvrInputMode(), 1);
    ASSERT_NE(QVR_GetKey(h), nullptr);
    EXPECT_EQ(static_cast<IntTalRec*>(QVR_GetKey(h))->state(), IntTalRec::kCreated);
    // No results before a run: nothing to fetch, every index refused.
    EXPECT_EQ(QVR_GetNumberOfResults(h), 0);
    _QVR_Result slot{};
    EXPECT_EQ(QVR_GetResult(h, 0, &slot), QVR_ERROR_INVALID_ARGUMENT);
    char* text = nullptr;
    EXPECT_EQ(QVR_GetPreresult(h, &text), QVR_ERROR_GENERAL);
    _QVR_Analysis analysis{};
    EXPECT_EQ(QVR_GetAnalysis(h, &analysis), QVR_ERROR_GENERAL);
    EXPECT_EQ(QVR_Destroy(h, 1), QVR_OK);

    // The caller's texts are copied: they may go once the handle exists.
    std::string folder = "/nonexistent/";
    init.record.pszModelPath = folder.c_str();
    init.record.nInputType = 0;
    ASSERT_EQ(QVR_Create("0.5", &init.record, &h), QVR_OK);
    EXPECT_EQ(qvrInputMode(), 0);
    // Overwrites the folder text after the handle was made. Had the handle kept the pointer, the
    // path in the message below could not be relied on to name the old folder.
    folder.assign(300, 'x');
    EXPECT_EQ(QVR_Initialize(h), QVR_ERROR_GENERAL);
    EXPECT_NE(LastError(h).find("/nonexistent/cfg/engine.cfg"), std::string::npos) << LastError(h);
    EXPECT_EQ(QVR_Destroy(h, 1), QVR_OK);

    init.record.nInputType = 7;
    ASSERT_EQ(QVR_Create("0.5", &init.record, &h), QVR_OK);
    EXPECT_EQ(qvrInputMode(), 2);
    EXPECT_EQ(QVR_Destroy(h, 1), QVR_OK);
}

// The other arguments are usable, so the null handle alone causes the refusal. It is checked
// before anything else: the unsupported functions answer with the bad-argument code instead of
// their own, and a word count of 0, accepted on a real handle, does not help.
TEST(QvrInterface, NullHandleIsRefusedEverywhere) {
    _QVR_Buffer buffer{};
    _QVR_Result result{};
    _QVR_Analysis analysis{};
    int status = 0;
    char* text = nullptr;
    char const* words[] = {"a"};
    const int codes[] = {
        QVR_Initialize(nullptr),
        QVR_Start(nullptr),
        QVR_PutAudio(nullptr, &buffer, 0),
        QVR_PutMFCCForCaching(nullptr, &buffer),
        QVR_Advance(nullptr, &status),
        QVR_GetResult(nullptr, 0, &result),
        QVR_GetPreresult(nullptr, &text),
        QVR_Stop(nullptr),
        QVR_Reset(nullptr),
        QVR_Destroy(nullptr, 1),
        QVR_GetAnalysis(nullptr, &analysis),
        QVR_CreateLexicon(nullptr, 0, "a"),
        QVR_AddWordToLexicon(nullptr, "a", "b"),
        QVR_AddWordsToLexicon(nullptr, "a", words, 0),
        QVR_SyncLexicon(nullptr, "a"),
        QVR_DestroyLexicon(nullptr, "a"),
        QVR_ResetLexicon(nullptr, "a"),
        QVR_SetGrammar(nullptr, "a"),
        QVR_CompileGrammar(nullptr),
        QVR_CreateGrammar(nullptr, "a"),
        QVR_SaveLexicon(nullptr),
        QVR_LoadLexicon(nullptr),
        QVR_SaveGrammar(nullptr),
        QVR_LoadGrammar(nullptr),
        QVR_DestroyGrammar(nullptr),
        QVR_GetLanguage(nullptr),
        QVR_GetPronunciation(nullptr),
        QVR_SetKey(nullptr, nullptr),
    };
    int i = 0;
    for (int code : codes)
        EXPECT_EQ(code, QVR_ERROR_INVALID_ARGUMENT) << "call " << i++;
    // These two return no status code, so a null handle shows as "no results" and as a null key.
    EXPECT_EQ(QVR_GetNumberOfResults(nullptr), 0);
    EXPECT_EQ(QVR_GetKey(nullptr), nullptr);
}

TEST(QvrInterface, HandleChecksBeforeTheEngine) {
    Init init;
    QVR_Handle h = nullptr;
    ASSERT_EQ(QVR_Create("0.5", &init.record, &h), QVR_OK);
    float values[39] = {};
    // One feature frame: 39 floats of 4 bytes are 156 bytes.
    _QVR_Buffer frame{values, 156, 156};
    _QVR_Buffer empty{nullptr, 156, 156};
    _QVR_Buffer negative{values, -2, -2};
    int status = 17;
    // The last call shows that a null lexicon name is refused even with nothing to add; with a
    // name, the same null list and count of 0 succeed further down.
    const int refused[] = {
        QVR_PutMFCCForCaching(h, &frame),  // PCM handle: caching takes feature frames only
        QVR_PutAudio(h, nullptr, 0),
        QVR_PutAudio(h, &empty, 0),
        QVR_PutAudio(h, &negative, 0),
        QVR_Advance(h, nullptr),
        QVR_GetResult(h, 0, nullptr),
        QVR_GetPreresult(h, nullptr),
        QVR_GetAnalysis(h, nullptr),
        QVR_AddWordToLexicon(h, "lex", nullptr),
        QVR_AddWordsToLexicon(h, nullptr, nullptr, 0),
    };
    for (int code : refused)
        EXPECT_EQ(code, QVR_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(status, 17);

    const int unsupported[] = {QVR_SaveLexicon(h, "x"), QVR_LoadLexicon(h, "x"), QVR_SaveGrammar(h, "x"),
                               QVR_LoadGrammar(h, "x"), QVR_DestroyGrammar(h),   QVR_GetLanguage(h),
                               QVR_GetPronunciation(h)};
    for (int code : unsupported)
        EXPECT_EQ(code, QVR_ERROR_NOT_SUPPORTED);

    // A count of 0 prints one line and never reaches the engine.
    void* engine = QVR_GetKey(h);
    // Takes the engine out of the handle, so the next call can only succeed if it does its work
    // without one. QVR_Start shows the opposite: with a null key it is refused like a null handle.
    ASSERT_EQ(QVR_SetKey(h, nullptr), QVR_OK);
    testing::internal::CaptureStdout();
    EXPECT_EQ(QVR_AddWordsToLexicon(h, "lex", nullptr, 0), QVR_OK);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Only the start and the last six characters of the printed line are compared; what stands
    // between the brackets is left open.
    EXPECT_EQ(printed.rfind("No entry to add QVR_AddWordsToLexicon[", 0), 0u) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 6), "] +++\n") << printed;
    EXPECT_EQ(QVR_Start(h), QVR_ERROR_INVALID_ARGUMENT);
    // Without this, QVR_Destroy would run on a handle whose key is null.
    ASSERT_EQ(QVR_SetKey(h, engine), QVR_OK);
    EXPECT_EQ(QVR_Destroy(h, 1), QVR_OK);
}

TEST(QvrInterface, NameTablesAndVersions) {
    struct Case {
        int value;
        char const* name;
    };
    // Both tables are tried just outside their ends as well. The same number can differ between
    // them: -1 is an unknown status but a known error code.
    const Case statuses[] = {{0, "QVR_STATUS_INVALID"},
                             {8, "QVR_STATUS_RECOGNITION_RESULT"},
                             {12, "QVR_STATUS_NEED_MORE_AUDIO"},
                             {13, "QVR_STATUS_MAX_SPEECH"},
                             {17, "QVR_STATUS_NONE"},
                             {18, "QVR_STATUS_UNKNOWN"},
                             {-1, "QVR_STATUS_UNKNOWN"}};
    for (Case const& c : statuses)
        EXPECT_STREQ(QVR_GetStatusString(c.value), c.name) << c.value;
    const Case codes[] = {{-17, "QVR_ERROR_NOT_SUPPORTED"},
                          {-13, "QVR_ERROR_OUT_OF_MEMORY"},
                          {-3, "QVR_ERROR_INVALID_ARGUMENT"},
                          {-1, "QVR_ERROR_GENERAL"},
                          {0, "QVR_OK"},
                          {2, "QVR_WARNING_TIME_OUT"},
                          {4, "QVR_OK_KEYWORD_FINDING"},
                          {5, "QVR_ERROR_UNKNOWN"},
                          {-18, "QVR_ERROR_UNKNOWN"},
                          {2147483647, "QVR_ERROR_UNKNOWN"}};
    for (Case const& c : codes)
        EXPECT_STREQ(QVR_GetErrorString(c.value), c.name) << c.value;

    // Compared character by character, the two blanks before the day included, so the text must
    // stay the same from one build to the next.
    EXPECT_STREQ(QVR_LibraryVersion(), "0.5.5 (13:06:42 Dec  3 2013)");
    const std::string banner = qvrLibraryVersion();
    EXPECT_EQ(banner.rfind("EngineName:", 0), 0u);
    EXPECT_NE(banner.find("Marlo"), std::string::npos);

    // The language call sets a flag that is 1 for language 1 and goes back to 0 for language 2,
    // whereas the Bluetooth call stores its number as given. Both variables are global, and the
    // test leaves them at 0 for whatever runs next.
    QVR_SetLanguage(1);
    EXPECT_EQ(run_Spanish, 1);
    QVR_SetLanguage(2);
    EXPECT_EQ(run_Spanish, 0);
    QVR_SetBluetoothConnect(5);
    EXPECT_EQ(run_BT, 5);
    QVR_SetBluetoothConnect(0);
    EXPECT_EQ(run_BT, 0);
}

TEST(QvrInterface, LongJoinedConfigurationPathIsRefused) {
    // 250 + 6 = 256 characters still reach the engine; one more is refused before it.
    const std::string folder = "/" + std::string(248, 'd') + "/";
    struct Case {
        std::string file;
        int expected;
    };
    // The general error means the path was passed on and the engine failed on it; the argument
    // error comes from the length check, whose message is still read through the engine's error
    // text.
    const Case cases[] = {{"cfg/xy", QVR_ERROR_GENERAL}, {"cfg/xyz", QVR_ERROR_INVALID_ARGUMENT}};
    for (Case const& c : cases) {
        Init init(folder.c_str(), c.file.c_str());
        QVR_Handle h = nullptr;
        ASSERT_EQ(QVR_Create("0.5", &init.record, &h), QVR_OK);
        EXPECT_EQ(QVR_Initialize(h), c.expected) << c.file;
        if (c.expected == QVR_ERROR_INVALID_ARGUMENT)
            EXPECT_EQ(LastError(h), "TalRec: configuration path longer than 256 characters");
        else
            EXPECT_NE(LastError(h), "TalRec: configuration path longer than 256 characters");
        // Either way the failed call leaves the engine in its created state.
        EXPECT_EQ(static_cast<IntTalRec*>(QVR_GetKey(h))->state(), IntTalRec::kCreated);
        EXPECT_EQ(QVR_Destroy(h, 1), QVR_OK);
    }
    // A file name that already begins with the folder is taken as it is, however long.
    const std::string full = folder + "cfg/engine.cfg";
    Init init(folder.c_str(), full.c_str());
    QVR_Handle h = nullptr;
    ASSERT_EQ(QVR_Create("0.5", &init.record, &h), QVR_OK);
    EXPECT_EQ(QVR_Initialize(h), QVR_ERROR_GENERAL);
    EXPECT_NE(LastError(h), "TalRec: configuration path longer than 256 characters");
    EXPECT_EQ(QVR_Destroy(h, 1), QVR_OK);
}
