/*
 * Reads the built-in web files through numbered handles kept in one linked list. Opening looks up
 * the exact path and points a new handle at the file's first chunk; reading copies from the
 * handle's buffer and unpacks the next chunk when that is empty; closing unlinks and frees the
 * handle. Handles point into the table's packed data, so the table's data must outlive them. The
 * list and the table pointer are globals without locking.
 */
#include "pages/webfile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "pages/webfile_table.h"

namespace {

// Slightly more than the 4090 bytes of a piece; uncompress reports an error for a chunk that would
// need more.
constexpr int kUnpackRoom = 4100;

struct WebFileHandle {
    int number;
    int index;
    const unsigned char* chunk;  // the next chunk to unpack
    long size;
    // Bytes not yet handed to the caller, including those waiting in the buffer.
    long unread;
    unsigned char buffer[kUnpackRoom];
    int readAt;
    uint16_t buffered;
    WebFileHandle* next;
};

const WebFileTable* g_pTable = nullptr;
WebFileHandle* g_pHandles = nullptr;
int g_iNextHandle = 0;

const WebFileTable& Table() {
    return g_pTable != nullptr ? *g_pTable : webfile_builtin_table();
}

WebFileHandle* Find(int number) {
    for (WebFileHandle* h = g_pHandles; h != nullptr; h = h->next) {
        if (h->number == number)
            return h;
    }
    return nullptr;
}

unsigned U16(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

// Unpacks the next chunk into the handle's buffer; false for a damaged chunk.
bool UnpackChunk(WebFileHandle* h) {
    const unsigned char* chunk = h->chunk;
    if (chunk[0] == kWebChunkPlain) {
        // A plain chunk stores no length, so it is worked out from what is left. This holds
        // because the buffer is empty whenever a chunk is unpacked.
        const long count = h->unread < kWebChunkPiece ? h->unread : kWebChunkPiece;
        memcpy(h->buffer, chunk + 1, count);
        h->buffered = static_cast<uint16_t>(count);
        h->chunk += count + 1;
    } else if (chunk[0] == kWebChunkZlib) {
        const unsigned packedLength = U16(chunk + 3);
        uLongf unpacked = sizeof(h->buffer);
        if (uncompress(h->buffer, &unpacked, chunk + kWebChunkZlibHead, packedLength) != Z_OK ||
            unpacked == 0)
            return false;
        h->buffered = static_cast<uint16_t>(unpacked);
        h->chunk += packedLength + kWebChunkZlibHead;
    } else {
        return false;
    }
    h->readAt = 0;
    return true;
}

}  // namespace

void webfile_use_table(const WebFileTable* table) {
    g_pTable = table;
}

int webfile_open(const char* path) {
    const WebFileTable& table = Table();
    for (int i = 0; i < table.count; ++i) {
        const WebFileEntry& entry = table.entries[i];
        if (strcmp(table.paths + entry.pathOffset, path) != 0)
            continue;
        // The parentheses zero the fields, and buffered == 0 makes the first read unpack a chunk.
        auto* h = new WebFileHandle();
        h->number = g_iNextHandle++;
        h->index = i;
        h->chunk = table.packed + entry.packedOffset;
        h->size = entry.size;
        h->unread = entry.size;
        h->next = g_pHandles;
        g_pHandles = h;
        return h->number;
    }
    return -1;
}

long webfile_size(int handle) {
    const WebFileHandle* h = Find(handle);
    return h != nullptr ? h->size : 0;
}

int webfile_read(int handle, char* destination, int wanted) {
    WebFileHandle* h = Find(handle);
    if (h == nullptr)
        return 0;
    long n = wanted < h->unread ? wanted : h->unread;
    int copied = 0;
    while (n > 0) {
        // Damage makes the whole call return 0, even when earlier chunks were already copied to
        // the destination.
        if (h->buffered == 0 && !UnpackChunk(h)) {
            fprintf(stderr, "archive-error !!!\n");
            return 0;
        }
        const int count = n < h->buffered ? static_cast<int>(n) : h->buffered;
        memcpy(destination + copied, h->buffer + h->readAt, count);
        h->readAt += count;
        h->buffered = static_cast<uint16_t>(h->buffered - count);
        h->unread -= count;
        n -= count;
        copied += count;
    }
    return copied;
}

int webfile_close(int handle) {
    // Walking the links rather than the handles lets the head be removed like any other.
    for (WebFileHandle** link = &g_pHandles; *link != nullptr; link = &(*link)->next) {
        if ((*link)->number == handle) {
            WebFileHandle* h = *link;
            *link = h->next;
            delete h;
            return 0;
        }
    }
    return -1;
}
