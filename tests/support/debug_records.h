#pragma once
// What a service wrote into its debug buffer (map-viewer drawings, logs), read back as the
// collector reads it, and a stand-in service that owns such a buffer for code that draws or
// logs through the thread's current service.
#include <cstdint>
#include <string>
#include <vector>

#include "service/aservice.h"

namespace test_support {

struct DebugRecord_t {
    std::string strService;
    std::string strTag;
    std::vector<uint8_t> vecPayload;
};

// A service that does nothing but own a debug buffer.
class CDebugBufferService : public AService {
public:
    int OnMessage(AServiceMessage*) override { return 0; }
    // Names it, gives it a ring of `size` bytes that keeps what is written and starts it, which
    // makes it the thread's current service; false when no buffer came.
    bool Open(const char* name, int size);
};

// The records in the debug buffer of service `name`, oldest first; with a prefix, only those
// whose tag starts with it. A ring that overflowed or holds a damaged record fails the test.
std::vector<DebugRecord_t> ReadDebugRecords(const char* name, const std::string& tagPrefix = "");

}  // namespace test_support
