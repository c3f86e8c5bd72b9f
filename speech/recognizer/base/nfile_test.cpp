/*
 * Exercises NFile on real scratch files and compares exact bytes and exact error texts. Expected
 * contents are read back or compared by helpers outside NFile, so a reading mistake cannot hide a
 * matching writing mistake. Several tests reuse one path from step to step, which makes the order
 * of their cases part of the expectation. Sizes and line lengths are chosen around the read block
 * of 256 bytes and the 65536-byte limit above which reads are bounded by the rest of the file.
 */
#include "base/nfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// Copies what `read` gives to a new file through NFile and compares the two files with cmp.
template <class Read>
void ExpectCopyMatches(std::string const& sSource, std::string const& sCopy, Read read) {
    // The callback decides how the bytes travel, so whole, block and line reads share one
    // comparison.
    NFile in(N(sSource), "r");
    NFile out(N(sCopy), "w");
    read(in, out);
    // Buffered output must reach the file before cmp, a separate program, reads it.
    out.close();
    EXPECT_EQ(RunProgram({"cmp", "-s", sSource, sCopy}), 0) << sSource << " against " << sCopy;
}

}  // namespace

TEST(NFileTest, OnlyTheThreeModesOpen) {
    const std::string sMissing = ScratchPath("missing.bin");
    // Modes are matched as whole strings, so spellings that fopen would accept, such as "rb" and
    // "w+", are refused as well.
    for (char const* pcMode : {"R", "rb", "rw", "", "w+"}) {
        NFile file;
        EXPECT_EQ(ThrownText([&] { file.open(N(sMissing), pcMode); }),
                  std::string("NFile::open() - invalid mode ") + pcMode);
        EXPECT_FALSE(file.isOpen());
    }
    // The mode is rejected before the stream is touched, so "w+" has not created the file.
    EXPECT_EQ(ReadBytes(sMissing), "<missing>");
    EXPECT_EQ(ThrownText([&] { NFile file(N(sMissing), "r"); }),
              "NFile::open() - file " + sMissing + " failed to open (mode r)");

    WriteBytes(ScratchPath("old.txt"), "old");
    struct Case {
        char const* pcMode;
        char const* pcFile;
        std::string sAfter;
    };
    // The order matters: "w" cuts "old" away and leaves one line, "a" adds a second to the same
    // file, and the last case shows that "a" creates a file that does not exist.
    const Case cases[] = {{"w", "old.txt", "x\n"}, {"a", "old.txt", "x\nx\n"}, {"a", "new.txt", "x\n"}};
    for (Case const& c : cases) {
        NFile file(N(ScratchPath(c.pcFile)), c.pcMode);
        EXPECT_EQ(Text(file.fileName()), ScratchPath(c.pcFile));
        file.writeLine("x");
        file.close();
        EXPECT_EQ(ReadBytes(ScratchPath(c.pcFile)), c.sAfter) << c.pcMode << " " << c.pcFile;
    }

    NFile file(N(ScratchPath("old.txt")), "r");
    // The object already holds old.txt, so this open is refused although new.txt could be opened.
    // The name of the earlier file must survive.
    EXPECT_EQ(ThrownText([&] { file.open(N(ScratchPath("new.txt")), "w"); }),
              "NFile::open() - file " + ScratchPath("new.txt") + " opens with error (mode w)");
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(Text(file.fileName()), ScratchPath("old.txt"));
    // ... and so does its mode: it is still a file for reading.
    EXPECT_EQ(ThrownText([&] { file.write("y"); }),
              "NFile::write() cannot write, file " + ScratchPath("old.txt") + " opened in read mode");
    // The refused "w" open must not have emptied new.txt.
    EXPECT_EQ(ReadBytes(ScratchPath("new.txt")), "x\n");
}

