// The keyword tree: its file layout, the node queries, and the refusal of damaged files.
#include "keyword/kws_tree.h"

#include <gtest/gtest.h>

#include <functional>

#include "keyword/kws_test_models.h"

namespace {

// Fits in one byte, so the layout test can find it as the low byte of the stored uint16.
constexpr uint16_t B = 100;
// Lies past the 13 entries of the sample tree, because a null node inside the tree is refused.
constexpr uint32_t Z = 1000;

// Word 0: node 0; word 1: nodes 2, 3; word 3: node 5; word 2: nodes 7, 8, 9; word 4 shares node 7
// and goes on with node 11, the sibling of node 8.
SKwsTreeFile SampleTree() {
    SKwsTreeFile t;
    t.keywords = 2;
    t.nullNode = Z;
    t.initialNode = 0;
    t.wordBase = B;
    // The labels have indexes 0 to 12. A label from B up closes the chain before it: index 10
    // holds B + 2, so nodes 7, 8, 9 spell word 2.
    t.labels = {10, B + 0, 11, 12, B + 1, 13, B + 3, 14, 15, 16, B + 2, 17, B + 4};
    t.siblings.assign(t.labels.size(), Z);
    // The start nodes hang together as 0, 2, 5, 7. Nodes 8 and 11 are the two ways on from node 7.
    t.siblings[0] = 2;
    t.siblings[2] = 5;
    t.siblings[5] = 7;
    t.siblings[8] = 11;
    t.names = {"a", "b"};
    return t;
}

class KwsTree : public testing::Test {
protected:
    // The tree belongs to the whole process and a failed open is remembered, so a test that did
    // not close it would spoil the next one.
    void TearDown() override { KWS_TREE_Close(); }
    uint32_t Open(const std::vector<uint8_t>& bytes) {
        const std::string path = m_dir.Write("tree.bin", bytes);
        const KWS_ModelParam param = KWS_TestParam(path);
        return KWS_TREE_Open(&param);
    }
    CKwsTempDir m_dir;
};

TEST_F(KwsTree, WordBaseAndArraysLieWhereTheEntryCountPutsThem) {
    struct Case {
        uint32_t entries;
        size_t baseAt;
        size_t labelsAt;
    };
    // The four uint32 fields take 16 bytes. With 5 entries the base follows at 16 and the siblings
    // start at 18 + 10 = 28; with 6 the padding moves the base to 18 and the siblings to 20 + 12 =
    // 32. Either way the uint32 siblings start on a multiple of four.
    for (const Case& c : {Case{5, 16, 18}, Case{6, 18, 20}}) {
        SKwsTreeFile t;
        t.wordBase = B;
        t.nullNode = Z;
        for (uint32_t i = 0; i + 1 < c.entries; ++i)
            t.labels.push_back(static_cast<uint16_t>(i));
        // Closes a single chain of entries - 1 nodes, each labelled with its own index, as word 0.
        t.labels.push_back(B);
        t.siblings.assign(c.entries, Z);
        const std::vector<uint8_t> bytes = KWS_TreeFileBytes(t);
        EXPECT_EQ(bytes[c.baseAt], B);
        EXPECT_EQ(bytes[c.labelsAt + 2], 1);
        const size_t siblingsAt = c.labelsAt + 2 * c.entries;
        EXPECT_EQ(bytes.size(), siblingsAt + 4 * c.entries);
        if (c.entries == 6) {
            EXPECT_EQ(siblingsAt, 32u);
        }
        ASSERT_EQ(Open(KWS_TreeFileBytes(t)), 0u) << c.entries;
        EXPECT_EQ(KWS_TREE_GetTreeNodeN(), c.entries);
        EXPECT_EQ(KWS_TREE_GetPdfIndex(c.entries - 2), c.entries - 2);
        EXPECT_EQ(KWS_TREE_GetWordIndex(c.entries - 2), 0);
        KWS_TREE_Close();
    }
}

TEST_F(KwsTree, NodeQueriesFollowTheLabelsAndSiblings) {
    ASSERT_EQ(Open(KWS_TreeFileBytes(SampleTree())), 0u);
    EXPECT_EQ(KWS_TREE_GetStatus(), 1);
    EXPECT_EQ(KWS_TREE_GetKeywordN(), 2u);
    EXPECT_EQ(KWS_TREE_GetInitialNodeIndex(), 0u);
    EXPECT_EQ(KWS_TREE_GetNullNodeIndex(), static_cast<int32_t>(Z));
    struct Case {
        uint32_t node;
        uint32_t next;
        int32_t end;
        int32_t word;
        int32_t start;
    };
    // Node 2 goes on to 3 and ends no word, hence -1. After node 3 comes the marker B + 1, so 3
    // ends word 1 and its next node is given as 0. Entry 12 is itself a marker: no next node, end
    // or word, but still inside the tree. Index 13 is the first one outside, and there IsStartNode
    // gives -1 too.
    const Case cases[] = {
        {0, 0, 1, 0, 1},  {2, 3, 0, -1, 1}, {3, 0, 1, 1, 0},  {5, 0, 1, 3, 1},    {7, 8, 0, -1, 1},
        {8, 9, 0, -1, 0}, {9, 0, 1, 2, 0},  {11, 0, 1, 4, 0}, {12, Z, -1, -1, 0}, {13, Z, -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KWS_TREE_GetNextNodeIndex(c.node), c.next) << c.node;
        EXPECT_EQ(KWS_TREE_IsEndNode(c.node), c.end) << c.node;
        EXPECT_EQ(KWS_TREE_GetWordIndex(c.node), c.word) << c.node;
        EXPECT_EQ(KWS_TREE_IsStartNode(c.node), c.start) << c.node;
    }
    EXPECT_EQ(KWS_TREE_GetPdfIndex(9), 16u);
    EXPECT_EQ(KWS_TREE_GetPdfIndex(13), 65535u);
    EXPECT_EQ(KWS_TREE_GetSiblingNodeIndex(8), 11u);
    EXPECT_EQ(KWS_TREE_GetSiblingNodeIndex(13), Z);
    EXPECT_LT(KWS_TREE_GetErrorCode(), 8u);
}

TEST_F(KwsTree, DamagedFilesAreRefusedWithTheirStatusBits) {
    const std::vector<uint8_t> good = KWS_TreeFileBytes(SampleTree());
    using Edit = std::function<void(SKwsTreeFile*, std::vector<uint8_t>*)>;
    struct Case {
        const char* name;
        Edit edit;
        uint32_t status;
    };
    // Edits of the structure reach the file only through this; edits of the bytes need no rebuild.
    const auto rebuild = [](SKwsTreeFile* t, std::vector<uint8_t>* b) { *b = KWS_TreeFileBytes(*t); };
    // The sample has 18 bytes before the labels, 26 of labels and 52 of siblings, so cutting at 18
    // + 26 + 48 loses just the last sibling. The final case rewrites N, stored at offset 4, to
    // 0x200000, twice KWS_TREE_MAX_ENTRIES.
    const Case cases[] = {
        {"empty file", [](SKwsTreeFile*, std::vector<uint8_t>* b) { b->clear(); }, KWS_BAD_CONTENT},
        {"short header", [](SKwsTreeFile*, std::vector<uint8_t>* b) { b->resize(10); }, KWS_BAD_CONTENT},
        {"one sibling short", [](SKwsTreeFile*, std::vector<uint8_t>* b) { b->resize(18 + 26 + 48); },
         KWS_BAD_CONTENT},
        {"no entries",
         [&](SKwsTreeFile* t, std::vector<uint8_t>* b) {
             t->labels.clear();
             t->siblings.clear();
             rebuild(t, b);
         },
         KWS_BAD_CONTENT},
        {"sibling outside the tree",
         [&](SKwsTreeFile* t, std::vector<uint8_t>* b) {
             t->siblings[8] = 13;
             rebuild(t, b);
         },
         KWS_BAD_CONTENT},
        {"sibling on a word marker",
         [&](SKwsTreeFile* t, std::vector<uint8_t>* b) {
             // Entry 10 holds the marker B + 2, and a sibling has to be a pdf node.
             t->siblings[7] = 10;
             rebuild(t, b);
         },
         KWS_BAD_CONTENT},
        {"sibling chain in a circle",
         [&](SKwsTreeFile* t, std::vector<uint8_t>* b) {
             // Nodes 8 and 11 now point at each other, so a walk along the siblings would not
             // reach Z.
             t->siblings[11] = 8;
             rebuild(t, b);
         },
         KWS_BAD_CONTENT},
        {"initial node outside the tree",
         [&](SKwsTreeFile* t, std::vector<uint8_t>* b) {
             t->initialNode = 13;
             rebuild(t, b);
         },
         KWS_BAD_CONTENT},
        {"initial node a word marker",
         [&](SKwsTreeFile* t, std::vector<uint8_t>* b) {
             t->initialNode = 1;
             rebuild(t, b);
         },
         KWS_BAD_CONTENT},
        {"null node inside the tree",
         [&](SKwsTreeFile* t, std::vector<uint8_t>* b) {
             t->nullNode = 12;
             // The siblings that held Z change with it, or they would be out of range and hide the
             // fault under test.
             for (uint32_t& s : t->siblings)
                 s = s == Z ? 12 : s;
             rebuild(t, b);
         },
         KWS_BAD_CONTENT},
        {"entry count beyond the limit",
         [&](SKwsTreeFile*, std::vector<uint8_t>* b) {
             (*b)[4] = 0;
             (*b)[5] = 0;
             (*b)[6] = 0x20;
         },
         KWS_BAD_CONTENT},
    };
    for (const Case& c : cases) {
        SKwsTreeFile t = SampleTree();
        std::vector<uint8_t> bytes = good;
        c.edit(&t, &bytes);
        EXPECT_EQ(Open(bytes), c.status) << c.name;
        EXPECT_EQ(KWS_TREE_GetErrorCode(), c.status) << c.name;
        EXPECT_EQ(KWS_TREE_GetStatus(), 0) << c.name;
        // A failed tree answers no query with the arrays it refused.
        EXPECT_EQ(KWS_TREE_GetPdfIndex(0), 65535u) << c.name;
        EXPECT_EQ(KWS_TREE_IsStartNode(0), -1) << c.name;
        KWS_TREE_Close();
    }
    ASSERT_EQ(Open(good), 0u);
}

TEST_F(KwsTree, AFailedOpenStaysUntilClosed) {
    std::vector<uint8_t> bytes = KWS_TreeFileBytes(SampleTree());
    // Cuts inside the labels, which run from byte 18 to byte 44.
    bytes.resize(30);
    ASSERT_EQ(Open(bytes), KWS_BAD_CONTENT);
    EXPECT_EQ(Open(KWS_TreeFileBytes(SampleTree())), KWS_BAD_CONTENT);
    KWS_TREE_Close();
    EXPECT_EQ(Open(KWS_TreeFileBytes(SampleTree())), 0u);
}

TEST_F(KwsTree, OpenRefusesMissingFilesFunctionsAndParameters) {
    const std::string missing = m_dir.File("none.bin");
    KWS_ModelParam param = KWS_TestParam(missing);
    EXPECT_EQ(KWS_TREE_Open(&param), KWS_FILE_OPEN_FAILED);
    KWS_TREE_Close();
    const std::string path = m_dir.Write("tree.bin", KWS_TreeFileBytes(SampleTree()));
    param = KWS_TestParam(path);
    param.functions.copy = nullptr;
    EXPECT_EQ(KWS_TREE_Open(&param), KWS_MISSING_FUNCTION);
    KWS_TREE_Close();
    param.functions = KWS_TestFunctions();
    param.path = nullptr;
    EXPECT_EQ(KWS_TREE_Open(&param), KWS_MISSING_FUNCTION);
    KWS_TREE_Close();
    EXPECT_EQ(KWS_TREE_Open(nullptr), KWS_BAD_ARGUMENT);
    KWS_TREE_Close();
    ASSERT_EQ(Open(KWS_TreeFileBytes(SampleTree())), 0u);
    EXPECT_EQ(Open(KWS_TreeFileBytes(SampleTree())), KWS_ALREADY_OPEN);
    EXPECT_EQ(KWS_TREE_GetTreeNodeN(), 13u);
}

TEST_F(KwsTree, PdfLabelsMustLieInsideTheModel) {
    ASSERT_EQ(Open(KWS_TreeFileBytes(SampleTree())), 0u);
    // The highest pdf label of the sample is 17, so 18 pdfs are just enough and 17 are one too
    // few.
    EXPECT_LT(KWS_TREE_CheckPdfIndexes(18), 8u);
    EXPECT_EQ(KWS_TREE_CheckPdfIndexes(17), KWS_BAD_CONTENT);
    // The refusal fails the whole tree: the keyword count falls from 2 to 0.
    EXPECT_EQ(KWS_TREE_GetKeywordN(), 0u);
}

TEST_F(KwsTree, AClosedTreeAnswersWithItsNoValues) {
    EXPECT_EQ(KWS_TREE_GetKeywordN(), 0u);
    EXPECT_EQ(KWS_TREE_GetErrorCode() & KWS_NOT_OPEN, KWS_NOT_OPEN);
    EXPECT_EQ(KWS_TREE_GetNullNodeIndex(), -1);
    EXPECT_EQ(KWS_TREE_GetPdfIndex(0), 65535u);
    EXPECT_EQ(KWS_TREE_IsEndNode(0), -1);
    EXPECT_EQ(KWS_TREE_GetWordIndex(0), -1);
    EXPECT_EQ(KWS_TREE_Reset(), KWS_NOT_OPEN);
}

TEST_F(KwsTree, InMemoryTreesAreReadFromTheBytesTheOpenFunctionGives) {
    // Static, so that the lambda below can reach it without a capture and still convert to a plain
    // function pointer.
    static std::vector<uint8_t> s_bytes;
    s_bytes = KWS_TreeFileBytes(SampleTree());
    const std::string name = "in memory";  // the parameters point into it
    KWS_ModelParam param = KWS_TestParam(name);
    param.inMemory = 1;
    // The FILE* is really the address of the bytes; with inMemory set the tree is read from there
    // and not through a stream.
    param.functions.open = [](const char*, const char*) { return reinterpret_cast<FILE*>(s_bytes.data()); };
    ASSERT_EQ(KWS_TREE_Open(&param), 0u);
    EXPECT_EQ(KWS_TREE_GetWordIndex(9), 2);
    EXPECT_EQ(KWS_TREE_GetSiblingNodeIndex(8), 11u);
}

}  // namespace
