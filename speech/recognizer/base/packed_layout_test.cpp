// The packed string block and the packed token map, written by the library and read back by the
// library and by an independent reader (Python's struct module) that knows only the layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile.h"
#include "base/nfile_test_util.h"
#include "base/nstrblk.h"
#include "base/ntokenmap.h"

namespace {

// Prints each string of a record in hex, one per line, after checking every rule of its layout.
const char* const kLayoutReader = R"PY(
import struct, sys
kind, path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
out = []
if kind == 'block':
    size, encoding, n = struct.unpack_from('<III', data, 0)
    assert encoding == 4, encoding
    area = data[12:]
    assert len(area) == size - 8, (len(area), size)
    strings_at, expected_start = 8 * n, 0
    for i in range(n):
        start, length = struct.unpack_from('<II', area, 8 * i)
        assert start == expected_start, (i, start, expected_start)
        first = strings_at + start
        assert area[first + length] == 0
        out.append(area[first:first + length])
        expected_start = start + length + 1
    assert len(area) == 9 * n + sum(len(s) for s in out)
else:
    alignment = int(sys.argv[3])
    (n,) = struct.unpack_from('<I', data, 0)
    assert len(data) % alignment == 0
    rest = data[4:]
    for i in range(n):
        end = rest.index(b'\0')
        out.append(rest[:end])
        rest = rest[end + 1:]
    assert rest == b'\0' * len(rest) and len(rest) < alignment, rest
for s in out:
    print(s.hex())
)PY";

// Writes two lowercase digits per byte, high half first, as Python's hex() does. The unsigned loop
// variable matters: with a signed char, byte 0xff would give a negative index.
std::string Hex(std::string const& s) {
    static const char* const kDigits = "0123456789abcdef";
    std::string sHex;
    for (unsigned char b : s) {
        sHex += kDigits[b >> 4];
        sHex += kDigits[b & 15];
    }
    return sHex;
}

// Builds the text the reader prints, one line per string. An empty string still gives a blank
// line, so the number of strings is compared as well as their bytes.
std::string HexLines(std::vector<std::string> const& strings) {
    std::string sLines;
    for (std::string const& s : strings)
        sLines += Hex(s) + "\n";
    return sLines;
}

NArray<NString> Strings(std::vector<std::string> const& strings) {
    NArray<NString> array(static_cast<unsigned int>(strings.size()));
    for (unsigned int i = 0; i < array.size(); ++i)
        array[i] = N(strings[i]);
    return array;
}

// Runs the Python reader on a file. The arguments become sys.argv[1] onwards: the kind, the path
// and, for token maps, the alignment.
std::string ReadOutside(std::vector<std::string> const& arguments) {
    std::vector<std::string> call = {"/usr/bin/python3", "-c", kLayoutReader};
    call.insert(call.end(), arguments.begin(), arguments.end());
    // Starts as a failure value, so a call that leaves it unset does not pass.
    int nStatus = -1;
    const std::string sOutput = ProgramOutput(call, nStatus);
    // A failed assert in the script ends it with a non-zero status, so a broken layout rule is
    // reported here with the file's path.
    EXPECT_EQ(nStatus, 0) << arguments[1];
    return sOutput;
}

}  // namespace

TEST(PackedLayoutTest, StringBlocksReadBackEqualAndMatchTheLayout) {
    // Covers no strings, ordinary ones, empty ones at both ends, and a record with an embedded
    // NUL, non-ASCII bytes and a long string. The NUL case works because lengths are stored, not
    // found by searching for a terminator.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a", "bc"},
        {"", "x", ""},
        {std::string("zero\0byte", 9), "\xff\x80", std::string(5000, 'w')},
    };
    int nCase = 0;
    for (auto const& strings : cases) {
        const std::string sPath = ScratchPath("block_" + std::to_string(nCase++));
        NStringBlock block;
        block.build(Strings(strings));
        {
            // The braces destroy the writer before either reader opens the file.
            NFile out(N(sPath), "w");
            block.write(out);
        }
        EXPECT_EQ(ReadOutside({"block", sPath}), HexLines(strings));
        NStringBlock back;
        NFile in(N(sPath), "r");
        back.read(in);
        ASSERT_EQ(back.size(), strings.size());
        for (unsigned int i = 0; i < back.size(); ++i)
            EXPECT_EQ(Text(back[i]), strings[i]);
        // Beyond equal strings, the table and string area must match byte for byte.
        EXPECT_TRUE(back.data() == block.data());
    }

    NStringBlock ab;
    ab.build(Strings({"a", "bc"}));
    // data() leaves out the 12-byte header. Two entries of 8 bytes give the start and length of
    // each string, (0, 1) and (2, 2), then "a" and "bc" follow with their NULs: 16 + 5 = 21 bytes.
    // Starts count from the end of the table.
    EXPECT_EQ(Text(ab.data()), std::string("\0\0\0\0\1\0\0\0\2\0\0\0\2\0\0\0a\0bc\0", 21));
    NString text("<");
    text << ab;
    EXPECT_EQ(Text(text), "<[ a, bc ]");
    // With two strings the last valid index is 1.
    EXPECT_EQ(ThrownText([&] { ab[2]; }), "NStringBlock::operator[] out-of-bounds (size = 2, [] = 2)");
    NStringBlock empty;
    NString emptyText;
    emptyText << empty;
    EXPECT_EQ(Text(emptyText), "[ ]");
}

