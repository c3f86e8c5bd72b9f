// Precompiled grammars: written from a built network and loaded back into the same network,
// the refusals of foreign and cut files, and files damaged anywhere refused or loaded walkable.
#include "networks/npcgwriter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/nstatenetwork_test_util.h"
#include "networks/tsrecognitionnetwork_test_util.h"

namespace {

// The bar gives two ways on after "ab", so the network under test branches and is more than a
// single chain.
const char kGrammar[] = "ab ( ba | aa ) [ sil ]";

// Lowest byte first, as the file stores its numbers: 10 becomes the bytes 0A 00 00 00. The braces
// make a string of exactly four characters, zero bytes included.
std::string Word(unsigned int value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
}

// The precompiled form of kGrammar over the inputs' models and dictionary.
std::string Precompiled(BuilderInputs const& inputs) {
    auto network = inputs.builder();
    // The regex and both flags must stay the same as in the test that builds its own network for
    // comparison, or the two would differ for reasons unrelated to the file.
    network->setForcedRegex(NString(kGrammar), true, false);
    const std::string path = inputs.files.path("made.pcg");
    WritePrecompiledGrammar(*network, NString(path.c_str()));
    const std::string bytes = ReadBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// Loads the bytes as a precompiled grammar: the thrown text, or "" with the network in `out`.
std::string Load(BuilderInputs const& inputs, std::string const& bytes,
                 std::unique_ptr<TSRecognitionNetwork>& out) {
    const std::string path = inputs.files.path("load.pcg");
    WriteBytes(path, bytes);
    // Set before loading, so that after a refusal the caller still has the builder and can check
    // that no network was left in it.
    out = inputs.builder();
    const std::string thrown = ThrownText([&] { out->loadPrecompiledGrammar(NString(path.c_str())); });
    std::remove(path.c_str());
    return thrown == "<nothing thrown>" ? "" : thrown;
}

// Overwrites four bytes in place, so the length and the offsets of the other fields stay as they
// were. The offset must leave four bytes before the end.
std::string Patched(std::string bytes, size_t offset, unsigned int value) {
    bytes.replace(offset, 4, Word(value));
    return bytes;
}

}  // namespace

TEST(NPcgWriterTest, ALoadedGrammarIsTheNetworkItWasMadeFrom) {
    for (bool prepass : {false, true}) {
        BuilderInputs inputs(prepass ? "pcg_same_prepass" : "pcg_same", prepass);
        auto built = inputs.builder();
        built->setForcedRegex(NString(kGrammar), true, false);
        const std::string bytes = Precompiled(inputs);
        // The header text is 12 bytes long and the reversed flag takes the next four, which puts
        // the first network record at offset 16. The patch offsets in the refusal test count on
        // this.
        EXPECT_EQ(bytes.substr(0, 16), std::string("# PCG v1.00\n") + Word(prepass ? 1 : 0));
        std::unique_ptr<TSRecognitionNetwork> loaded;
        ASSERT_EQ(Load(inputs, bytes, loaded), "") << prepass;
        NStateNetwork const& a = *built->stateNetworkP();
        NStateNetwork const& b = *loaded->stateNetworkP();
        // The counts are asserted, not just expected, because the loops below index both networks
        // by the sizes of the first.
        ASSERT_EQ(b.numNodes(), a.numNodes());
        ASSERT_EQ(b.numArcs(), a.numArcs());
        // The bound is inclusive: the store has one entry beyond the last node, and its firstArc
        // has to survive the file as well.
        for (unsigned int n = 0; n <= a.numNodes(); ++n) {
            EXPECT_EQ(b.node(n).firstArc, a.node(n).firstArc);
            EXPECT_EQ(b.node(n).content, a.node(n).content);
        }
        for (unsigned int i = 0; i < a.numArcs(); ++i) {
            EXPECT_EQ(b.arc(i).to, a.arc(i).to);
            EXPECT_EQ(b.arc(i).content, a.arc(i).content);
        }
        EXPECT_EQ(AcceptedWordSequences(b, inputs.dictionary.dictP(), 9),
                  AcceptedWordSequences(a, inputs.dictionary.dictP(), 9));
        EXPECT_EQ(loaded->reversedBuilt(), prepass);
        if (prepass) {
            EXPECT_EQ(loaded->reversedStateNetworkP()->numArcs(), a.numArcs());
            EXPECT_EQ(loaded->reversedStateNetworkP()->startNode(), 0u);
        }
        // Loaded and saved again, the file is the same.
        const std::string path = inputs.files.path("again.pcg");
        WritePrecompiledGrammar(*loaded, NString(path.c_str()));
        // Comparing the bytes also covers what the checks above don't look at one by one, such as
        // the rest of the reversed network's record.
        EXPECT_EQ(ReadBytes(path), bytes);
        std::remove(path.c_str());
    }
}

TEST(NPcgWriterTest, ForeignCutAndMismatchedFilesAreRefusedWithTheirReasons) {
    BuilderInputs inputs("pcg_refused");
    const std::string good = Precompiled(inputs);
    // The messages quote the file name, so this must be the same name that Load writes to.
    const std::string path = inputs.files.path("load.pcg");
    const std::string block = "NStateNetwork::readFromFile() - Problem reading " + path + " - ";
    // Each patch changes one field of an otherwise good file, so the message shows which check
    // caught it. Offsets 20, 24 and 28 hold the three counts, each raised by one: 9 to 10, 4 to 5,
    // 3 to 4. The word 0x45000000 at offset 52 is 2048 as a float. Setting the flag at offset 12
    // makes the loader look for a second record where the file has ended.
    const struct {
        char const* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"other header", "# PCG v1.01\n" + good.substr(12),
         "TSRecognitionNetwork::loadPrecompiledGrammar() - file " + path + " is not a precompiled grammar"},
        {"short header", good.substr(0, 7),
         "TSRecognitionNetwork::loadPrecompiledGrammar() - file " + path + " is not a precompiled grammar"},
        {"header only", good.substr(0, 12),
         "TSRecognitionNetwork::loadPrecompiledGrammar() - could not read reversed flag from " + path},
        {"one trailing byte", good + "x",
         "TSRecognitionNetwork::loadPrecompiledGrammar() - extra junk at end of " + path},
        {"mixture count", Patched(good, 20, 10),
         block + "GMM indices do not match acoustic models (10 != 9)"},
        {"word count", Patched(good, 24, 5), block + "Word indices do not match dictionary (5 != 4)"},
        {"phone count", Patched(good, 28, 4), block + "Phone indices do not match dictionary (4 != 3)"},
        {"scale", Patched(good, 52, 0x45000000),
         block + "Fixed-point scalings do not match (2048.000000 != 1024.000000)"},
        {"reversed flag without a reversed network", Patched(good, 12, 1),
         block + "Invalid version number 0 (only 1 or 2 supported)"},
    };
    for (auto const& c : cases) {
        std::unique_ptr<TSRecognitionNetwork> network;
        EXPECT_EQ(Load(inputs, c.bytes, network), c.message) << c.name;
        // A refused file must not leave a half-loaded network behind: asking for it gives the same
        // error as on a builder that was never given a grammar.
        EXPECT_EQ(ThrownText([&] { network->stateNetworkP(); }),
                  "TSRecognitionNetwork::stateNetworkP() - network not built")
            << c.name;
    }
}

