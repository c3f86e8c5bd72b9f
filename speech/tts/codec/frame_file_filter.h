#pragma once
// The command-line frame converters of the speech unit codec (encoder and decoder tools) share
// one job: read a file as fixed-size records, convert each, write the results, and say plainly
// when a file cannot be read or written.
#include <cstddef>
#include <cstdint>
#include <functional>

struct FrameFileFilter {
    const char* pcTool;           // the tool's name in its messages
    const char* pcUsage;          // its arguments, as in "usage: TOOL ARGS"
    size_t nInBytes;              // one input record
    size_t nOutBytes;             // one output record
    bool bPadLastRecord;          // a short last record is completed with zeros; otherwise refused
    std::function<void()> reset;  // run once before the first record
    std::function<void(const uint8_t* in, uint8_t* out)> convert;
};

// Runs the filter on argv[1] into argv[2]: 0 done (the record count on standard error), 1 a
// file fault or a refused short record, 2 a usage error.
int RunFrameFileFilter(const FrameFileFilter& filter, int argc, char** argv);