TEST(PackedLayoutTest, DamagedStringBlockRecordsAreRefused) {
    const std::string sPath = ScratchPath("damaged_block");
    struct Case {
        std::string sRecord;
        std::string sError;
    };
    // The size field counts the encoding and count words as well as the data, so 0x0c means 8 + 4
    // bytes. The third record's size of 7 cannot even cover those two words. In the fourth,
    // 0x10000000 entries would need a table of 2 GiB while only 4 bytes of data follow.
    const Case cases[] = {
        {std::string("\x0c\0\0\0\2\0\0\0\0\0\0\0\0\0\0\0", 16),
         "NStringBlock::read() - encoding 2 not supported in "},
        {std::string("\x0c\0\0\0\4\0\0\0\0\0", 10), "NStringBlock::read() - cannot read block header from "},
        {std::string("\x07\0\0\0\4\0\0\0\0\0\0\0", 12), "NStringBlock::read() - cannot read block from "},
        // A count whose table alone is larger than the data.
        {std::string("\x0c\0\0\0\4\0\0\0\x00\x00\x00\x10xxxx", 16),
         "NStringBlock::read() - cannot read block from "},
        // A size far beyond the file: nothing is made for it.
        {std::string("\xff\xff\xff\xff\4\0\0\0\1\0\0\0", 12) + std::string(100000, 'x'),
         "NStringBlock::read() - cannot read block from "},
    };
    for (Case const& c : cases) {
        WriteBytes(sPath, c.sRecord);
        NFile in(N(sPath), "r");
        NStringBlock block;
        EXPECT_EQ(ThrownText([&] { block.read(in); }), c.sError + sPath);
        // A refused record must leave the block empty, not half filled.
        EXPECT_EQ(block.size(), 0u);
    }
    // A table that points past the data is refused on access, never read past.
    WriteBytes(sPath, std::string("\x14\0\0\0\4\0\0\0\1\0\0\0\0\0\0\0\x09\0\0\0abcd", 24));
    // Size 0x14 leaves 20 - 8 = 12 bytes of data: one table entry and "abcd". The entry claims 9
    // bytes from start 0, though only 4 exist. read accepts this, and the check falls to
    // operator[].
    NFile in(N(sPath), "r");
    NStringBlock block;
    block.read(in);
    EXPECT_EQ(ThrownText([&] { block[0]; }), "NStringBlock::operator[] - invalid indexing");
}

TEST(PackedLayoutTest, PackedTokenMapsReadBackEqualAndMatchTheLayout) {
    struct Case {
        std::vector<std::string> names;
        unsigned int nAlignment;
        std::string sPacked;  // empty: not checked byte for byte
    };
    // "a" and "b" fill 4 + 4 = 8 bytes and need no padding at either alignment. "ab" grows from 7
    // to 8, and an empty map from its 4 count bytes to 8. The last case takes 4 + 13 = 17 bytes
    // and is padded to 32, and its third name is a multi-byte UTF-8 character.
    const Case cases[] = {
        {{"a", "b"}, 1, std::string("\2\0\0\0a\0b\0", 8)}, {{"a", "b"}, 4, std::string("\2\0\0\0a\0b\0", 8)},
        {{"abc"}, 4, std::string("\1\0\0\0abc\0", 8)},     {{"ab"}, 4, std::string("\1\0\0\0ab\0\0", 8)},
        {{}, 8, std::string("\0\0\0\0\0\0\0\0", 8)},       {{"sil", "a", "\xea\xb0\x80", "zz"}, 16, ""},
    };
    int nCase = 0;
    for (Case const& c : cases) {
        NTokenMap map(Strings(c.names));
        const NString packed = map.asString(c.nAlignment);
        if (!c.sPacked.empty()) {
            EXPECT_EQ(Text(packed), c.sPacked);
        }
        const std::string sPath = ScratchPath("tokens_" + std::to_string(nCase++));
        WriteBytes(sPath, Text(packed));
        // The reader also checks that what follows the last name is NUL bytes, fewer than the
        // alignment.
        EXPECT_EQ(ReadOutside({"tokens", sPath, std::to_string(c.nAlignment)}), HexLines(c.names));
        NTokenMap back;
        // The padded string is passed as it is, so this shows that padding is not taken for extra
        // names.
        back.setFromString(packed);
        EXPECT_TRUE(back == map);
        // Numbers must follow the original order after the round trip.
        for (unsigned int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(back[N(c.names[i])], i);
    }
}
