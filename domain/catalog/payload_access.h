#pragma once
// Typed views of a message's payload for the catalogue classes. A view exists only when the
// message's buffer holds the whole record, so neither a writer nor a reader of a short frame
// runs past its end.
#include "message/service_message.h"

// The payload as a `T`; null when the buffer is shorter than a `T`.
template <typename T>
T* PayloadAs(AServiceMessage& message) {
    if (message.GetPayloadCapacity() < static_cast<int>(sizeof(T)))
        return nullptr;
    return reinterpret_cast<T*>(message.GetPayload());
}

// The zeroed payload as a `T`, for a request written field by field: no byte of an earlier
// request goes out again. Null when the buffer is shorter than a `T`.
template <typename T>
T* ClearedPayloadAs(AServiceMessage& message) {
    T* pRecord = PayloadAs<T>(message);
    if (pRecord != nullptr)
        message.ClearPayload();
    return pRecord;
}
