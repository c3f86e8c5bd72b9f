/*
 * Checks the reader in two ways: against the table built into the program, compared with the
 * source files named in a list, and against small tables packed on the spot. For the latter,
 * OwnTable packs the test's files and switches the reader over until it goes out of scope. ReadAll
 * drains a handle through repeated reads, so the block size decides how reads fall across chunk
 * borders.
 */
#include "pages/webfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pages/webfile_pack.h"
#include "pages/webfile_table.h"

namespace {

// One line of the list: the path in the table, a tab, and the file to compare it with.
struct ListedFile {
    std::string path;
    std::string source;
};

std::vector<ListedFile> ListedFiles() {
    std::ifstream list(WEB_FILE_LIST);
    std::vector<ListedFile> files;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        ListedFile file;
        std::getline(fields, file.path, '\t');
        std::getline(fields, file.source, '\t');
        files.push_back(file);
    }
    return files;
}

std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stops at the first read that returns 0, so a damaged chunk looks like the end of the file here.
std::string ReadAll(int handle, int block) {
    std::string all;
    std::vector<char> buffer(block);
    for (int got; (got = webfile_read(handle, buffer.data(), block)) > 0;)
        all.append(buffer.data(), got);
    return all;
}

// A table of the test's own files, used instead of the built-in one while it lives.
class OwnTable {
public:
    // The table points into m_oPacked and the reader keeps the address of m_oTable, so the object
    // must stay where it was built. Use one at a time: the destructor goes back to the built-in
    // table, not to a previous one.
    explicit OwnTable(const std::vector<WebFileSource>& files) : m_oPacked(webfile_pack(files)) {
        m_oTable = m_oPacked.Table();
        webfile_use_table(&m_oTable);
    }
    ~OwnTable() { webfile_use_table(nullptr); }
    // Lets a test change packed bytes in place. Growing the vectors would leave the table's
    // pointers behind.
    PackedWebFiles& Packed() { return m_oPacked; }

private:
    PackedWebFiles m_oPacked;
    WebFileTable m_oTable;
};

