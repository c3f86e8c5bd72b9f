/*
 * Turns each scenario request into one user frame for the simulated robot. A method puts its
 * single value into the message parameter and the rest into the payload, and hands both to
 * Request, which sends without a time limit. Publications and notes take the way through
 * SendRecord, which checks their size first.
 */
#include "service/sim_das_request.h"

#include "port/port.h"
#include "service/sim_json.h"

int CSimDasRequest::Request(int id, int param, const void* payload, int length) {
    return SendMessage(static_cast<unsigned short>(id), param, payload, length,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSimDasRequest::PressTouchKeys(uint32_t bits, int holdMs) {
    // The bits travel as a signed parameter; the receiving service casts them back to uint32_t.
    return Request(eSIMDAS_TOUCH, static_cast<int>(bits), &holdMs, sizeof(holdMs));
}

int CSimDasRequest::SendRemoteCode(int code, int receiver, int holdMs) {
    const int32_t values[2] = {receiver, holdMs};
    return Request(eSIMDAS_REMOTE, code, values, sizeof(values));
}

int CSimDasRequest::Inject(uint32_t code, uint32_t bits) {
    const uint32_t values[2] = {code, bits};
    return Request(eSIMDAS_INJECT, 0, values, sizeof(values));
}

int CSimDasRequest::Lift() {
    return Request(eSIMDAS_LIFT, 0, nullptr, 0);
}

int CSimDasRequest::Place(const float* pose) {
    // A null pose sends length 0, which the service reads as "back where it was lifted"; a pose
    // sends 3 * 4 = 12 bytes.
    return Request(eSIMDAS_PLACE, 0, pose, pose != nullptr ? 3 * static_cast<int>(sizeof(float)) : 0);
}

int CSimDasRequest::ForceUltrasonicState(int left, int right) {
    const int32_t values[2] = {left, right};
    return Request(eSIMDAS_USS_STATE, 0, values, sizeof(values));
}

int CSimDasRequest::SetBatteryPercent(int percent) {
    return Request(eSIMDAS_BATTERY, percent, nullptr, 0);
}

int CSimDasRequest::CutDockBeams(int seconds) {
    return Request(eSIMDAS_DOCK_BEAMS, seconds, nullptr, 0);
}

int CSimDasRequest::CommandDoor(int door, bool shut) {
    const int32_t value = shut ? 1 : 0;
    return Request(eSIMDAS_DOOR, door, &value, sizeof(value));
}

int CSimDasRequest::SendRecord(int kind, const std::string& members) {
    // 1024 bytes still go out; 1025 return -1. For a note the size includes the key and the JSON
    // quoting.
    if (members.size() > static_cast<size_t>(PAYLOAD_CAPACITY)) {
        return -1;
    }
    return Request(eSIMDAS_RECORD, kind, members.data(), static_cast<int>(members.size()));
}

int CSimDasRequest::Record(const std::string& members) {
    return SendRecord(eSIMDASRECORD_PUBLICATION, members);
}

int CSimDasRequest::Note(const std::string& text) {
    return SendRecord(eSIMDASRECORD_NOTE, "\"text\":" + SIMJSON_String(text));
}

int CSimDasRequest::NotePlanComplete(int condition) {
    return Request(eSIMDAS_PLAN_COMPLETE, condition, nullptr, 0);
}

int CSimDasRequest::EndRun(const std::string& reason) {
    // A longer reason is cut, not refused: of 70 bytes the first 64 are sent.
    const std::string text = reason.substr(0, 64);
    return Request(eSIMDAS_END, 0, text.data(), static_cast<int>(text.size()));
}
