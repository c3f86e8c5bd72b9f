// The engine over small hand-built models: frame numbering, keyword lengths, fillers against
// keywords, the frame conversion, and refused models.
#include "keyword/kws_engine.h"

#include <gtest/gtest.h>

#include "keyword/kws_am.h"
#include "keyword/kws_test_models.h"
#include "keyword/kws_tree.h"

namespace {

class KwsEngine : public testing::Test {
protected:
    void TearDown() override { KWS_Bye(); }
    uint32_t Hi(int32_t sensitivity = 5) {
        m_am = m_dir.File("am.bin");
        m_tree = m_dir.File("tree.bin");
        KWS_SetupRecord setup{};
        setup.sensitivity = sensitivity;
        setup.resultsExamined = 1;
        setup.inputType = 0;
        setup.amPath = m_am.c_str();
        setup.treePath = m_tree.c_str();
        setup.functions = KWS_TestFunctions();
        return KWS_Hi(&setup);
    }
    // Feeds frames of the chain's node values; the number of the frame that found the keyword,
    // counted from 0, or -1.
    static int32_t Feed(const std::vector<int32_t>& nodes) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const int32_t r = KWS_ListenFeature(KWS_Frame(KWS_ChainValue(nodes[i])).data());
            EXPECT_NE(r, 2);
            if (r == 1)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    static std::vector<int32_t> Keyword(int32_t length, int32_t background) {
        std::vector<int32_t> nodes(background, -1);
        for (int32_t i = 0; i < length; ++i)
            nodes.push_back(i);
        return nodes;
    }
    CKwsTempDir m_dir;
    std::string m_am;
    std::string m_tree;
};

TEST_F(KwsEngine, AKeywordStartedInFrame5AndEndedIn44Is40FramesLong) {
    KWS_WriteChainModel(m_dir, 39, 5);
    ASSERT_EQ(Hi(), 0u);
    EXPECT_EQ(KWS_WhereAreYou(), 1);
    EXPECT_EQ(KWS_GetKeywordN(), 1);
    EXPECT_EQ(KWS_GetSensitivity(), 5);
    // Frame 5 is background; frames 6 to 44 carry the keyword's 39 values.
    EXPECT_EQ(Feed(Keyword(39, 1)), 39);
    EXPECT_EQ(KWS_ShowMe(), 0);
    EXPECT_EQ(KWS_ShowMeKeywordLength(), 40);
    EXPECT_EQ(KWS_WhereAreYou(), 2);
    // A new utterance numbers its frames from 5 again.
    EXPECT_EQ(KWS_LetsDoItAgain(), 0u);
    EXPECT_EQ(Feed(Keyword(39, 3)), 41);
    EXPECT_EQ(KWS_ShowMeKeywordLength(), 40);
}

TEST_F(KwsEngine, FrameNumbersWrapAt10000) {
    // The keyword starts in frame 9,990 (the last background frame) and ends in frame 5.
    KWS_WriteChainModel(m_dir, 15, 5);
    ASSERT_EQ(Hi(), 0u);
    EXPECT_EQ(Feed(Keyword(15, 9986)), 9986 + 14);
    EXPECT_EQ(KWS_ShowMeKeywordLength(), 16);
}

TEST_F(KwsEngine, AFillerEndingBestHidesAKeywordEndingWorse) {
    KWS_WriteChainModel(m_dir, 3, 5);
    ASSERT_EQ(Hi(), 0u);
    // Ending the keyword costs its last node 20 x 20 = 400 more than fitting: the filler's 40
    // stays below it, so the keyword ends in that frame but is not the best word end.
    std::vector<float> frame = KWS_Frame(KWS_ChainValue(-1));
    EXPECT_EQ(KWS_ListenFeature(frame.data()), 0);
    for (int32_t i = 0; i < 3; ++i) {
        frame[0] = KWS_ChainValue(i) + (i == 2 ? 20.0f : 0.0f);
        EXPECT_EQ(KWS_ListenFeature(frame.data()), 0) << i;
    }
    KWS_LetsDoItAgain();
    EXPECT_EQ(Feed(Keyword(3, 1)), 3);
}

TEST_F(KwsEngine, FloatFramesAreScaledBy65535WithSaturation) {
    // One pdf: 40,000 (x - 0)^2 against the converted value x = v * 65535 / 65536.
    m_dir.Write("am.bin", KWS_AmFileBytes(KWS_OneValueModel({0.0f, 10.0f}, {0.0f, 0.0f}, {40000.0f, 0.0f})));
    m_dir.Write("tree.bin", KWS_TreeFileBytes(KWS_WordChainTree(1, {{0}, {1}}, {"k"}, 2)));
    struct Case {
        float value;
        int32_t score;
    };
    // 1.0 -> 65535 -> 39,998.8; -0.5 -> -32767 -> 9,999.4 (-32768 would give 10,000).
    for (const Case& c : {Case{1.0f, 39999}, Case{-0.5f, 9999}, Case{0.0f, 0}}) {
        ASSERT_EQ(Hi(), 0u);
        ASSERT_EQ(KWS_ListenFeature(KWS_Frame(c.value).data()), c.value == 0.0f ? 1 : 0);
        EXPECT_EQ(KWS_GetNodeAcousticScore(0, 0), static_cast<uint32_t>(c.score)) << c.value;
        KWS_Bye();
    }
    m_dir.Write("am.bin", KWS_AmFileBytes(KWS_OneValueModel({0.0f, 10.0f}, {0.0f, 0.0f}, {1.0f, 0.0f})));
    for (float huge : {1e6f, -1e6f}) {
        ASSERT_EQ(Hi(), 0u);
        KWS_ListenFeature(KWS_Frame(huge).data());
        EXPECT_EQ(KWS_GetNodeAcousticScore(0, 0), 1073741824u) << huge;  // (2^31 / 2^16)^2
        KWS_Bye();
    }
}

// The engine keeps each frame's pdf scores, scored in runs: a node that becomes active in a frame
// after another pdf of its run was scored, a node active again after frames away, and the frames
// after a new start all read the current frame's distances.
TEST_F(KwsEngine, KeptScoresAreThoseOfTheCurrentFrame) {
    constexpr int32_t LENGTH = 2 * static_cast<int32_t>(KWS_AM_PDFS_TOGETHER) + 1;
    KWS_WriteChainModel(m_dir, LENGTH, 0);
    ASSERT_EQ(Hi(0), 0u);
    const uint32_t pdfs = KWS_AM_GetPdfN();
    ASSERT_EQ(pdfs, static_cast<uint32_t>(LENGTH) + 1);
    const std::vector<int32_t> frames = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 3, 3, 8, 0, -1, 6, 2, 2, 5};
    for (int32_t round = 0; round < 2; ++round) {
        for (size_t f = 0; f < frames.size(); ++f) {
            ASSERT_NE(KWS_ListenFeature(KWS_Frame(KWS_ChainValue(frames[f])).data()), 2);
            for (uint32_t node = 0; node < KWS_TREE_GetTreeNodeN(); ++node) {
                const uint32_t pdf = KWS_TREE_GetPdfIndex(node);
                if (pdf >= pdfs)
                    continue;  // a word's end marker
                EXPECT_EQ(KWS_GetNodeAcousticScore(node, 0), KWS_AM_GetAcousticScore(pdf))
                    << "round " << round << ", frame " << f << ", node " << node;
            }
        }
        ASSERT_EQ(KWS_LetsDoItAgain(), 0u);
    }
    EXPECT_LT(KWS_AM_GetErrorCode(), KWS_FAILED);
}