std::string RandomBytes(size_t count) {
    // The fixed seed gives the same bytes on each run. Such noise does not shrink under zlib, so
    // it yields plain chunks.
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TEST(BuiltinWebFiles, EveryFileUnpacksToItsSourceInTheTablesOrderAndModes) {
    const std::vector<ListedFile> files = ListedFiles();
    const WebFileTable& table = webfile_builtin_table();
    // The counts must match before the loop, which indexes the list by table position.
    ASSERT_EQ(files.size(), 57u);
    ASSERT_EQ(table.count, 57);
    EXPECT_EQ(files.front().path, "sites/home.html");
    EXPECT_EQ(files.back().path, "status.txt");
    const std::set<std::string> kReadOnly = {"javascript/snapshot.js", "images/loader.gif", "cleandata.html",
                                             "status.html", "status.txt"};
    bool bPlain = false, bZipped = false;
    for (int i = 0; i < table.count; ++i) {
        const WebFileEntry& entry = table.entries[i];
        const std::string path = table.paths + entry.pathOffset;
        SCOPED_TRACE(path);
        EXPECT_EQ(path, files[i].path);
        EXPECT_EQ(entry.mode, kReadOnly.count(path) != 0 ? 0100644u : 0100755u);
        const std::string source = Contents(files[i].source);
        // A source that cannot be opened reads as empty, so this stops the test before the
        // comparison.
        ASSERT_FALSE(source.empty());
        const int handle = webfile_open(path.c_str());
        ASSERT_GE(handle, 0);
        EXPECT_EQ(webfile_size(handle), static_cast<long>(source.size()));
        EXPECT_EQ(ReadAll(handle, 1000), source);
        EXPECT_EQ(webfile_close(handle), 0);
        // Looks at the first chunk of each file; across the table both kinds must turn up, so that
        // both ways of unpacking are exercised.
        bPlain |= table.packed[entry.packedOffset] == kWebChunkPlain;
        bZipped |= table.packed[entry.packedOffset] == kWebChunkZlib;
    }
    EXPECT_TRUE(bPlain);
    EXPECT_TRUE(bZipped);
}

TEST(BuiltinWebFiles, StatusTextComesInOneReadOfABlock) {
    const int handle = webfile_open("status.txt");
    ASSERT_GE(handle, 0);
    std::vector<char> buffer(5000);
    // One call must cross chunk borders by itself to fill the request. The equality also requires
    // the file to be no longer than the 5000-byte buffer.
    EXPECT_EQ(webfile_read(handle, buffer.data(), 5000), webfile_size(handle));
    EXPECT_EQ(webfile_read(handle, buffer.data(), 5000), 0);
    webfile_close(handle);
}

TEST(BuiltinWebFiles, OnlyTheExactPathOpensAndUnknownHandlesAreRefused) {
    // Case, a leading slash, a trailing blank, an empty path and a bare folder name all have to
    // miss, as paths are compared byte for byte.
    for (const char* path : {"Status.txt", "/status.txt", "status.txt ", "sites/Home.html", "", "sites"})
        EXPECT_EQ(webfile_open(path), -1) << path;
    EXPECT_EQ(webfile_size(-5), 0);
    char c;
    EXPECT_EQ(webfile_read(12345, &c, 1), 0);
    EXPECT_EQ(webfile_close(12345), -1);
}

TEST(PackedWebFiles, FilesOfWholeChunksPlainOrZippedEndAfterTheirLastChunk) {
    const std::string noise = RandomBytes(2 * kWebChunkPiece);
    const std::string text(3 * kWebChunkPiece, 'a');
    // 9091 bytes, cut into 4090, 4090 and 911. The first piece is pure noise and stays plain; the
    // second has one random byte and then a run of 'b', so it is zipped. One file thus mixes both
    // chunk kinds.
    const std::string odd = RandomBytes(kWebChunkPiece + 1) + std::string(5000, 'b');
    OwnTable table({{"noise.bin", noise, 0100755},
                    {"text.txt", text, 0100755},
                    {"odd.bin", odd, 0100644},
                    {"empty", "", 0100755}});
    const std::vector<WebFileEntry>& entries = table.Packed().entries;
    // Each plain chunk costs one kind byte: 8180 + 2 = 8182.
    EXPECT_EQ(entries[0].storedSize, noise.size() + 2);  // two plain chunks
    EXPECT_LT(entries[1].storedSize, 100u);              // three zipped chunks
    const struct {
        const char* path;
        const std::string& content;
    } kCases[] = {{"noise.bin", noise}, {"text.txt", text}, {"odd.bin", odd}};
    for (const auto& c : kCases) {
        // Sizes just below, at and above a piece catch slips at chunk borders; 20000 takes any of
        // these files in one read.
        for (int block : {1, 4089, 4090, 4091, 5000, 20000}) {
            const int handle = webfile_open(c.path);
            EXPECT_EQ(ReadAll(handle, block), c.content) << c.path << " in blocks of " << block;
            char extra;
            EXPECT_EQ(webfile_read(handle, &extra, 1), 0);
            webfile_close(handle);
        }
    }
    // With no chunk behind it, an empty file must end before anything is unpacked.
    const int empty = webfile_open("empty");
    EXPECT_EQ(webfile_size(empty), 0);
    EXPECT_EQ(ReadAll(empty, 10), "");
    webfile_close(empty);
}

TEST(PackedWebFiles, TwoHandlesOnOneFileReadIndependently) {
    std::string content;
    // Makes 13890 bytes, which span four chunks.
    for (int i = 0; i < 3000; ++i)
        content += std::to_string(i) + ",";
    OwnTable table({{"list.txt", content, 0100755}});
    const int first = webfile_open("list.txt");
    const int second = webfile_open("list.txt");
    EXPECT_NE(first, second);
    std::string a, b;
    char buffer[3000];
    // The buffer is shared, so the first handle's bytes are saved before the second read
    // overwrites them. Five rounds drain the first handle, while the second has got 5 * 1234 =
    // 6170 bytes and leaves 7720 for ReadAll.
    for (int got; (got = webfile_read(first, buffer, 2999)) > 0;) {
        a.append(buffer, got);
        const int other = webfile_read(second, buffer, 1234);
        b.append(buffer, other);
    }
    b += ReadAll(second, 777);
    EXPECT_EQ(a, content);
    EXPECT_EQ(b, content);
    EXPECT_EQ(webfile_close(second), 0);
    EXPECT_EQ(webfile_close(first), 0);
    // The number is no longer in the list, so a second close is refused.
    EXPECT_EQ(webfile_close(first), -1);
}

TEST(PackedWebFiles, ADamagedChunkEndsTheFileWithAnArchiveError) {
    const std::string text(2 * kWebChunkPiece, 'x');
    OwnTable table({{"broken.txt", text, 0100755}, {"badkind.txt", "plain", 0100755}});
    PackedWebFiles& packed = table.Packed();
    const WebFileEntry& broken = packed.entries[0];
    // Hits the fourth byte of the stream, past the two-byte zlib header and so within the
    // compressed data.
    packed.packed[broken.packedOffset + kWebChunkZlibHead + 3] ^= 0x55;  // inside the first zlib stream
    // The first byte of a chunk is its kind; 'Q' is neither of the two the reader accepts.
    packed.packed[packed.entries[1].packedOffset] = 'Q';
    for (const char* path : {"broken.txt", "badkind.txt"}) {
        const int handle = webfile_open(path);
        char buffer[100];
        testing::internal::CaptureStderr();
        EXPECT_EQ(webfile_read(handle, buffer, sizeof(buffer)), 0) << path;
        // The exact match also proves that the message is printed once per failed read.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "archive-error !!!\n");
        webfile_close(handle);
    }
}

}  // namespace
