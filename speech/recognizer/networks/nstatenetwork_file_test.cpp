// The state-network record: its bytes, reading it back in both versions, the refusals of the
// header, and damaged records refused or loaded walkable, never read outside their arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile.h"
#include "base/nfile_test_util.h"
#include "networks/nstatenetwork.h"
#include "networks/nstatenetwork_test_util.h"

namespace {

// The three counts are what the reader is told to expect and also the first values out of range:
// mixture 10, word 4 and phone 3 must be refused.
const unsigned int kGmms = 10;
const unsigned int kWords = 4;
const unsigned int kPhones = 3;
const float kScale = 1024.0f;

// Lowest byte first, independent of the machine's byte order: Word(0x12345678) gives 78 56 34 12.
// A negative value arrives as its two's complement, so Word(-1u) is four FF bytes.
std::string Word(unsigned int value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
}

// The float's bit pattern is copied, not its value converted, because the record stores the scale
// as its 32 bits and the reader compares it exactly.
std::string ScaleWord(float value) {
    unsigned int bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Word(bits);
}

// start -> 2 (gmm 4) -> 3 (gmm 5, result 0) -> end, with a self-loop on 2, word 2, and the text "go".
void Example(NStateNetwork& network) {
    network.setScale(kScale);
    // Nodes 0 and 1 are end and start, so the listed states become nodes 2 and 3. The tables are
    // indexed below without a resize, which is why the layout comes first.
    LayOut(network, {State(4), State(5, 0)}, {{1, 2, -1}, {2, 2, -2}, {2, 3, -3}, {3, 0, 0}});
    network.wordIds()[0] = 2;
    network.pronIds()[0] = 0;
    network.phoneIds()[0] = 1;
    for (unsigned int a = 0; a < 4; ++a)
        network.lmScores()[a] = -10 * static_cast<int>(a);
    NArray<NString> texts(1);
    texts[0] = "go";
    network.resultStrings().build(texts);
}

std::string Written(NStateNetwork const& network, unsigned int version) {
    const std::string path = ScratchPath("nstatenetwork_file_test.net");
    {
        NFile file(NString(path.c_str()), "w");
        network.writeToFile(file, kGmms, kWords, kPhones, version);
    }
    return ReadBytes(path);
}

// Reads the bytes into `network` (scale set unless told otherwise); the thrown text or "".
std::string ReadInto(NStateNetwork& network, std::string const& bytes, bool setScale = true) {
    const std::string path = ScratchPath("nstatenetwork_file_test.in");
    WriteBytes(path, bytes);
    if (setScale)
        network.setScale(kScale);
    NFile file(NString(path.c_str()), "r");
    // The lambda throws an empty NString once the read succeeds, so ThrownText has an exception to
    // catch either way and "" stands for an accepted record.
    return ThrownText([&] {
        network.readFromFile(file, kGmms, kWords, kPhones);
        throw NString("");
    });
}

std::string Patched(std::string bytes, size_t offset, unsigned int value) {
    bytes.replace(offset, 4, Word(value));
    return bytes;
}

const std::string kPrefix = "NStateNetwork::readFromFile() - Problem reading ";

}  // namespace

TEST(NStateNetworkFileTest, TheRecordIsTheArraysAsLittleEndianWords) {
    NStateNetwork network;
    Example(network);
    // Arc runs come from neighbouring slots: node 2 starts at arc 1 and node 3 at arc 3, so node 2
    // owns arcs 1 and 2, the self-loop and the arc to 3. The sentinel's 4 closes node 3's run at
    // the arc count.
    const std::string expected =
        Word(2) + Word(kGmms) + Word(kWords) + Word(kPhones) + Word(1) + Word(1) + Word(1) + Word(4) +
        Word(0) + ScaleWord(kScale) + Word(4) + Word(4) + Word(1) + Word(0) +
        // nodes 0 to 3 and the sentinel
        Word(0) + Word(0) + Word(0xFFFFFFFF) + Word(0) + Word(0) + Word(0xFFFFFFFF) + Word(1) + Word(4) +
        Word(0xFFFFFFFF) + Word(3) + Word(5) + Word(0) + Word(4) + Word(0) + Word(0xFFFFFFFF) +
        // arcs
        Word(2) + Word(-1u) + Word(2) + Word(-2u) + Word(3) + Word(-3u) + Word(0) + Word(0) +
        // word, pron and phone results, the text block, the LM scores
        Word(2) + Word(0) + Word(1) + Word(19) + Word(4) + Word(1) + Word(0) + Word(2) +
        std::string("go\0", 3) + Word(0) + Word(-10u) + Word(-20u) + Word(-30u);
    EXPECT_EQ(Written(network, 2), expected);
    // Version 1 differs only by the missing text block.
    std::string version1 = expected;
    version1.replace(0, 4, Word(1));
    // The text block is five words and the three bytes of "go" with its zero, 23 in all, and the
    // 16 bytes of four LM scores follow it; counting from the end finds it.
    version1.erase(version1.size() - 16 - 23, 23);
    EXPECT_EQ(Written(network, 1), version1);
}

