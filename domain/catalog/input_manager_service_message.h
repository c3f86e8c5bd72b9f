#pragma once
// The key events that the input manager "/Input" derives from the sensor packets and publishes
// on topic "UserInput".
#include <cstddef>
#include <cstdint>

#include "message/service_message.h"

enum eInputManagerServiceMessage_t {
    eINPUTMANAGER_PUBLISH_USERINPUT = 0x500,
};

// Kinds of a key event.
enum eInputKind_t {
    eINPUTKIND_NONE = 0,
    eINPUTKIND_CLICK = 1,
    eINPUTKIND_LONG_BEGIN = 2,
    eINPUTKIND_LONG_REPEAT = 3,
    eINPUTKIND_LONG_RELEASE = 4,
};

// One key event of the remote control and of the touch keys; a code of 0 means none.
struct InputManagerServiceMessageUserData_t {
    uint8_t m_nRemoteKey;
    uint8_t m_nRemoteKind;  // eInputKind_t
    uint16_t m_nRemoteCount;
    uint8_t m_nTouchKey;
    uint8_t m_nTouchKind;  // eInputKind_t
    uint16_t m_nTouchCount;
};
static_assert(sizeof(InputManagerServiceMessageUserData_t) == 8, "key event is 8 bytes");
static_assert(offsetof(InputManagerServiceMessageUserData_t, m_nRemoteCount) == 2, "key event layout");
static_assert(offsetof(InputManagerServiceMessageUserData_t, m_nTouchKey) == 4, "key event layout");
static_assert(offsetof(InputManagerServiceMessageUserData_t, m_nTouchCount) == 6, "key event layout");

class CInputManagerServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 8;

    CInputManagerServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    // Reads a received message in place.
    explicit CInputManagerServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CInputManagerServiceMessage() override = default;

    // Copies the key event; -1 for a null one.
    int InputManagerPublishUserInput(const InputManagerServiceMessageUserData_t* data);
    // Of a received key event; null when the frame is too short to hold it.
    InputManagerServiceMessageUserData_t* GetUserInputData();
};
