#pragma once
// Packs files into the chunked table form the reader unpacks (used at build time and by tests).
#include <string>
#include <vector>

#include "pages/webfile_table.h"

struct WebFileSource {
    std::string path;  // relative path in the table
    std::string content;
    uint32_t mode;
};

struct PackedWebFiles {
    std::vector<WebFileEntry> entries;
    std::vector<unsigned char> packed;
    std::string paths;  // NUL-terminated paths one after the other

    WebFileTable Table() const {
        return {entries.data(), static_cast<int>(entries.size()), packed.data(), paths.c_str()};
    }
};

// Each 4090-byte piece becomes a zlib chunk when that is smaller, else a plain chunk.
PackedWebFiles webfile_pack(const std::vector<WebFileSource>& files);
