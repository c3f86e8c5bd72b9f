/*
 * Converts a file record by record with the callbacks of a filter, after one reset. Reading stops
 * at the end of the input, a refused short record or a write error; both files are then closed and
 * one status covers reading, writing and closing.
 */
#include "frame_file_filter.h"

#include <cstdio>
#include <cstring>
#include <vector>

int RunFrameFileFilter(const FrameFileFilter& filter, int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s %s\n", filter.pcTool, filter.pcUsage);
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        std::fclose(in);
        return 1;
    }
    filter.reset();
    std::vector<uint8_t> record(filter.nInBytes), result(filter.nOutBytes);
    long records = 0;
    int rc = 0;
    size_t got = 0;
    while ((got = std::fread(record.data(), 1, record.size(), in)) > 0) {
        if (got < record.size()) {
            if (!filter.bPadLastRecord)
                break;
            std::memset(record.data() + got, 0, record.size() - got);
        }
        filter.convert(record.data(), result.data());
        if (std::fwrite(result.data(), result.size(), 1, out) != 1) {
            std::perror(argv[2]);
            rc = 1;
            break;
        }
        records++;
        got = 0;
    }
    if (std::ferror(in)) {
        std::perror(argv[1]);
        rc = 1;
    } else if (rc == 0 && got != 0) {
        // got is non-zero here only when the loop left on a refused short record, since it is 0
        // after a normal end.
        std::fprintf(stderr, "%s: %s ends with a partial frame of %zu bytes (ignored)\n", filter.pcTool,
                     argv[1], got);
        rc = 1;
    }
    std::fclose(in);
    // Buffered output can fail as late as this, so the close is checked too.
    if (std::fclose(out) != 0 && rc == 0) {
        std::perror(argv[2]);
        rc = 1;
    }
    if (rc == 0)
        std::fprintf(stderr, "%s: %ld frames\n", filter.pcTool, records);
    return rc;
}
