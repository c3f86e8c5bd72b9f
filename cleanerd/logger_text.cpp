/*
 * Formats a printf-style text straight into the message's own payload, measures it and sends it as
 * id 0; nothing is allocated and nothing is kept between calls.
 */
#include "cleanerd/logger_text.h"

#include <cstdarg>
#include <cstdio>

#include "message/service_message.h"
#include "port/port.h"

namespace {

constexpr int kTextSize = 127;  // 126 characters and the zero

}  // namespace

int SendTextToLogger(AServiceMessage* message, const char* format, ...) {
    if (message == nullptr || format == nullptr || message->GetPayloadCapacity() < 1)
        return -1;
    const int capacity = message->GetPayloadCapacity();
    message->ClearPayload();
    char* pcText = reinterpret_cast<char*>(message->GetPayload());
    va_list arguments;
    va_start(arguments, format);
    const int formatted = vsnprintf(pcText, capacity < kTextSize ? capacity : kTextSize, format, arguments);
    va_end(arguments);
    // vsnprintf returns the untruncated length: 200 characters clamp to 127, plus one gives 128
    // bytes, the last from the cleared payload.
    int length = (formatted < 0 ? 0 : (formatted < kTextSize ? formatted : kTextSize)) + 1;
    if (length > capacity)
        length = capacity;
    return message->SendMessage(0, 0, length, IPort::IPORT_INFINITE_TIMEOUT);
}
