#pragma once
// Requests to the simulated robot "/DAS" beside the robot program's own (0x308 to 0x315):
// what a person or the room does to the robot, sent by the scenario driver "/Tester" or a
// test, and the pace message of the simulator's own ticker. User frames, time-out -1.
#include <cstdint>
#include <string>

#include "message/service_message.h"

enum eSimDasRequest_t {
    eSIMDAS_TICK = 0x3E0,       // parameter: the ticker's sequence number
    eSIMDAS_TOUCH = 0x3E1,      // parameter: touch key bits; payload i32 hold in ms
    eSIMDAS_REMOTE = 0x3E2,     // parameter: remote code; payload i32 receiver (-1: all four), i32 hold in ms
    eSIMDAS_INJECT = 0x3E3,     // payload u32 event code, u32 bits
    eSIMDAS_LIFT = 0x3E4,       //
    eSIMDAS_PLACE = 0x3E5,      // no payload: back where lifted; or three f32 x, y (mm), heading (degrees)
    eSIMDAS_USS_STATE = 0x3E6,  // payload i32 left, i32 right state word; -1 measured again
    eSIMDAS_BATTERY = 0x3E7,    // parameter: percent
    eSIMDAS_RECORD =
        0x3E8,            // parameter: eSimDasRecord_t; payload: JSON members (no braces) for the event log
    eSIMDAS_END = 0x3E9,  // payload: the reason the run ends ("plan complete"), up to 64 bytes
    eSIMDAS_DOCK_BEAMS = 0x3EA,  // parameter: seconds the dock's beams reach no receiver
    eSIMDAS_DOOR = 0x3EB,  // parameter: the room's door, from 1 in file order; payload i32 1 shut, 0 open
    eSIMDAS_PLAN_COMPLETE = 0x3EC,  // parameter: the planner's condition; the cleaning's end, for the figures
};

enum eSimDasRecord_t {
    eSIMDASRECORD_PUBLICATION = 0,  // a publication the sender saw
    eSIMDASRECORD_NOTE = 1,         // a remark of the sender ("text")
};

class CSimDasRequest : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 1024;

    explicit CSimDasRequest(const char* sender, const char* receiver = "/DAS")
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}

    int PressTouchKeys(uint32_t bits, int holdMs);
    int SendRemoteCode(int code, int receiver, int holdMs);
    int Inject(uint32_t code, uint32_t bits);
    int Lift();
    // Null: back on the floor where it was lifted.
    int Place(const float* pose);
    int ForceUltrasonicState(int left, int right);
    int SetBatteryPercent(int percent);
    int CutDockBeams(int seconds);
    int CommandDoor(int door, bool shut);
    int NotePlanComplete(int condition);
    // -1 without sending when the members do not fit the payload.
    int Record(const std::string& members);
    int Note(const std::string& text);
    // Ends the run for `reason` (at most 64 bytes), as its time limit would.
    int EndRun(const std::string& reason);

private:
    int Request(int id, int param, const void* payload, int length);
    int SendRecord(int kind, const std::string& members);
};
