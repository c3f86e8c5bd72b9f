// The compact lattice string: its bytes for small lattices, lattices with dead slots and full
// headers that come back slot for slot and byte for byte, and strings that are refused with their
// message, cut short at every byte among them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "results/nlatticestring.h"

namespace {

// A string written by hand: words little-endian, texts as their length and bytes.
class CBytes {
public:
    // Shifts the value out lowest byte first, so the bytes do not depend on the host's byte order:
    // 0x8273AA51 becomes 51 AA 73 82. Returning *this lets a whole record be written as one chain.
    CBytes& word(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Copies the float's bits into an integer and leaves the byte order to word(): 1.0f is
    // 0x3F800000 and is written 00 00 80 3F. memcpy is used because reading a float through an
    // integer pointer breaks the aliasing rules.
    CBytes& real(float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        return word(v);
    }
    // No terminator or padding is written: "a" becomes 01 00 00 00 61, and the next word follows
    // directly, at whatever offset that gives.
    CBytes& text(std::string const& t) {
        word(static_cast<uint32_t>(t.size()));
        m_s += t;
        return *this;
    }
    // The magic, an empty header of 0 buckets, scale 100, LM scale 1 and word penalty 0.
    CBytes& start() { return word(kLatticeStringMagic).word(0).word(0).real(100.0f).real(1.0f).word(0); }
    // The length is passed along because the string is full of zero bytes, which would end a plain
    // C string early.
    NString bytes() const { return NString(m_s.data(), static_cast<unsigned int>(m_s.size())); }

private:
    std::string m_s;
};

// Slots, dead ones as "-", the conversion and the header as they stand in table order.
std::string Describe(NHTKNetwork& lattice) {
    // Two lattices are compared through this text, so a difference shows up readably in the test
    // output. Dead slots are printed too; skipping them would hide a shift in the numbering.
    std::string text;
    for (unsigned int n = 0; n < lattice.numNodes(); ++n) {
        auto const& node = lattice.node(n);
        char time[16];
        // Times are rounded to two decimals here, so a smaller difference does not show in the
        // text. The tests therefore also compare the bytes of the lattice written again.
        std::snprintf(time, sizeof time, "%.2f", static_cast<double>(node.content.time));
        text +=
            node.ok ? Text(node.content.word) + "/" + std::to_string(node.content.variant) + "@" + time : "-";
        text += " ";
    }
    for (unsigned int a = 0; a < lattice.numArcs(); ++a) {
        // A live arc reads from>to=acoustic,lm, as in 0>2=-3000,-7.
        auto const& arc = lattice.arc(a);
        text += arc.ok ? std::to_string(arc.from) + ">" + std::to_string(arc.to) + "=" +
                             std::to_string(arc.content.acousticScore) + "," +
                             std::to_string(arc.content.lmScore)
                       : "-";
        text += " ";
    }
    char conversion[64];
    std::snprintf(conversion, sizeof conversion, "scale=%g lm=%g pen=%d",
                  static_cast<double>(lattice.scale()), static_cast<double>(lattice.LMScale()),
                  lattice.wordPenalty());
    text += conversion;
    // The header is read through a const lattice, so that describing a lattice is not a write
    // access to its table; the unused header below is expected to show buckets=0.
    NStringHash<NString> const& header = static_cast<NHTKNetwork const&>(lattice).header();
    text += " buckets=" + std::to_string(header.numBuckets());
    if (header.numBuckets() > 0) {
        const NLinkedList<NString> keys = header.keys();
        for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext)
            text += " " + Text(p->m_tValue) + "=" + Text(header[p->m_tValue]);
    }
    return text;
}

// A lattice of three words with a dead node and a dead arc, at scale 1024.
void MakeHoled(NHTKNetwork& lattice) {
    lattice.setScale(1024.0f);
    lattice.LMScale() = 12.5f;
    lattice.wordPenalty() = -2048;
    const unsigned int start = lattice.addNode(NHTKNodeContent(0.0f, NString("!NULL"), 0));
    const unsigned int dead = lattice.addNode(NHTKNodeContent(0.1f, NString("gone"), 0));
    const unsigned int word = lattice.addNode(NHTKNodeContent(0.25f, NString("chungjeon"), 2));
    const unsigned int end = lattice.addNode(NHTKNodeContent(0.5f, NString("!NULL"), 0));
    // The slots are start 0, dead 1, word 2 and end 3; the arcs are 0 (0>1), 1 (0>2) and 2 (2>3).
    lattice.addArc(start, dead, NHTKArcContent(-10, 0));
    lattice.addArc(start, word, NHTKArcContent(-3000, -7));
    lattice.addArc(word, end, NHTKArcContent(0, 0));
    // Deleting node 1 takes arc 0 with it, which leaves one dead slot among the nodes and one
    // among the arcs. It has to come after addArc, or there would be no arc to die.
    lattice.deleteNode(dead);
    lattice.header()[NString("UTTERANCE")] = NString("0007");
    lattice.header()[NString("empty")] = NString("");
}

// Reads into a fresh lattice. The scale of 1 is there only because LatticeFromString demands a
// conversion beforehand; the string's own replaces it, so a lattice written at 1024 comes back
// with 1024.
NHTKNetwork ReadBack(NString const& bytes) {
    NHTKNetwork lattice;
    lattice.setScale(1.0f);
    LatticeFromString(lattice, bytes);
    return lattice;
}

// Checks the bytes against hand-written ones as well as the way there and back; a writer and a
// reader that shared the same mistake would pass the round trip alone.
TEST(LatticeString, SmallLatticesHaveTheirLayoutAndComeBackSlotForSlot) {
    // A lattice whose header was never used: 32 bytes, back empty.
    NHTKNetwork empty;
    empty.setScale(1024.0f);
    const NString emptyBytes = LatticeToString(empty);
    CBytes expected;
    // Eight words: magic, buckets, entries, scale, LM scale, word penalty, number of nodes, number
    // of arcs.
    expected.word(kLatticeStringMagic).word(0).word(0).real(1024.0f).real(1.0f).word(0).word(0).word(0);
    EXPECT_EQ(Text(emptyBytes), Text(expected.bytes()));
    // Spelled out byte by byte so that the byte order is not checked through CBytes::word alone.
    EXPECT_EQ(Text(emptyBytes).substr(0, 4), "\x51\xAA\x73\x82");
    NHTKNetwork emptyBack = ReadBack(emptyBytes);
    EXPECT_EQ(Describe(emptyBack), "scale=1024 lm=1 pen=0 buckets=0");

    // Dead node 1 and dead arc 0 keep their slots; an empty value is a length of 0.
    NHTKNetwork holed;
    MakeHoled(holed);
    const NString bytes = LatticeToString(holed);
    NHTKNetwork back = ReadBack(bytes);
    const std::string described = Describe(holed);
    EXPECT_EQ(Describe(back), described);
    // Four node slots come first, then three arc slots, so the first "-" is node 1 and the second
    // is arc 0.
    EXPECT_EQ(described.substr(0, described.find(" scale")),
              "!NULL/0@0.00 - chungjeon/2@0.25 !NULL/0@0.50 - 0>2=-3000,-7 2>3=0,0");
    EXPECT_NE(described.find("scale=1024 lm=12.5 pen=-2048 buckets=37"), std::string::npos) << described;
    // The key is looked up before it is indexed: MakeHoled shows that indexing creates entries,
    // and a key created that way could pass for the stored empty value.
    ASSERT_TRUE(back.header().contains(NString("empty")));
    EXPECT_EQ(back.header()[NString("empty")].length(), 0u);
    // Writing the lattice that was read gives the same bytes, which also covers what the rounded
    // description leaves out.
    EXPECT_EQ(Text(LatticeToString(back)), Text(bytes));
    EXPECT_FALSE(back.node(1).ok);
    EXPECT_FALSE(back.arc(0).ok);
    // A dead arc is stored without its ends, so kNone comes back for them. Node 0 had arcs 0 and
    // 1, and only the live arc 1 is linked to it again.
    EXPECT_EQ(back.arc(0).from, NHTKNetwork::kNone);
    EXPECT_EQ(back.outArcs(0).size(), 1u);

    // The node and arc records as laid out, after the header of two entries.
    CBytes tail;
    // The count of 4 includes the dead node, since the reader needs a record for every slot.
    tail.real(1024.0f).real(12.5f).word(static_cast<uint32_t>(-2048)).word(4);
    // A live node is its ID, time, word and variant. A dead one is the single word 0xFFFFFFFF, so
    // node 1 takes 4 bytes and the record of node 2 follows at once.
    tail.word(0).real(0.0f).text("!NULL").word(0).word(0xFFFFFFFFu);
    tail.word(2).real(0.25f).text("chungjeon").word(2).word(3).real(0.5f).text("!NULL").word(0);
    // Three arc slots: dead arc 0 is again one word, and a live arc is its start node, end node,
    // acoustic score and LM score. Negative scores are stored as their two's complement bits.
    tail.word(3)
        .word(0xFFFFFFFFu)
        .word(0)
        .word(2)
        .word(static_cast<uint32_t>(-3000))
        .word(static_cast<uint32_t>(-7));
    tail.word(2).word(3).word(0).word(0);
    const std::string tailBytes = Text(tail.bytes());
    // Guards the unsigned subtraction below, which would wrap if the string were shorter than the
    // expected tail.
    ASSERT_GT(bytes.length(), tailBytes.size());
    // Compared from the end, because the header entries before it stand in table order, which
    // depends on the hash.
    EXPECT_EQ(Text(bytes).substr(bytes.length() - tailBytes.size()), tailBytes);
    // The two words after the magic are the bucket count, 37, and the number of entries, 2.
    EXPECT_EQ(Text(bytes).substr(4, 8), Text(CBytes().word(37).word(2).bytes()));
}

// Covers the order inside a bucket, which a lattice with a few keys in many buckets would hardly
// exercise.
TEST(LatticeString, HeaderEntriesKeepTheirBucketsAndChainOrder) {
    // More keys than buckets: chains of several entries, which must not turn round on reading.
    NHTKNetwork lattice;
    lattice.setScale(1024.0f);
    // 30 keys in 7 buckets put at least five into one chain, whatever the hash does.
    lattice.header().resize(7, true);
    for (int i = 0; i < 30; ++i)
        lattice.header()[NString(("key" + std::to_string(i)).c_str())] =
            NString(std::to_string(i * i).c_str());
    const NString bytes = LatticeToString(lattice);
    NHTKNetwork back = ReadBack(bytes);
    // The description lists keys in table order, so a chain read back in reverse would differ here
    // and in the bytes below.
    EXPECT_EQ(Describe(back), Describe(lattice));
    EXPECT_EQ(Text(LatticeToString(back)), Text(bytes));
    // A key stored twice keeps its later value, as a header read from a file does.
    CBytes twice;
    // The string announces 3 buckets and 2 entries. Both entries count as read although they end
    // up as one key.
    twice.word(kLatticeStringMagic).word(3).word(2).text("k").text("first").text("k").text("second");
    twice.real(100.0f).real(1.0f).word(0).word(0).word(0);
    NHTKNetwork doubled = ReadBack(twice.bytes());
    EXPECT_EQ(Describe(doubled), "scale=100 lm=1 pen=0 buckets=3 k=second");
}

// The messages are compared word for word, so changing a text in the reader means changing it
// here.
TEST(LatticeString, RefusesStringsAndLatticesWithTheirMessages) {
    NHTKNetwork holed;
    MakeHoled(holed);
    // The valid string from which the first two cases are made, by adding a byte and by changing
    // one.
    const std::string good = Text(LatticeToString(holed));
    // Several cases probe 32-bit overflow. A key length of 0xFFFFFFF8 read at offset 16 gives an
    // end of 8. 0x80000001 buckets doubled give 2. 0x40000001 arcs of 4 bytes give 4, just what
    // remains, so only wider arithmetic finds the true 4294967300. Counts are checked at 4 bytes a
    // slot, the size of a dead one: 3 nodes need 12 bytes where 8 remain. The upper bound in the
    // nodeCheck messages is the node count, so "0 - 2" stands for nodes 0 and 1.
    const struct {
        char const* what;
        NString bytes;
        std::string message;
    } cases[] = {
        {"a byte added", NString((good + "x").data(), static_cast<unsigned int>(good.size() + 1)),
         "NHTKNetwork::fromString() - unidentified data at end of string"},
        {"first byte changed",
         NString(("\x52" + good.substr(1)).data(), static_cast<unsigned int>(good.size())),
         "NHTKNetwork::fromString() - string does not contain encoded lattice"},
        {"three bytes", NString("\x51\xAA\x73", 3),
         "NHTKNetwork::fromString() - string does not contain encoded lattice"},
        {"nothing", NString(), "NHTKNetwork::fromString() - string does not contain encoded lattice"},
        {"too many buckets", CBytes().word(kLatticeStringMagic).word(100).word(0).bytes(),
         "NHTKNetwork::fromString() - invalid header hash size in string"},
        {"buckets that wrap 32 bits when doubled",
         CBytes()
             .word(kLatticeStringMagic)
             .word(0x80000001u)
             .word(0)
             .real(1)
             .real(1)
             .word(0)
             .word(0)
             .word(0)
             .bytes(),
         "NHTKNetwork::fromString() - invalid header hash size in string"},
        {"too many entries", CBytes().word(kLatticeStringMagic).word(1).word(4).text("a").text("b").bytes(),
         "NHTKNetwork::fromString() - invalid header hash size in string"},
        {"key past the end", CBytes().word(kLatticeStringMagic).word(1).word(1).word(50).bytes(),
         "Index 66 outside of range [0,16]"},
        {"key length that wraps",
         CBytes().word(kLatticeStringMagic).word(1).word(1).word(0xFFFFFFF8u).bytes(),
         "Start and end indices conflict, start [16], end [8]"},
        {"too many nodes", CBytes().start().word(3).word(0xFFFFFFFFu).word(0xFFFFFFFFu).bytes(),
         "NHTKNetwork::fromString() - invalid number of nodes in string"},
        {"node in another slot", CBytes().start().word(1).word(5).real(0).text("w").word(0).word(0).bytes(),
         "NHTKNetwork::fromString() - node numbering problem with node ID=5 (0)"},
        {"too many arcs", CBytes().start().word(0).word(2).word(0xFFFFFFFFu).bytes(),
         "NHTKNetwork::fromString() - invalid number of arcs in string (2 arcs need at least 8 bytes, 4 "
         "remain)"},
        {"arcs whose bytes wrap 32 bits",
         CBytes().start().word(0).word(0x40000001u).word(0xFFFFFFFFu).bytes(),
         "NHTKNetwork::fromString() - invalid number of arcs in string (1073741825 arcs need at least "
         "4294967300 bytes, 4 remain)"},
        {"arc to a dead node",
         CBytes()
             .start()
             .word(2)
             .word(0)
             .real(0)
             .text("a")
             .word(0)
             .word(0xFFFFFFFFu)
             .word(1)
             .word(0)
             .word(1)
             .word(0)
             .word(0)
             .bytes(),
         "NNetwork::nodeCheck: node 1 invalid (must be 0 - 2 and ok)"},
        {"arc to a missing node",
         CBytes()
             .start()
             .word(1)
             .word(0)
             .real(0)
             .text("a")
             .word(0)
             .word(1)
             .word(0)
             .word(9)
             .word(0)
             .word(0)
             .bytes(),
         "NNetwork::nodeCheck: node 9 invalid (must be 0 - 1 and ok)"},
    };
    // ReadBack makes a new lattice for each case, so what one refusal leaves half read cannot
    // reach the next.
    for (auto const& c : cases)
        EXPECT_EQ(ThrownText([&] { ReadBack(c.bytes); }), c.message) << c.what;

    // Without a conversion neither way works, though the string carries one.
    NHTKNetwork bare;
    EXPECT_EQ(ThrownText([&] { LatticeToString(bare); }), "NHTKNetwork::checkScale() - scale not set");
    EXPECT_EQ(ThrownText([&] {
                  LatticeFromString(bare, NString(good.data(), static_cast<unsigned int>(good.size())));
              }),
              "NHTKNetwork::fromString() - no fixed-point conversion set");
    // The refused read has not taken over the scale held in the string: the conversion is asked
    // for before any of the content is stored.
    EXPECT_FALSE(bare.scaleSet());
}

// Tries every proper prefix of a valid string, so that no item can be read past the end unnoticed.
TEST(LatticeString, AStringCutShortAtAnyByteIsRefusedWithTheItemItStopsIn) {
    NHTKNetwork holed;
    MakeHoled(holed);
    // Few buckets, so that the header counts let cuts reach into the entries.
    holed.header().resize(3, true);
    const std::string good = Text(LatticeToString(holed));
    const std::string prefix = "NHTKNetwork::fromString() - ";
    std::vector<std::string> seen;
    // Stops short of good.size(), since the uncut string is valid and would not be refused.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::string message =
            ThrownText([&] { ReadBack(NString(good.data(), static_cast<unsigned int>(cut))); });
        // Two kinds of message are accepted: the reader's own, and the range error "Index ..."
        // that comes when a text's length points past the cut, as in the case of the key past the
        // end above.
        const bool known = message.rfind(prefix, 0) == 0 || message.rfind("Index ", 0) == 0;
        EXPECT_TRUE(known) << cut << ": " << message;
        // Neighbouring cuts inside one item give the same message, so only changes are kept. A
        // message may still appear again later, for instance at the next header entry; the search
        // below does not mind.
        if (seen.empty() || seen.back() != message)
            seen.push_back(message);
    }
    // Every item of the layout is named once the string stops inside it.
    for (char const* item :
         {"size of header hash", "num entries of header hash", "key length", "value length",
          "fixed-point scale", "lmscale", "wdpenalty", "number of nodes", "node ID", "time", "label length",
          "pron version", "number of arcs", "start node", "end node", "acousticScore", "lmScore"}) {
        const std::string message = prefix + "failed to unpack " + item + " from string";
        bool found = false;
        for (std::string const& s : seen)
            found = found || s == message;
        EXPECT_TRUE(found) << item;
    }
    // Cut inside the node records: the count of four nodes needs 16 bytes.
    bool nodesCounted = false;
    // This message comes from cuts that leave 0 to 15 bytes after the count. The node items in the
    // list above are reached only by cuts further on.
    for (std::string const& s : seen)
        nodesCounted = nodesCounted || s == prefix + "invalid number of nodes in string";
    EXPECT_TRUE(nodesCounted);
}

}  // namespace
