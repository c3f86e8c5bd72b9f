// The flat interface: creation and its refusals, the input buffer, the calling order over small
// hand-built models, and the mends of files that cannot be had.
#include "keyword/qvk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "keyword/kws_engine.h"
#include "keyword/kws_test_models.h"

namespace {

// Exercises the flat QVK interface against small model files written to a temporary directory.
// SetUp fills a creation block for 16 kHz feature input, each test writes a model, and Create, the
// calling-order functions and Frame then act on the one handle in m_handle. Since a second
// creation is refused while an instance lives, every test must give its handle back: TearDown
// destroys whatever m_handle still holds, and a null handle means there is nothing to destroy.
// Tests that create more than once go through Destroy, which clears the handle as well.
class Qvk : public testing::Test {
protected:
    void SetUp() override {
        m_param = {};
        m_param.sampleRate = 16000;
        m_param.word2 = 1;
        m_param.word4 = 1;
        m_root = m_dir.Path();
        // The block stores only a pointer into m_root, so the string is a member and must not be
        // reassigned after this line.
        m_param.root = m_root.c_str();
        m_param.setupFile = "kws_setup.txt";
    }
    void TearDown() override {
        if (m_handle != nullptr) {
            EXPECT_EQ(QVK_Destroy(m_handle), 0);
        }
    }
    int32_t Create(const char* version = "0.4") {
        // Starts from null so that a refused creation leaves nothing for TearDown to destroy. It
        // also forgets a live handle, so save that first if Create is called while one exists.
        m_handle = nullptr;
        return QVK_Create(version, &m_param, &m_handle);
    }
    void Destroy() {
        // ASSERT_EQ leaves only this helper, not the calling test; on a failure m_handle keeps its
        // value and TearDown tries once more.
        ASSERT_EQ(QVK_Destroy(m_handle), 0);
        m_handle = nullptr;
    }
    // Puts one frame of the chain's node value and advances; the status.
    int32_t Frame(int32_t node) {
        const std::vector<float> frame = KWS_Frame(KWS_ChainValue(node));
        // The lengths are 78 16-bit units and 156 bytes, which is 39 floats of 4 bytes. The cast
        // is needed because the buffer's pointer is not const.
        _QVK_Buffer buffer{const_cast<float*>(frame.data()), 78, 156};
        EXPECT_EQ(QVK_PutAudio(m_handle, &buffer, 0), 0);
        // The tests expect 5 or 8 from a frame, so -1 shows up as a mismatch if the advance writes
        // no status.
        int32_t status = -1;
        EXPECT_EQ(QVK_Advance(m_handle, &status), 0);
        return status;
    }
    CKwsTempDir m_dir;
    std::string m_root;
    _QVK_InitParam m_param{};
    QVK_HANDLE m_handle = nullptr;
};

TEST_F(Qvk, CreationChecksVersionRateAndTheSingleInstance) {
    // Creation reads the model files, so the rows expected to succeed need a complete set in
    // place.
    KWS_WriteChainModel(m_dir, 3, 5);
    struct Case {
        const char* version;
        int32_t rate;
        int32_t word2;
        int32_t result;
    };
    const Case cases[] = {
        {"0.4", 11025, 1, QVK_ERROR_INVALID_ARGUMENT},
        {"0.4.1", 16000, 1, QVK_ERROR_API_VERSION},
        {"0.3", 16000, 1, QVK_ERROR_API_VERSION},
        {"0.4", 16000, 3, QVK_ERROR_INVALID_ARGUMENT},
        {"0.4", 16000, -1, QVK_ERROR_INVALID_ARGUMENT},
        {"0.4", 11050, 1, QVK_OK},
        {"0.4", 8000, 2, QVK_OK},
        {"0.4", 16000, 0, QVK_OK},
    };
    for (const Case& c : cases) {
        m_param.sampleRate = c.rate;
        m_param.word2 = c.word2;
        EXPECT_EQ(Create(c.version), c.result) << c.version << " " << c.rate << " " << c.word2;
        if (c.result == QVK_OK) {
            // The second Create sets m_handle to null before it is refused; without this copy the
            // live instance could no longer be destroyed and the next row would fail.
            QVK_HANDLE first = m_handle;
            // The same version and parameters were accepted a moment ago, so this refusal can only
            // come from the instance that is still alive.
            EXPECT_EQ(Create(), QVK_ERROR_GENERAL);
            m_handle = first;
            Destroy();
        }
    }
    EXPECT_EQ(QVK_Create("0.4", nullptr, &m_handle), QVK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVK_Create(nullptr, &m_param, &m_handle), QVK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVK_Create("0.4", &m_param, nullptr), QVK_ERROR_INVALID_ARGUMENT);
    // The three calls above bypass Create and two of them were handed m_handle itself, so it is
    // cleared to keep TearDown from destroying anything they left there.
    m_handle = nullptr;
}

TEST_F(Qvk, OneFeatureFrameRunsExactlyOneStep) {
    KWS_WriteChainModel(m_dir, 3, 5, "key word_one-x");
    ASSERT_EQ(Create(), 0);
    ASSERT_EQ(QVK_Initialize(m_handle), 0);
    ASSERT_EQ(QVK_Start(m_handle), 0);
    // Background, then the keyword's three values: the third completes it.
    EXPECT_EQ(Frame(-1), QVK_STATUS_RECOGNITION_RESULT);
    EXPECT_EQ(QVK_BufferedValues(), 0);
    EXPECT_EQ(Frame(0), QVK_STATUS_RECOGNITION_RESULT);
    EXPECT_EQ(Frame(1), QVK_STATUS_RECOGNITION_RESULT);
    EXPECT_EQ(Frame(2), QVK_STATUS_START_OF_VOICING);
    EXPECT_EQ(QVK_BufferedValues(), 78);  // the keyword's frame stays buffered
    _QVK_Result result{};
    ASSERT_EQ(QVK_GetResult(m_handle, &result), 0);
    EXPECT_EQ(result.index, 0);
    // The length runs from the frame before the first keyword node to the last node, so three
    // nodes give 4, just as fifteen give 16 in the wrap test.
    EXPECT_EQ(result.length, 4u);
    // The model's text is "key word_one-x"; the space, the underscore and the hyphen are dropped
    // from the result.
    EXPECT_STREQ(result.text, "keywordonex");
    EXPECT_EQ(QVK_GetNumberOfResults(m_handle), 1);
    // Two frames in one put take two steps in one advance.
    ASSERT_EQ(QVK_Reset(m_handle), 0);
    // Drops the 78 values the hit left behind; had they stayed, the next advance would find two
    // frames instead of one.
    EXPECT_EQ(QVK_BufferedValues(), 0);
    EXPECT_EQ(Frame(-1), QVK_STATUS_RECOGNITION_RESULT);
    EXPECT_EQ(Frame(0), QVK_STATUS_RECOGNITION_RESULT);
    std::vector<float> two = KWS_Frame(KWS_ChainValue(1));
    const std::vector<float> last = KWS_Frame(KWS_ChainValue(2));
    two.insert(two.end(), last.begin(), last.end());
    _QVK_Buffer buffer{two.data(), 156, 312};
    ASSERT_EQ(QVK_PutAudio(m_handle, &buffer, 0), 0);
    int32_t status = -1;
    // Only the second of the two frames completes the keyword, so an advance that took a single
    // step would return the recognition status here.
    EXPECT_EQ(QVK_Advance(m_handle, &status), 0);
    EXPECT_EQ(status, QVK_STATUS_START_OF_VOICING);
    EXPECT_EQ(QVK_Stop(m_handle), 0);
}

TEST_F(Qvk, InputBeyondTheBufferIsRefusedWhole) {
    m_param.mode = 2;  // no engine: only the buffer is looked at
    ASSERT_EQ(Create(), 0);
    // Two values more than the buffer's 1600, so the largest count claimed below, 1601, still lies
    // inside the vector.
    std::vector<int16_t> values(1602, 7);
    struct Case {
        uint32_t values;
        int32_t result;
        int32_t buffered;
    };
    // The rows share one buffer and depend on their order: 1560 fits, 78 more would make 1638 and
    // is refused, 40 fills it to exactly 1600, and then even one value is too many. A refusal
    // leaves the count as it was.
    const Case cases[] = {
        {1560, 0, 1560}, {78, QVK_ERROR_GENERAL, 1560}, {40, 0, 1600}, {1, QVK_ERROR_GENERAL, 1600}};
    for (const Case& c : cases) {
        _QVK_Buffer buffer{values.data(), c.values, 2 * c.values};
        EXPECT_EQ(QVK_PutAudio(m_handle, &buffer, 0), c.result) << c.values;
        EXPECT_EQ(QVK_BufferedValues(), c.buffered) << c.values;
    }
    ASSERT_EQ(QVK_Reset(m_handle), 0);
    // Too large even for an empty buffer: nothing is taken, rather than the first 1600 values.
    _QVK_Buffer whole{values.data(), 1601, 3202};
    EXPECT_EQ(QVK_PutAudio(m_handle, &whole, 0), QVK_ERROR_GENERAL);
    EXPECT_EQ(QVK_BufferedValues(), 0);
    _QVK_Buffer empty{nullptr, 0, 0};
    EXPECT_EQ(QVK_PutAudio(m_handle, &empty, 0), QVK_ERROR_GENERAL);
}

TEST_F(Qvk, WithoutAnEngineAFullBufferFailsTheAdvance) {
    m_param.mode = 2;
    ASSERT_EQ(Create(), 0);
    std::vector<int16_t> values(1600, 0);
    _QVK_Buffer buffer{values.data(), 1600, 3200};
    ASSERT_EQ(QVK_PutAudio(m_handle, &buffer, 0), 0);
    int32_t status = -1;
    // The failure is reported twice, by the return code and through the status argument.
    EXPECT_EQ(QVK_Advance(m_handle, &status), QVK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(status, QVK_STATUS_INVALID);
}

TEST_F(Qvk, PcmInputRunsTheFrontEndInsideTheSpotter) {
    // A keyword of 10 nodes ends in the tenth front-end frame after every start.
    KWS_WriteConstantModel(m_dir, "pcm", 10, "pcm");
    m_param.inputType = QVK_INPUT_PCM;
    m_param.setupFile = "pcm/kws_setup.txt";
    ASSERT_EQ(Create(), 0);
    ASSERT_EQ(QVK_Initialize(m_handle), 0);
    ASSERT_EQ(QVK_Start(m_handle), 0);
    std::vector<int16_t> block(400);
    // A square wave of 40 samples per period, 400 Hz at 16 kHz. A block holds exactly ten periods,
    // so repeated blocks join without a jump.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int16_t>(i % 40 < 20 ? 2000 : -2000);
    int32_t blocks = 0;
    int32_t status = QVK_STATUS_RECOGNITION_RESULT;
    // The limit of 50 blocks ends the loop if the keyword is never found; the check on blocks
    // below then fails the test instead of letting it hang.
    while (status == QVK_STATUS_RECOGNITION_RESULT && blocks < 50) {
        _QVK_Buffer buffer{block.data(), 400, 800};
        ASSERT_EQ(QVK_PutAudio(m_handle, &buffer, 0), 0);
        ASSERT_EQ(QVK_Advance(m_handle, &status), 0);
        ++blocks;
    }
    EXPECT_EQ(status, QVK_STATUS_START_OF_VOICING);
    EXPECT_LT(blocks, 50);
    EXPECT_GT(QVK_GetSizeFeatureVectorsAfterListen(), 0);
    EXPECT_EQ(QVK_GetSizeFeatureVector(), 39);
    EXPECT_NE(QVK_GetFeatureVectorsAfterListen(1), nullptr);
    _QVK_Result result{};
    ASSERT_EQ(QVK_GetResult(m_handle, &result), 0);
    EXPECT_EQ(result.index, 0);
    EXPECT_STREQ(result.text, "pcm");
    EXPECT_EQ(result.length, 15u);  // frames 5 to 14 of a spotter numbering from 5
}

TEST_F(Qvk, TheEndOfInputStopsAdvancing) {
    KWS_WriteChainModel(m_dir, 3, 5);
    ASSERT_EQ(Create(), 0);
    const std::vector<float> frame = KWS_Frame(KWS_ChainValue(-1));
    _QVK_Buffer buffer{const_cast<float*>(frame.data()), 78, 156};
    ASSERT_EQ(QVK_PutAudio(m_handle, &buffer, 1), 0);
    int32_t status = -1;
    // The last argument of the put marked the end of input, so the advance warns and leaves the
    // frame unread. The warning is the positive code 2, while errors are negative, so a caller
    // testing only for negative codes would miss it.
    EXPECT_EQ(QVK_Advance(m_handle, &status), QVK_WARNING_TIME_OUT);
    EXPECT_EQ(status, QVK_STATUS_SPOKE_TOO_SOON);
    EXPECT_EQ(QVK_BufferedValues(), 78);
    // Initialising again lifts the end-of-input mark, and the next frame is decoded normally.
    ASSERT_EQ(QVK_Initialize(m_handle), 0);
    EXPECT_EQ(Frame(-1), QVK_STATUS_RECOGNITION_RESULT);
}

TEST_F(Qvk, TheFrameCounterWrapsAt10000) {
    // The keyword starts in frame 9,990 and ends in frame 5: 6 - 9,990 + 10,000 = 16 frames.
    KWS_WriteChainModel(m_dir, 15, 5);
    ASSERT_EQ(Create(), 0);
    ASSERT_EQ(QVK_Initialize(m_handle), 0);
    ASSERT_EQ(QVK_Start(m_handle), 0);
    int32_t found = 0;
    // Numbered from 5, these background frames are 5 to 9,990. Node 0 then falls in frame 9,991
    // and node 14 in 10,005, which wraps to 5.
    for (int32_t i = 0; i < 9986; ++i)
        found += Frame(-1) == QVK_STATUS_START_OF_VOICING ? 1 : 0;
    EXPECT_EQ(found, 0);
    for (int32_t node = 0; node < 14; ++node)
        EXPECT_EQ(Frame(node), QVK_STATUS_RECOGNITION_RESULT);
    EXPECT_EQ(Frame(14), QVK_STATUS_START_OF_VOICING);
    _QVK_Result result{};
    ASSERT_EQ(QVK_GetResult(m_handle, &result), 0);
    EXPECT_EQ(result.length, 16u);
    EXPECT_STREQ(result.text, "keyword");
}

TEST_F(Qvk, MissingOrDamagedFilesFailTheCreationWithoutEndingTheProcess) {
    struct Case {
        const char* name;
        std::function<void(const CKwsTempDir&)> damage;
    };
    const Case cases[] = {
        {"no set-up file", [](const CKwsTempDir& d) { std::remove(d.File("kws_setup.txt").c_str()); }},
        {"no tree file", [](const CKwsTempDir& d) { std::remove(d.File("tree.bin").c_str()); }},
        {"no model file", [](const CKwsTempDir& d) { std::remove(d.File("am.bin").c_str()); }},
        {"short tree file", [](const CKwsTempDir& d) { d.Write("tree.bin", std::vector<uint8_t>(30, 1)); }},
        {"model of type 2",
         [](const CKwsTempDir& d) {
             SKwsAmFile m = KWS_OneValueModel({0}, {0}, {0});
             m.header.type = 2;
             d.Write("am.bin", KWS_AmFileBytes(m));
         }},
        {"no TREE: line",
         [](const CKwsTempDir& d) { std::ofstream(d.File("kws_setup.txt")) << "AM: am.bin\n"; }},
        {"negative sensitivity",
         [](const CKwsTempDir& d) {
             // The AM and TREE lines are valid, so the negative number is the only thing that can
             // fail this row.
             std::ofstream(d.File("kws_setup.txt")) << "Sensitivity: -3\nAM: am.bin\nTREE: tree.bin\n";
         }},
    };
    for (const Case& c : cases) {
        // Rewrites the model before each damage, so a row fails for its own fault and not for one
        // left by the row before.
        KWS_WriteChainModel(m_dir, 3, 5);
        c.damage(m_dir);
        EXPECT_LT(Create(), 0) << c.name;
        EXPECT_EQ(m_handle, nullptr) << c.name;
        // Mended files are taken by the next creation.
        KWS_WriteChainModel(m_dir, 3, 5);
        // Also shows that the failed creation did not keep the single instance occupied, which
        // would refuse this one.
        ASSERT_EQ(Create(), 0) << c.name;
        // The frame is decoded straight after creation, without QVK_Initialize or QVK_Start.
        EXPECT_EQ(Frame(-1), QVK_STATUS_RECOGNITION_RESULT) << c.name;
        Destroy();
    }
}

TEST_F(Qvk, ASetUpWithoutSensitivityTakesTheDefault) {
    KWS_WriteChainModel(m_dir, 3, 5);
    // The first TREE line names a file that is not there; creation succeeds because the last one
    // counts. The temporary stream closes at the end of the statement, so the text is on disk
    // before Create reads it.
    std::ofstream(m_dir.File("kws_setup.txt")) << "# no sensitivity\nTREE: x\nAM: am.bin\nTREE: tree.bin\n";
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(KWS_GetSensitivity(), QVK_DEFAULT_SENSITIVITY);
    Destroy();
    std::ofstream(m_dir.File("kws_setup.txt"))
        << "Sensitivity: 77\nAM: am.bin\nTREE: tree.bin\nSensitivity: 9\n";
    ASSERT_EQ(Create(), 0);
    // Of a repeated sensitivity line, too, the last value wins: 9, not 77.
    EXPECT_EQ(KWS_GetSensitivity(), 9);
}

TEST_F(Qvk, HandlesAreChecked) {
    KWS_WriteChainModel(m_dir, 3, 5);
    int32_t status = 0;
    int32_t language = 0;
    _QVK_Result result{};
    EXPECT_EQ(QVK_Advance(nullptr, &status), QVK_ERROR_INVALID_ARGUMENT);
    // This call returns a count, so a null handle gives 0 rather than an error code.
    EXPECT_EQ(QVK_GetNumberOfResults(nullptr), 0);
    ASSERT_EQ(Create(), 0);
    int32_t other = 0;
    // A pointer that is not null but is not the live handle gets the general error, whereas null
    // is an invalid argument.
    EXPECT_EQ(QVK_Advance(&other, &status), QVK_ERROR_GENERAL);
    EXPECT_EQ(QVK_GetResult(&other, &result), QVK_ERROR_GENERAL);
    // The refused destruction must leave the real instance alive, as the calls below still use it.
    EXPECT_EQ(QVK_Destroy(&other), QVK_ERROR_GENERAL);
    EXPECT_EQ(QVK_Advance(m_handle, nullptr), QVK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVK_GetLanguage(m_handle, 0, &language), 0);
    EXPECT_EQ(language, 1);
    // Before any keyword the result names no keyword.
    ASSERT_EQ(QVK_GetResult(m_handle, &result), 0);
    EXPECT_STREQ(result.text, "NO_KEYWORD");
}

TEST_F(Qvk, CodesAndStatusesHaveTheirTexts) {
    // Plain numbers instead of the constants, so renumbering a code or a status fails here.
    EXPECT_STREQ(QVK_GetErrorString(-8), "QVK_ERROR_NOT_SUPPORTED");
    EXPECT_STREQ(QVK_GetErrorString(-3), "QVK_ERROR_INVALID_ARGUMENT");
    EXPECT_STREQ(QVK_GetErrorString(0), "QVK_OK");
    EXPECT_STREQ(QVK_GetErrorString(2), "QVK_WARNING_TIME_OUT");
    EXPECT_STREQ(QVK_GetStatusString(5), "QVK_STATUS_START_OF_VOICING");
    EXPECT_STREQ(QVK_GetStatusString(8), "QVK_STATUS_RECOGNITION_RESULT");
    EXPECT_STREQ(QVK_GetStatusString(12), "QVK_STATUS_MAX_SPEECH");
    EXPECT_STREQ(QVK_LibraryVersion(), "0.4.1 (03:01:00 May  3 2013)");
}

TEST_F(Qvk, StringHelpersStayInsideTheirBytes) {
    char dst[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    QVK_strncpy(dst, "ab", 8);
    EXPECT_STREQ(dst, "ab");
    // Unlike the standard strncpy, the copy stops after the terminator at index 2 and does not pad
    // the rest with zeros.
    EXPECT_EQ(dst[3], 'x');
    QVK_strncpy(dst, "abcdefghij", 4);
    // Four bytes fill the limit and no terminator is written, so the text is compared by length.
    EXPECT_EQ(std::string(dst, 4), "abcd");
    EXPECT_EQ(dst[4], 'x');
    // Bytes compare as unsigned: 0xb0 is 176 and above 0x10, whereas as signed characters it would
    // be negative and give -1.
    EXPECT_EQ(QVK_strcmp("a\xb0", "a\x10"), 1);
    EXPECT_EQ(QVK_strcmp("ab", "abc"), -1);
    EXPECT_EQ(QVK_strcmp("0.4", "0.4"), 0);
    char both[16] = "abc";
    EXPECT_STREQ(QVK_strcat(both, "de"), "abcde");
    EXPECT_EQ(QVK_strlen(both), 5u);
    char overlap[8] = "abcdef";
    // Source and destination overlap. A plain forward byte copy would smear the first letter into
    // "aaaaaf"; the expected text needs the source read as it was before the copy.
    QVK_memcpy(overlap + 1, overlap, 4);
    EXPECT_STREQ(overlap, "aabcdf");
    QVK_Timer timer{};
    QVK_TimerReset(&timer);
    // Off without a preceding On still counts as one measurement.
    QVK_TimerOff(&timer);
    EXPECT_EQ(timer.count, 1u);
    EXPECT_EQ(timer.minimum, 0u);
    QVK_TimerOn(nullptr);
}

}  // namespace
