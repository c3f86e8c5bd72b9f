/*
 * Publishes key events on topic "UserInput" and gives typed access to a received one.
 */
#include "catalog/input_manager_service_message.h"

#include "catalog/payload_access.h"

namespace {

constexpr const char* kTopicUserInput = "UserInput";

}  // namespace

int CInputManagerServiceMessage::InputManagerPublishUserInput(
    const InputManagerServiceMessageUserData_t* data) {
    // Null is tested before its data is copied; either failure returns -1 with nothing published.
    if (data == nullptr || SetPayload(data, sizeof(*data)) < 0)
        return -1;
    return PublishMessage(kTopicUserInput, eINPUTMANAGER_PUBLISH_USERINPUT, 0, sizeof(*data));
}

InputManagerServiceMessageUserData_t* CInputManagerServiceMessage::GetUserInputData() {
    return PayloadAs<InputManagerServiceMessageUserData_t>(*this);
}