TEST(NPcgWriterTest, AFileDamagedAnywhereIsRefusedOrLoadsWalkable) {
    BuilderInputs inputs("pcg_damaged");
    const std::string good = Precompiled(inputs);
    // Starts behind the header text, whose mismatch is covered above. Each byte is changed in its
    // lowest bit, in one higher bit and in all eight; as no mask is zero, the result always
    // differs from the good file.
    for (size_t offset = 12; offset < good.size(); ++offset)
        for (unsigned char flip : {0x01, 0x10, 0xFF}) {
            std::string bytes = good;
            bytes[offset] = static_cast<char>(bytes[offset] ^ flip);
            std::unique_ptr<TSRecognitionNetwork> network;
            // A refusal is a good outcome here. Some changes still give a loadable file, and those
            // go on to the checks below.
            if (!Load(inputs, bytes, network).empty())
                continue;
            NStateNetwork const& states = *network->stateNetworkP();
            EXPECT_EQ(BrokenWalkRule(states, network->numGmms(), network->numWords(), network->numPhones()),
                      "")
                << offset << " ^ " << static_cast<int>(flip);
            // A changed network may accept far more sequences than the grammar did, so the walk is
            // given limits, and stopping with the "more than" message counts as a pass. Another
            // error text fails the test.
            const std::string walked =
                ThrownText([&] { AcceptedWordSequences(states, inputs.dictionary.dictP(), 5, 1000); });
            EXPECT_TRUE(walked == "<nothing thrown>" ||
                        walked.find("AcceptedWordSequences() - more than") == 0)
                << offset << " ^ " << static_cast<int>(flip) << ": " << walked;
        }
    // Cuts the file at each length from the bare header to one byte short of whole. No such prefix
    // may load, so a missing tail has to be noticed wherever the cut falls, even between two
    // fields.
    for (size_t length = 12; length < good.size(); ++length) {
        std::unique_ptr<TSRecognitionNetwork> network;
        EXPECT_NE(Load(inputs, good.substr(0, length), network), "") << length;
    }
}