TEST_F(KwsEngine, SensitivityIsTheSearchPenaltyAndNeverNegative) {
    KWS_WriteChainModel(m_dir, 3, 5);
    ASSERT_EQ(Hi(), 0u);
    EXPECT_EQ(KWS_SetSensitivity(-5), 0u);
    EXPECT_EQ(KWS_GetSensitivity(), 0);
    EXPECT_EQ(KWS_SetSensitivity(70), 0u);
    EXPECT_EQ(KWS_GetSensitivity(), 70);
    // With a penalty of 70 the 3-frame keyword no longer beats the filler's 3 x 10 + 10.
    EXPECT_EQ(Feed(Keyword(3, 1)), -1);
}

TEST_F(KwsEngine, RefusedModelsShowTheModulesBits) {
    struct Case {
        const char* name;
        std::vector<uint8_t> am;
        std::vector<uint8_t> tree;
        uint32_t bits;
    };
    SKwsAmFile one = KWS_OneValueModel({0.0f}, {0.0f}, {1.0f});
    const std::vector<uint8_t> goodTree = KWS_TreeFileBytes(KWS_WordChainTree(1, {{0}, {0}}, {"k"}, 1));
    const std::vector<uint8_t> goodAm = KWS_AmFileBytes(one);
    SKwsAmFile type2 = one;
    type2.header.type = 2;
    const Case cases[] = {
        {"pdf index beyond the model", goodAm, KWS_TreeFileBytes(KWS_WordChainTree(1, {{0}, {1}}, {"k"}, 2)),
         KWS_FAILED | KWS_BAD_CONTENT},
        {"model of type 2", KWS_AmFileBytes(type2), goodTree, KWS_FAILED | KWS_BAD_CONTENT},
        {"empty tree", goodAm, {}, KWS_FAILED | KWS_BAD_CONTENT},
    };
    for (const Case& c : cases) {
        m_dir.Write("am.bin", c.am);
        m_dir.Write("tree.bin", c.tree);
        EXPECT_EQ(Hi(), c.bits) << c.name;
        EXPECT_EQ(KWS_WhatsWrong(), c.bits) << c.name;
        EXPECT_EQ(KWS_WhereAreYou(), 0) << c.name;
        EXPECT_EQ(KWS_AM_GetStatus(), 0) << c.name;
        EXPECT_EQ(KWS_TREE_GetStatus(), 0) << c.name;
        // The failure stays until the engine is closed; then the next open tries again.
        EXPECT_EQ(Hi(), c.bits) << c.name;
        EXPECT_EQ(KWS_ListenFeature(KWS_Frame(0.0f).data()), 2) << c.name;
        KWS_Bye();
    }
    std::remove(m_dir.File("am.bin").c_str());
    EXPECT_EQ(Hi(), KWS_FAILED | KWS_FILE_OPEN_FAILED);
    KWS_Bye();
    m_dir.Write("am.bin", goodAm);
    m_dir.Write("tree.bin", goodTree);
    EXPECT_EQ(Hi(-1), KWS_BAD_ARGUMENT);
    KWS_Bye();
    EXPECT_EQ(Hi(), 0u);
    EXPECT_EQ(Hi(), KWS_ALREADY_OPEN);
}

TEST_F(KwsEngine, CallsBeforeTheOpenAreRefused) {
    EXPECT_EQ(KWS_ListenFeature(KWS_Frame(0.0f).data()), 2);
    EXPECT_EQ(KWS_ShowMe(), -1);
    EXPECT_EQ(KWS_ShowMeKeywordLength(), -1);
    EXPECT_EQ(KWS_GetKeywordN(), -1);
    EXPECT_EQ(KWS_LetsDoItAgain(), KWS_NOT_OPEN);
    EXPECT_EQ(KWS_WhatsWrong() & KWS_NOT_OPEN, KWS_NOT_OPEN);
    EXPECT_EQ(KWS_Hi(nullptr), KWS_BAD_ARGUMENT);
    EXPECT_STREQ(KWS_HowOldAreYou(), "0.5.0");
}

}  // namespace
