// The string network file: its exact bytes, reading it back, and the refusals of damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nnetwork_test_util.h"
#include "networks/nstringnetwork.h"

namespace {

// The expected words are built here, independently of the writer's own helper, so an error in the
// writer's byte order cannot cancel itself out.
std::string Word(unsigned int value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
}

const std::string kMagic = "#SNET v1.0\n\n";
// The length 4 is given because the text begins with zero bytes, at which a string built from the
// bare literal would end.
const std::string kScaleOne = std::string("\x00\x00\x80\x3f", 4);

// call, home, call with the arcs 0>1 (-5) and 1>2 (0), at scale 1.0.
std::string ExampleBytes() {
    // Offsets used by the tests below: scale at 12, node count at 16, arc count at 20, string
    // block at 24, node numbers at 62, arc records at 74 and 86, end at 98. The block's first
    // word, 34, counts the bytes that follow it in the block. The pairs 0, 4 and 5, 4 are the
    // start and length of call and home within the text, where each word ends in a zero byte.
    return kMagic + kScaleOne + Word(3) + Word(2) + Word(34) + Word(4) + Word(2) + Word(0) + Word(4) +
           Word(5) + Word(4) + std::string("call\0home\0", 10) + Word(0) + Word(1) + Word(0) + Word(0) +
           Word(1) + Word(static_cast<unsigned int>(-5)) + Word(1) + Word(2) + Word(0);
}

}  // namespace

TEST(NStringNetworkFileTest, WritesTheStringBlockNodesAndArcs) {
    const std::string path = ScratchPath("nstringnetwork_file_test.snet");
    NStringNetwork network;
    network.setScale(1.0f);
    network.addNode("call");
    network.addNode("home");
    network.addNode("call");
    network.addArc(0, 1, -5);
    network.addArc(1, 2, 0);
    // The 7.0 differs from the network's scale of 1.0 on purpose: the bytes compared next hold
    // 1.0, which shows that the argument stays out of the file.
    network.writeBinary(NString(path.c_str()), 7.0f);
    EXPECT_EQ(ReadBytes(path).size(), 98u);
    EXPECT_EQ(ReadBytes(path), ExampleBytes());

    NStringNetwork back;
    back.readBinary(NString(path.c_str()));
    EXPECT_EQ(Describe(back), Describe(network));
    EXPECT_EQ(back.scale(), 1.0f);

    // With no nodes the file still has a complete string block of three words, so its size is 12 +
    // 4 + 4 + 4 + 12 = 36 bytes.
    NStringNetwork empty;
    empty.setScale(1.0f);
    empty.writeBinary(NString(path.c_str()), 0.0f);
    EXPECT_EQ(ReadBytes(path), kMagic + kScaleOne + Word(0) + Word(0) + Word(8) + Word(4) + Word(0));
    EXPECT_EQ(ReadBytes(path).size(), 36u);

    // A weighted grammar brings in null nodes, repeated empty contents and a scale other than 1,
    // none of which the first example has.
    NStringNetwork grammar;
    grammar.setScale(1000.0f);
    ASSERT_TRUE(
        grammar.loadRegex(NString("( 0.5 call | -1.25 phone ) [ 0 -2 home ] * 3").split(" ", 99), true));
    grammar.writeBinary(NString(path.c_str()), 1.0f);
    NStringNetwork grammarBack;
    grammarBack.readBinary(NString(path.c_str()));
    EXPECT_EQ(Describe(grammarBack), Describe(grammar));
    EXPECT_EQ(grammarBack.scale(), 1000.0f);
    // The null nodes share one string of length 0.
    EXPECT_EQ(ReadBytes(path).substr(24, 12), Word(8 + 9 * 4 + 4 + 5 + 4) + Word(4) + Word(4));
    std::remove(path.c_str());
}

TEST(NStringNetworkFileTest, RefusesNetworksItCannotWriteAndFilesItCannotRead) {
    const std::string path = ScratchPath("nstringnetwork_file_test.snet");
    NStringNetwork unscaled;
    EXPECT_EQ(ThrownText([&] { unscaled.writeBinary(NString(path.c_str()), 1.0f); }),
              "NFLogProbNetwork::checkScale() - scale not set");
    // The writer puts out the magic before it checks the scale, so exactly these twelve bytes are
    // in the file when it throws.
    EXPECT_EQ(ReadBytes(path), kMagic);
    NStringNetwork gappy;
    gappy.setScale(1.0f);
    gappy.addNode("a");
    // Deleting the second node leaves its slot within numNodes(), so the writer meets a slot that
    // is not ok at index 1.
    gappy.deleteNode(gappy.addNode("b"));
    EXPECT_EQ(ThrownText([&] { gappy.writeBinary(NString(path.c_str()), 1.0f); }),
              "NStringNetwork::writeBinary() - attempt to write non-compact network");

    const std::string good = ExampleBytes();
    const std::string problem = "NStringNetwork::readBinary() - Problem reading " + path + " - ";
    struct Case {
        std::string bytes;
        std::string thrown;
    };
    // Each case cuts the good file inside one field or replaces one word of it. Cutting at 66
    // leaves one of three node numbers, and cutting at 90 leaves four of the twelve bytes of arc
    // 1. The word 2 at offset 62 is one past the last string, and the 3 at offset 78 is one past
    // the last node. In the last case the node count times four is 2 to the power 32, which does
    // not fit in 32 bits.
    const Case cases[] = {
        {"", problem + "Cannot read network file cookie"},
        {"#SNET v1.1\n\n" + good.substr(12), problem + "Cannot read network file cookie"},
        {good.substr(0, 14), problem + "Cannot read scale"},
        {kMagic + Word(0) + good.substr(16),
         problem + "Floating-point network not compatible with fixed-point build"},
        {good.substr(0, 18), problem + "Cannot read number of nodes"},
        {good.substr(0, 22), problem + "Cannot read number of arcs"},
        {good.substr(0, 30), "NStringBlock::read() - cannot read block header from " + path},
        {good.substr(0, 66), problem + "Cannot read node indices"},
        {good.substr(0, 62) + Word(2) + good.substr(66),
         problem + "node 0 nonexistent or references invalid string"},
        {good.substr(0, 90), problem + "Failed to read arc 1"},
        {good.substr(0, 78) + Word(3) + good.substr(82),
         problem + "arc 0 nonexistent or references invalid string"},
        {good.substr(0, 16) + Word(0x40000000) + good.substr(20), problem + "Cannot read node indices"},
    };
    for (Case const& c : cases) {
        WriteBytes(path, c.bytes);
        NStringNetwork network;
        network.addNode("old");
        EXPECT_EQ(ThrownText([&] { network.readBinary(NString(path.c_str())); }), c.thrown) << c.thrown;
    }
    // The reader stops after the number of arcs given in the header and does not ask whether the
    // file ends there.
    WriteBytes(path, good + "trailing bytes are not read");
    NStringNetwork network;
    network.readBinary(NString(path.c_str()));
    EXPECT_EQ(Describe(network), "nodes 0:call 1:home 2:call arcs 0:0>1=-5 1:1>2=0");
    std::remove(path.c_str());
}