TEST(NStateNetworkFileTest, AVersionTwoRecordReadsBackIdentically) {
    NStateNetwork network;
    Example(network);
    network.setStateResults(false);
    NStateNetwork read;
    ASSERT_EQ(ReadInto(read, Written(network, 2)), "");
    EXPECT_EQ(read.numNodes(), network.numNodes());
    EXPECT_EQ(read.numArcs(), network.numArcs());
    EXPECT_EQ(read.startNode(), 1u);
    EXPECT_EQ(read.endNode(), 0u);
    for (unsigned int n = 0; n <= network.numNodes(); ++n) {
        EXPECT_EQ(read.node(n).firstArc, network.node(n).firstArc) << n;
        EXPECT_EQ(read.node(n).content, network.node(n).content) << n;
    }
    for (unsigned int a = 0; a < network.numArcs(); ++a) {
        EXPECT_EQ(read.arc(a).to, network.arc(a).to);
        EXPECT_EQ(read.arc(a).content, network.arc(a).content);
        EXPECT_EQ(read.lmScore(a), network.lmScore(a));
    }
    EXPECT_EQ(read.wordResult(0), 2u);
    EXPECT_EQ(read.pronResult(0), 0u);
    EXPECT_EQ(read.phoneResult(0), 1u);
    EXPECT_EQ(Text(read.resultStrings().data()), Text(network.resultStrings().data()));
    EXPECT_EQ(Written(read, 2), Written(network, 2));
}

TEST(NStateNetworkFileTest, AVersionOneRecordLeavesTheResultTextsAsTheyWere) {
    NStateNetwork network;
    Example(network);
    // State results change how the reader checks markers: result 0 must be a node below 4, and the
    // table sizes no longer matter for it. The flag travels in the header's ninth word.
    network.setStateResults(true);
    const std::string bytes = Written(network, 1);
    NStateNetwork empty;
    ASSERT_EQ(ReadInto(empty, bytes), "");
    EXPECT_TRUE(empty.stateResults());
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(Text(empty.stringResult(i)), "");
    NStateNetwork withTexts;
    NArray<NString> texts(2);
    texts[0] = "kept";
    withTexts.resultStrings().build(texts);
    // The reader starts from the texts the network already has and replaces them only for version
    // 2, so "kept" survives while nodes and arcs come from the record.
    ASSERT_EQ(ReadInto(withTexts, bytes), "");
    EXPECT_EQ(Text(withTexts.stringResult(0)), "kept");
    EXPECT_EQ(withTexts.numNodes(), 4u);
}

TEST(NStateNetworkFileTest, TheHeaderIsRefusedWithTheFileAndExpectedValues) {
    NStateNetwork network;
    Example(network);
    const std::string good = Written(network, 2);
    const std::string path = ScratchPath("nstatenetwork_file_test.in");
    // Each case spoils one part, because the reader stops at the first mismatch. The 20-byte
    // header is reported as version 0 although its first word is 2: the fields are decoded only
    // when all 36 bytes are there and stay zero otherwise.
    const struct {
        char const* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"version 3", Patched(good, 0, 3), "Invalid version number 3 (only 1 or 2 supported)"},
        {"short header", good.substr(0, 20), "Invalid version number 0 (only 1 or 2 supported)"},
        {"mixtures", Patched(good, 4, 7), "GMM indices do not match acoustic models (7 != 10)"},
        {"words", Patched(good, 8, 5), "Word indices do not match dictionary (5 != 4)"},
        {"phones", Patched(good, 12, 2), "Phone indices do not match dictionary (2 != 3)"},
        {"scale", good.substr(0, 36) + ScaleWord(2048.0f) + good.substr(40),
         "Fixed-point scalings do not match (2048.000000 != 1024.000000)"},
    };
    for (auto const& c : cases) {
        NStateNetwork read;
        EXPECT_EQ(ReadInto(read, c.bytes), kPrefix + path + " - " + c.message) << c.name;
    }
    NStateNetwork unscaled;
    EXPECT_EQ(ReadInto(unscaled, good, false), "NFLogProbNetwork::checkScale() - scale not set");
    EXPECT_EQ(unscaled.numNodes(), 2u);
}

