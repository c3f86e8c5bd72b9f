/*
 * Turns a list of files into the packed table: paths go into one text, contents are cut into
 * pieces of at most 4090 bytes, and the chunks are appended to one byte array. Entries hold
 * offsets instead of pointers, so both may grow while packing.
 */
#include "pages/webfile_pack.h"

#include <zlib.h>

namespace {

void PutU16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void PackPiece(std::vector<unsigned char>& out, const unsigned char* piece, unsigned length) {
    uLongf packedLength = compressBound(length);
    std::vector<unsigned char> packed(packedLength);
    // Compares full chunk sizes: for a 4090-byte piece, zlib wins if its output is below 4086
    // bytes, since 4085 + 5 < 4091. A tie goes to the plain form.
    const bool bZipped = compress2(packed.data(), &packedLength, piece, length, Z_BEST_COMPRESSION) == Z_OK &&
                         packedLength + kWebChunkZlibHead < length + 1;
    if (bZipped) {
        out.push_back(kWebChunkZlib);
        PutU16(out, length);
        PutU16(out, static_cast<unsigned>(packedLength));
        out.insert(out.end(), packed.begin(), packed.begin() + packedLength);
        return;
    }
    out.push_back(kWebChunkPlain);
    out.insert(out.end(), piece, piece + length);
}

}  // namespace

PackedWebFiles webfile_pack(const std::vector<WebFileSource>& files) {
    PackedWebFiles result;
    for (const WebFileSource& file : files) {
        WebFileEntry entry;
        entry.pathOffset = static_cast<uint32_t>(result.paths.size());
        result.paths += file.path;
        result.paths += '\0';
        entry.packedOffset = static_cast<uint32_t>(result.packed.size());
        entry.size = static_cast<uint32_t>(file.content.size());
        const auto* bytes = reinterpret_cast<const unsigned char*>(file.content.data());
        // An empty file gets an entry but no chunk, and 8180 bytes make exactly two chunks with no
        // empty one after them.
        for (size_t at = 0; at < file.content.size(); at += kWebChunkPiece) {
            const size_t rest = file.content.size() - at;
            PackPiece(result.packed, bytes + at,
                      static_cast<unsigned>(rest < kWebChunkPiece ? rest : kWebChunkPiece));
        }
        entry.storedSize = static_cast<uint32_t>(result.packed.size() - entry.packedOffset);
        entry.mode = file.mode;
        result.entries.push_back(entry);
    }
    return result;
}
