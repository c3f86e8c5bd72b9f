#pragma once
// Messages a test sends in the name of one of the port map's services, as that service would.

namespace test_support {

// A user message of `id` with `param` and `length` bytes of `payload` (at most 128), waiting
// for room in the receiver's mailbox; 0 when sent.
int SendUserMessage(const char* from, const char* to, int id, int param, const void* payload = nullptr,
                    int length = 0);
// A synchronous call of `id` with `param` and no payload; the callee's result.
int CallService(const char* from, const char* to, int id, int param);

}  // namespace test_support
