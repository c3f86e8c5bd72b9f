#pragma once
// What the navigation service's tests share: a port map of one node with real mailboxes for
// "/Navi" and every service it talks to, "/Navi" subscribed to its inputs and "/Planner" to its
// publications; frames built as the senders build them; and what arrived in a mailbox.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "catalog/das_records.h"
#include "message/service_message.h"

class IBehavior;

namespace navi_test {

// Builds the port map once per process, records the subscriptions and empties every mailbox.
void SetUpNaviPortMap();
void DrainAll();

// One frame taken from a mailbox.
struct Frame_t {
    int nFrameType = 0;
    int nId = 0;
    int nParam = 0;
    std::vector<unsigned char> vecPayload;

    int Word(size_t offset) const {
        int32_t nWord = 0;
        if (offset + 4 <= vecPayload.size())
            memcpy(&nWord, vecPayload.data() + offset, sizeof(nWord));
        return nWord;
    }
};

// Every frame waiting in the service's mailbox, oldest first.
std::vector<Frame_t> TakeAll(const char* service);
// Of those, the frames with message id `id`.
std::vector<Frame_t> TakeAll(const char* service, int id);

// A received frame as the service thread hands it on; frames sent with the catalogue's senders
// into "/Navi" and taken out here reach the handler exactly as they would in cleanerd.
// Returns the number of frames handled.
int DeliverToNavi(const std::function<void(AServiceMessage*)>& handler);

// What DeliverOne gives when no frame reached the behaviour.
constexpr int NO_STATUS = -100;
// Hands what reached "/Navi" to `behavior` as the service thread would: the status of the one
// frame expected there (a test failure when there was not exactly one).
int DeliverOne(IBehavior* behavior);
// The motion commands that reached "/Motion" since the last call; and the one expected there.
std::vector<Frame_t> MotionCommands();
Frame_t OneMotionCommand();

// A sensor packet standing still at `x`, `y`, `theta` with free ultrasonic ranges.
SensorData_t MakeSensor(int x = 0, int y = 0, int theta = 0);
// Sends from the outside services into "/Navi" (through the publications "/Navi" subscribes).
void PublishSensor(const SensorData_t& sensor);
void PublishMotionState(int motion, int state);
void PublishDasEvent(uint32_t code, uint32_t value);

// A message object holding one frame, for handlers called without a mailbox.
class CLocalMessage {
public:
    CLocalMessage(int id, int param, const void* payload, int length);
    AServiceMessage* Get() { return &m_oMessage; }

private:
    AServiceMessage m_oMessage;
};

}  // namespace navi_test
