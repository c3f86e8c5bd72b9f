/*
 * Checks the network text format in both directions: the exact bytes that write makes, and what
 * read takes, refuses or replaces. A small labelled network with its own converters is built,
 * written to a scratch file and read into a second one, and the two are compared through their
 * text descriptions. Other cases start from hand-made bytes, so that the reader also meets forms
 * that write does not produce. Refusals are compared as whole messages, because the place they
 * name is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nnetwork.h"
#include "networks/nnetwork_test_util.h"

namespace {

// Node contents as "W=" fields and arc contents as "x=" fields, so that a round trip shows
// that the converters see the whole line.
class CLabelNetwork : public NNetwork<NString, int> {
public:
    NString nodeToLine(NString const& content) const override { return NString("W=") + content; }
    NString arcToLine(int const& content) const override { return NString("x=") + NString(content); }
    NString parseLineForNode(NString const& line) const override { return Field(line, "W="); }
    int parseLineForArc(NString const& line) const override { return Field(line, "x=").toint(10); }

private:
    // Both keys are two characters long, which is why tail(2) leaves the value: "W=go" gives "go".
    // A longer key would need another cut.
    static NString Field(NString const& line, char const* key) {
        NLinkedList<NString> fields = NetworkLineFields(line);
        for (auto* p = fields.firstElement(); p != nullptr; p = p->m_pNext)
            if (p->m_tValue.startswith(NString(key)))
                return p->m_tValue.tail(2);
        // A line without the key gives an empty text and no error, so the refusal cases below can
        // use bare lines such as "I=0" and "J=0 S=0 E=1" and still reach the check they are about.
        return NString();
    }
};

// The empty label and the negative and zero arc contents are the values a round trip could easily
// lose. Arcs 0 and 2 both leave node 0, with arc 1 between them in the store.
void BuildLabels(CLabelNetwork& network) {
    network.addNode(NString("start"));
    network.addNode(NString("go"));
    network.addNode(NString(""));
    network.addArc(0, 1, -15);
    network.addArc(1, 2, 7);
    network.addArc(0, 2, 0);
}

void BuildLabelsWithHeader(CLabelNetwork& network) {
    BuildLabels(network);
    network.header()[NString("UTTERANCE")] = NString("u7");
    network.header()[NString("lang")] = NString("en");
}

std::string Keys(NNetwork<NString, int>& network) {
    std::string text;
    NLinkedList<NString> keys = network.header().keys();
    for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext)
        text += Text(p->m_tValue) + "=" + Text(network.header()[p->m_tValue]) + ";";
    return text;
}

TEST(NetworkTextWrite, LayoutOfHeaderNodesAndArcs) {
    CLabelNetwork network;
    BuildLabelsWithHeader(network);
    const std::string path = ScratchPath("layout.net");
    network.write(N(path));
    // UTTERANCE comes straight after VERSION and the N and L line closes the header, though the
    // test sets neither count. Numbers are padded to a fixed width and followed by two blanks:
    // node 0 under "%-3d" gives "I=0" and four blanks, arc 0 under "%-4d" gives "J=0" and five.
    EXPECT_EQ(ReadBytes(path),
              "#\n# Header\n#\nVERSION=1.0\nUTTERANCE=u7\nlang=en\nN=3 L=3\n#\n# Nodes\n#\n"
              "I=0    W=start\nI=1    W=go\nI=2    W=\n#\n# Arcs\n#\n"
              "J=0     S=0    E=1    x=-15\nJ=1     S=1    E=2    x=7\nJ=2     S=0    E=2    x=0\n");
}

TEST(NetworkTextWrite, WhatIsWrittenReadsBack) {
    CLabelNetwork network;
    BuildLabelsWithHeader(network);
    const std::string path = ScratchPath("roundtrip.net");
    network.write(N(path));
    CLabelNetwork back;
    back.read(N(path));
    EXPECT_EQ(Describe(back), Describe(network));
    // Compared after write, which runs normaliseHeader on the network itself, so both headers are
    // in the form that went into the file.
    EXPECT_EQ(Keys(back), Keys(network));
    EXPECT_EQ(List(back.outArcs(0)), "0 2");
}

// The reader cuts a header line at blanks and each field at an equals sign. The value "two words"
// would come back as two fields, and the key "a=b" with value "1" would stand as a=b=1, where key
// and value can't be told apart.
TEST(NetworkTextWrite, HeaderEntryThatCannotBeReadBackIsRefusedBeforeWriting) {
    const std::pair<const char*, const char*> cases[] = {
        {"NOTE", "two words"}, {"NOTE", "tab\there"}, {"two keys", "1"}, {"a=b", "1"}};
    for (auto const& [key, value] : cases) {
        CLabelNetwork network;
        BuildLabels(network);
        network.header()[NString(key)] = NString(value);
        const std::string path = ScratchPath("refused.net");
        // A file left by an earlier case or run would make the "<missing>" check below fail.
        std::remove(path.c_str());
        EXPECT_EQ(ThrownText([&] { network.write(N(path)); }),
                  std::string("NNetwork::write - header entry ") + key + "=" + value +
                      " holds a blank, tab or line end and could not be read back")
            << key;
        EXPECT_EQ(ReadBytes(path), "<missing>") << key;
    }
}

TEST(NetworkTextRead, LooseFormsAreRead) {
    const std::string path = ScratchPath("loose.net");
    WriteBytes(path,
               "# a comment first\r\n"
               "VERSION=1.0 N=9 L=9   lang=en\r\n"
               "\n"
               "I=0 W=a\n"
               "   # an indented comment between nodes\n"
               "\tI=1\tW=b\n"
               "J=7 S=0 E=1 x=3\n"
               "I=2 W=c   # trailing words are the converter's\n"
               "UTTERANCE=late\n"
               "J=3 S=1 E=2 x=-4");
    CLabelNetwork network;
    network.read(N(path));
    // Node numbers must match the order of the lines, but arc numbers are not looked at: J=7 and
    // J=3 become arcs 0 and 1. N=9 is likewise just stored, although three nodes follow.
    EXPECT_EQ(Describe(network), "nodes 0:a 1:b 2:c arcs 0:0>1=3 1:1>2=-4");
    EXPECT_EQ(Text(network.header()[NString("N")]), "9");
    EXPECT_EQ(Text(network.header()[NString("lang")]), "en");
    EXPECT_EQ(Text(network.header()[NString("UTTERANCE")]), "late");
}

TEST(NetworkTextRead, ALineEndsAtANulByteAndLosesItsCarriageReturn) {
    const std::string path = ScratchPath("nul.net");
    // The length is given because the text holds NUL bytes, at which a plain C string would end;
    // it must be counted again when the literal changes. The reader strips one of the two CRs
    // after "W=b", and the other does not reach the content either.
    WriteBytes(path, std::string("I=0 W=a\0 W=hidden\r\nI=1 W=b\r\r\nJ=0 S=0 E=1 x=2\0x=9", 48));
    CLabelNetwork network;
    network.read(N(path));
    EXPECT_EQ(Describe(network), "nodes 0:a 1:b arcs 0:0>1=2");
}

TEST(NetworkTextRead, EveryRefusalNamesItsLine) {
    const std::string path = ScratchPath("bad.net");
    const std::pair<const char*, std::string> cases[] = {
        {"I=1\n", "NNetwork::read - node numbering problem in " + path + ", line 1"},
        {"\n  \n\t\nI=0\nI=2\n", "NNetwork::read - node numbering problem in " + path + ", line 5"},
        {"I=0\nJ=0 X=0 E=0\n",
         "NNetwork::read - problem in " + path + ", line 2 - start node must be second field"},
        {"I=0\nJ=0 S=0 F=0\n",
         "NNetwork::read - problem in " + path + ", line 2 - end node must be third field"},
        {"N=2 L=1 FOO\n", "NNetwork::read: problem reading line 1"},
        {"J=0 S=0 E=1\nI=0\n",
         "NNetwork::nodeCheck: node 0 invalid (must be 0 - 0 and ok) (in " + path + ", line 1)"},
        {"I=0\nI=1\nJ=0 S=0 E=4\n",
         "NNetwork::nodeCheck: node 4 invalid (must be 0 - 2 and ok) (in " + path + ", line 3)"},
        {"I=0\nJ=0 S=0\n",
         "NLinkedList::operator[] List index out of bounds (size = 2, [] = 2) (in " + path + ", line 2)"},
        {"x\n", "Index 2 outside of range [0,1] (in " + path + ", line 1)"},
    };
    // Messages that begin with "NNetwork::read" pass through unchanged; those from the node check,
    // the field list or the field access get file and line appended. "J=0 S=0" has two fields, so
    // asking for index 2 raises the list's own error, and the single character "x" fails before it
    // is searched for an equals sign.
    for (auto const& [text, error] : cases) {
        WriteBytes(path, text);
        CLabelNetwork network;
        EXPECT_EQ(ThrownText([&] { network.read(N(path)); }), error) << text;
    }
    CLabelNetwork network;
    const std::string missing = ScratchPath("missing.net");
    // The file fails to open before a line is read, so no line number is added.
    EXPECT_EQ(ThrownText([&] { network.read(N(missing)); }),
              "NFile::open() - file " + missing + " failed to open (mode r)");
}

TEST(NetworkTextRead, ReadingReplacesTheNetworkAndItsHeader) {
    const std::string path = ScratchPath("replace.net");
    WriteBytes(path, "I=0 W=only\n");
    CLabelNetwork network;
    BuildLabels(network);
    network.header()[NString("OLD")] = NString("1");
    network.read(N(path));
    EXPECT_EQ(Describe(network), "nodes 0:only arcs");
    EXPECT_FALSE(network.header().contains(NString("OLD")));
}

TEST(NetworkTextRead, DeadSlotsLeaveGapsThatDoNotReadBack) {
    CLabelNetwork network;
    BuildLabels(network);
    network.deleteNode(1);
    const std::string path = ScratchPath("gaps.net");
    network.write(N(path));
    CLabelNetwork back;
    EXPECT_EQ(ThrownText([&] { back.read(N(path)); }),
              "NNetwork::read - node numbering problem in " + path + ", line 10");
}

}  // namespace
