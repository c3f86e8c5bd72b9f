// Bytes that arrive from a link, taken as the broker's link worker takes them: unserialized into
// a frame, checked whole, and the header of a whole frame read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "broker/broker_service.h"
#include "message/service_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int kReceiveSize = 4096;
    if (size > kReceiveSize)
        return 0;
    std::vector<signed char> buffer(kReceiveSize);
    std::vector<char> received(data, data + size);
    AServiceMessage frame(buffer.data(), kReceiveSize);
    frame.Unserialize(received.data(), static_cast<int>(size));
    if (!CBrokerService::IsWholeFrame(&frame))
        return 0;
    volatile int sink = frame.GetMessageFrameworkType() + frame.GetMessageFrameworkParam() +
                        frame.GetMessageReceiver() + frame.GetMessageTimeout();
    (void)sink;
    return 0;
}
