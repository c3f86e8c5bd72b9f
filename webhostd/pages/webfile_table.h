#pragma once
// The packed form of the built-in web files, shared by the build-time packer and the reader.
#include <cstdint>

// One file of the table: five little-endian 32-bit words.
struct WebFileEntry {
    uint32_t pathOffset;    // NUL-terminated relative path in the path text
    uint32_t packedOffset;  // first chunk, from the start of the packed data
    uint32_t size;          // bytes when unpacked
    uint32_t storedSize;    // bytes of all its chunks
    uint32_t mode;          // file mode bits
};
static_assert(sizeof(WebFileEntry) == 20, "a table entry is five 32-bit words");

// Bytes of a file piece: each piece is one chunk, plain ('M') or zlib-compressed ('Z').
constexpr int kWebChunkPiece = 4090;
constexpr unsigned char kWebChunkPlain = 'M';
constexpr unsigned char kWebChunkZlib = 'Z';
// Kind byte, u16 unpacked length, u16 packed length.
constexpr int kWebChunkZlibHead = 5;

struct WebFileTable {
    const WebFileEntry* entries;
    int count;
    const unsigned char* packed;
    const char* paths;
};

// The table built into the program.
const WebFileTable& webfile_builtin_table();
// Makes the reader use another table (for tests); null goes back to the built-in one.
void webfile_use_table(const WebFileTable* table);