TEST(NFileTest, EveryMisuseGivesItsText) {
    const std::string sPath = ScratchPath("misuse.txt");
    WriteBytes(sPath, "abc\n");
    struct Case {
        char const* pcMode;  // nullptr: never opened
        std::function<void(NFile&)> call;
        std::string sText;
    };
    // The padded path fits between the fixed parts of a message. The cases that were never opened
    // spell out two spaces instead, because the name is empty.
    const std::string sIn = " " + sPath + " ";
    // The write-side calls share one text since they all end in NFile::write. The texts for read
    // and readLine carry a dash and the one for readString does not, because the caller supplies
    // the start of the message.
    const Case cases[] = {
        {"r", [](NFile& f) { f.write("x"); },
         "NFile::write() cannot write, file" + sIn + "opened in read mode"},
        {"r", [](NFile& f) { f.writeLine("x"); },
         "NFile::write() cannot write, file" + sIn + "opened in read mode"},
        {"r", [](NFile& f) { f.printf("%d", 1); },
         "NFile::write() cannot write, file" + sIn + "opened in read mode"},
        {"r", [](NFile& f) { f.writeString("x"); },
         "NFile::write() cannot write, file" + sIn + "opened in read mode"},
        {"w", [](NFile& f) { f.read(); },
         "NFile::read() - cannot read, file" + sIn + "not opened in read mode"},
        {"a", [](NFile& f) { f.read(3); },
         "NFile::read() - cannot read, file" + sIn + "not opened in read mode"},
        {"a", [](NFile& f) { f.readLine('#'); },
         "NFile::readLine() - cannot read, file" + sIn + "not opened in read mode"},
        {"w", [](NFile& f) { f.readString(); },
         "NFile::readString() cannot read, file" + sIn + "not opened in read mode"},
        {nullptr, [](NFile& f) { f.read(); }, "NFile::read() - cannot read, file  is not open"},
        {nullptr,
         [](NFile& f) {
             NString s;
             f.read(2, s);
         },
         "NFile::read() - cannot read, file  is not open"},
        {nullptr, [](NFile& f) { f.readLine(0); }, "NFile::readLine() - cannot read, file  is not open"},
        {nullptr, [](NFile& f) { f.readString(); }, "NFile::readString() cannot read, file  is not open"},
        {nullptr, [](NFile& f) { f.write("x"); }, "NFile::write() cannot write, file  is not open"},
        {nullptr, [](NFile& f) { f.getPosition(); },
         "NFile::getPosition() - cannot get position, file  is not open"},
        {nullptr, [](NFile& f) { f.setPosition(0); },
         "NFile::setPosition() - cannot set position, file  is not open"},
    };
    for (Case const& c : cases) {
        NFile file;
        // A null mode leaves the object as constructed, to reach the "is not open" checks.
        if (c.pcMode != nullptr)
            file.open(N(sPath), c.pcMode);
        EXPECT_EQ(ThrownText([&] { c.call(file); }), c.sText);
        file.close();
        // Opening with "w" has emptied the file, so its content is restored for the next case.
        WriteBytes(sPath, "abc\n");
    }
    // A closed file closes again without complaint; an open one is closed by its destructor.
    NFile closed;
    closed.close();
    {
        NFile open(N(sPath), "w");
        open.write("kept");
    }
    // The bytes were still owed to the file when the block ended; finding them here shows that the
    // destructor closes it.
    EXPECT_EQ(ReadBytes(sPath), "kept");
}

TEST(NFileTest, WholeAndBlockReadsGiveExactlyTheFileBytes) {
    // 0 has no bytes to measure, 255 to 257 surround the first chunk size, and the large sizes
    // make the block reads below pass the limit for unchecked reads.
    const size_t anSizes[] = {0, 1, 255, 256, 257, 524288 * 2, 3 * 1024 * 1024 + 17, 10 * 1024 * 1024};
    for (size_t nSize : anSizes) {
        const std::string sSource = ScratchPath("source_" + std::to_string(nSize));
        WriteBytes(sSource, AllByteValues(nSize));
        ExpectCopyMatches(sSource, sSource + ".whole", [&](NFile& in, NFile& out) {
            const NString all = in.read();
            EXPECT_EQ(all.length(), nSize);
            // read goes on until a request comes back short, which sets both the end and the fail
            // flag; hence good() is false after a successful whole read.
            EXPECT_TRUE(in.eof());
            EXPECT_FALSE(in.good());
            out.write(all);
        });
        ExpectCopyMatches(sSource, sSource + ".blocks", [&](NFile& in, NFile& out) {
            for (;;) {
                // For 1048576 bytes this gives ten full blocks and one of 48576. That last read is
                // bounded to what is left, so the eof() check below depends on the extra one-byte
                // read in NFile::read.
                const NString block = in.read(100000);
                out.write(block);
                if (block.length() < 100000)
                    break;
            }
            EXPECT_TRUE(in.eof());
        });
        ExpectCopyMatches(sSource, sSource + ".into", [&](NFile& in, NFile& out) {
            // The starting content must be replaced and not extended, or the copy would differ
            // from its source.
            NString block("previous content");
            // The loop ends on a count of 0, so it also covers a read made when the file is
            // already used up.
            while (in.read(70001, block) != 0)
                out.write(block);
        });
        // The largest size leaves four files of 10 MiB, so they are removed before the next one.
        std::remove(sSource.c_str());
        for (char const* pcCopy : {".whole", ".blocks", ".into"})
            std::remove((sSource + pcCopy).c_str());
    }
}