TEST(NStateNetworkFileTest, EveryDamagedIndexOrLengthIsRefusedAtLoad) {
    NStateNetwork network;
    Example(network);
    const std::string good = Written(network, 2);
    // The header, scale and four counts take 36 + 4 + 16 = 56 bytes. Five 12-byte node slots then
    // put the arcs at 116, and four 8-byte arcs put the tables at 148.
    const size_t nodes = 56, arcs = nodes + 5 * 12, tables = arcs + 4 * 8;
    // The huge counts fail in two ways. 0x40000000 nodes need a byte length beyond 32 bits, so
    // they are refused before reading; 0x10000000 words need 0x40000000 bytes, which fits, and the
    // short read refuses them. A node count of 0xFFFFFFFF is caught earlier, since adding the
    // sentinel would wrap to 0. The sentinel case uses 3, equal to node 3's first arc, so the
    // order check passes and the comparison with the arc count 4 is reached.
    const struct {
        char const* name;
        std::string bytes;
        char const* reason;
    } cases[] = {
        {"no scale", good.substr(0, 38), "the record ends before its scale"},
        {"no counts", good.substr(0, 50), "the record ends before its node and arc counts"},
        {"one node", Patched(good, 40, 1), "the node count is out of range"},
        {"all nodes", Patched(good, 40, 0xFFFFFFFF), "the node count is out of range"},
        {"huge node count", Patched(good, 40, 0x40000000), "the record ends inside the nodes"},
        {"huge arc count", Patched(good, 44, 0x7FFFFFFF), "the record ends inside the arcs"},
        {"start node", Patched(good, 48, 4), "the start or end node is not a node of the network"},
        {"end node", Patched(good, 52, 0xFFFFFFFF), "the start or end node is not a node of the network"},
        {"first arc of node 0", Patched(good, nodes, 1), "the arc runs of the nodes are out of order"},
        {"falling first arc", Patched(good, nodes + 3 * 12, 0), "the arc runs of the nodes are out of order"},
        {"sentinel", Patched(good, nodes + 4 * 12, 3), "the arc runs do not end at the arc count"},
        {"mixture", Patched(good, nodes + 2 * 12 + 4, kGmms),
         "a state names a mixture the acoustic models do not have"},
        {"result marker", Patched(good, nodes + 3 * 12 + 8, 5),
         "a result marker names no result of the network"},
        {"arc destination", Patched(good, arcs + 8, 4), "an arc leads to a node outside the network"},
        {"word", Patched(good, tables, kWords), "a word result is not a word of the dictionary"},
        {"phone", Patched(good, tables + 8, kPhones), "a phone result is not a phone of the phone set"},
        {"word table length", Patched(good, 16, 0x10000000), "the record ends inside the word results"},
        {"LM score count", Patched(good, 28, 3), "the LM scores do not match the arcs"},
        {"LM scores cut", good.substr(0, good.size() - 2), "the record ends inside the LM scores"},
    };
    const std::string path = ScratchPath("nstatenetwork_file_test.in");
    for (auto const& c : cases) {
        NStateNetwork read;
        EXPECT_EQ(ReadInto(read, c.bytes), kPrefix + path + " - " + c.reason) << c.name;
        // The loaded arrays replace the members only after the last check, so a refusal leaves the
        // two nodes of a new network.
        EXPECT_EQ(read.numNodes(), 2u) << c.name;
    }
    NStateNetwork read;
    EXPECT_EQ(ReadInto(read, Patched(good, tables + 12 + 4, 5)),
              "NStringBlock::read() - encoding 5 not supported in " + path);
    // Loading reads every text once, so a bad entry throws here and not at the first lookup.
    EXPECT_EQ(ReadInto(read, Patched(good, tables + 12 + 12 + 4, 40)),
              "NStringBlock::operator[] - invalid indexing");
}

TEST(NStateNetworkFileTest, ARecordDamagedAnywhereIsRefusedOrLoadsWalkable) {
    NStateNetwork network;
    Example(network);
    const std::string good = Written(network, 2);
    for (size_t offset = 0; offset < good.size(); ++offset)
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string bytes = good;
            bytes[offset] = static_cast<char>(bytes[offset] ^ flip);
            NStateNetwork read;
            // A flip may be accepted where the byte belongs to a plain value, such as an arc
            // score; the walk then checks what was loaded.
            if (ReadInto(read, bytes).empty()) {
                EXPECT_EQ(BrokenWalkRule(read, kGmms, kWords, kPhones), "") << offset << " ^ " << int(flip);
            }
        }
    // Every proper prefix must fail, because the LM scores are read at the very end and even one
    // missing byte cuts into them.
    for (size_t length = 0; length < good.size(); ++length) {
        NStateNetwork read;
        EXPECT_NE(ReadInto(read, good.substr(0, length)), "") << length;
    }
}

TEST(NStateNetworkFileTest, AnUnknownVersionIsRefusedBeforeWriting) {
    NStateNetwork network;
    Example(network);
    const std::string path = ScratchPath("nstatenetwork_file_test.net");
    NFile file(NString(path.c_str()), "w");
    EXPECT_EQ(ThrownText([&] { network.writeToFile(file, kGmms, kWords, kPhones, 3); }),
              "NStateNetwork::writeToFile() - version must be 1 or 2, not 3");
    // Closed by hand because the object lives on to the end of the test; the empty file then shows
    // that nothing was flushed before the refusal.
    file.close();
    EXPECT_EQ(ReadBytes(path), "");
    NStateNetwork unscaled;
    NFile other(NString(path.c_str()), "w");
    // Version 2 gets past the version check, so the scale check is the one that throws.
    EXPECT_EQ(ThrownText([&] { unscaled.writeToFile(other, kGmms, kWords, kPhones, 2); }),
              "NFLogProbNetwork::checkScale() - scale not set");
}