TEST(NFileTest, LinesComeBackWholeAndTheirEndsAreTrimmed) {
    struct Case {
        std::string sFile;
        char cComment;
        std::vector<std::string> lines;  // then eof() is true
    };
    const std::string s1000(1000, 'k');
    const std::string s255(255, 'm');
    const std::string s510(510, 'n');
    // A final newline is followed by one more, empty line, because the end is noticed by the read
    // after it. In the '#' case, "a#b" stays whole while a '#' at the start or after a space
    // begins a comment. The lengths 255 and 510 fill one and two buffers of 255 characters
    // exactly, and the carriage return after the 510 arrives in a third piece.
    const Case cases[] = {
        {"abc", 0, {"abc"}},
        {"abc\n", 0, {"abc", ""}},
        {"abc\r\n", 0, {"abc", ""}},
        {"abc\r\r\n", 0, {"abc\r", ""}},
        {"x = 1 # note\na#b\n#all", '#', {"x = 1 ", "a#b", ""}},
        {"x = 1 # note", 0, {"x = 1 # note"}},
        {std::string("ab\0cd\nef", 8), 0, {"ab", "ef"}},
        {s1000 + "\n" + s255 + "\n" + s510 + "\r\n", 0, {s1000, s255, s510, ""}},
        {"", 0, {""}},
    };
    int nCase = 0;
    for (Case const& c : cases) {
        const std::string sPath = ScratchPath("lines_" + std::to_string(nCase++));
        WriteBytes(sPath, c.sFile);
        NFile file(N(sPath), "r");
        for (size_t i = 0; i < c.lines.size(); ++i) {
            // The end flag must stay clear until the last expected line has been read, so that a
            // loop on eof() loses none of them.
            EXPECT_FALSE(file.eof()) << sPath << " line " << i;
            EXPECT_EQ(Text(file.readLine(c.cComment)), c.lines[i]) << sPath << " line " << i;
        }
        EXPECT_TRUE(file.eof()) << sPath;
    }

    // A text file read line by line and written back line by line is the same file.
    std::string sText;
    // Lengths run from 0 to 699, so lines take one, two or three pieces to read.
    for (int i = 0; i < 3000; ++i)
        sText += std::string(static_cast<size_t>(i % 700), static_cast<char>('a' + i % 26)) + "\n";
    const std::string sSource = ScratchPath("text.txt");
    WriteBytes(sSource, sText);
    ExpectCopyMatches(sSource, sSource + ".lines", [](NFile& in, NFile& out) {
        // The text ends in a newline, so the read that meets the end returns the extra empty line,
        // and the loop rightly leaves it unwritten. A last line without a newline would be dropped
        // by this loop.
        for (NString line = in.readLine(0); !in.eof(); line = in.readLine(0))
            out.writeLine(line);
    });
}

TEST(NFileTest, EmbeddedStringsAreALengthThenTheBytes) {
    const std::string sPath = ScratchPath("strings.bin");
    // Covers an empty record, zero bytes inside the text, and a length above 65536 that takes the
    // bounded path.
    const std::vector<std::string> strings = {"abc", "", std::string("\0x\0", 3), AllByteValues(300000)};
    {
        NFile out(N(sPath), "w");
        for (std::string const& s : strings)
            out.writeString(N(s));
    }
    // A length of 3 is stored as 03 00 00 00, followed by the text with no terminator.
    EXPECT_EQ(ReadBytes(sPath).substr(0, 7), std::string("\x03\0\0\0abc", 7));
    NFile in(N(sPath), "r");
    for (std::string const& s : strings)
        EXPECT_EQ(Text(in.readString()), s);

    struct Case {
        std::string sFile;
        std::string sText;
    };
    // The first file ends inside the length, and the second promises 10 bytes but holds 4. The
    // third promises 4294967280 with 70000 left, so room is made for 70000 and the count falls
    // short.
    const Case cases[] = {
        {std::string("\x03\0", 2), "NFile::readString() - failed to read length for embedded binary string"},
        {std::string("\x0a\0\0\0abcd", 8), "NFile::readString() - failed to read embedded binary string"},
        // A damaged length far beyond the file is refused before room is made for it.
        {std::string("\xf0\xff\xff\xff", 4) + std::string(70000, 'z'),
         "NFile::readString() - failed to read embedded binary string"},
    };
    for (Case const& c : cases) {
        WriteBytes(sPath, c.sFile);
        NFile damaged(N(sPath), "r");
        EXPECT_EQ(ThrownText([&] { damaged.readString(); }), c.sText);
    }
}

TEST(NFileTest, ShortReadsPositionsAndAppending) {
    const std::string sPath = ScratchPath("positions.bin");
    WriteBytes(sPath, AllByteValues(200));
    NFile file(N(sPath), "r");
    EXPECT_TRUE(file.setPosition(100));
    EXPECT_EQ(file.getPosition(), 100u);
    EXPECT_TRUE(file.setPosition(197));
    NString destination("longer than three");
    // From position 197 of 200, three bytes remain. The short read sets the fail flag as well as
    // the end flag, and that is why the later setPosition(3) throws.
    EXPECT_EQ(file.read(8, destination), 3u);
    EXPECT_EQ(Text(destination), AllByteValues(200).substr(197));
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(ThrownText([&] { file.setPosition(3); }),
              "NFile::setPosition() - problem with stream, file " + sPath);
    NFile whole(N(sPath), "r");
    whole.read();
    // The whole read has left the fail flag set, so the position is -1 converted to unsigned.
    EXPECT_EQ(whole.getPosition(), 4294967295u);

    NFile log(N(sPath), "a");
    // Append mode opens at the end, so the position is 200 before the first write.
    EXPECT_EQ(log.getPosition(), 200u);
    log.printf("%s-%d", "n", 7);
    log.writeLine("x");
    log.close();
    // printf adds no newline of its own, so "n-7" and "x" share a line.
    EXPECT_EQ(ReadBytes(sPath), AllByteValues(200) + "n-7x\n");
}
