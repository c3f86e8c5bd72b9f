#pragma once
// The door steps of "/Tester": a person closing or opening a door of the room at given times of
// the run, e.g. "40:shut:1 300:open:1" (simulated seconds, the action, the room's door from 1
// in file order). The simulated robot shuts a door only once the robot is clear of it, on the
// side its room line names; opening is at once. Times count "Sensor" packets, 50 a second.
#include <string>
#include <vector>

struct SimDoorStep_t {
    int m_nPacket;  // due at this packet, counted from 1
    int m_nDoor;
    bool m_bShut;
};

class CSimTesterDoors {
public:
    static constexpr int PACKETS_PER_SECOND = 50;

    // False, keeping no step, when the text is not such a list.
    bool SetSteps(const std::string& text);
    bool Empty() const { return m_vecSteps.empty(); }
    // One "Sensor" packet: the steps that are due now, in their order.
    std::vector<SimDoorStep_t> Step();

private:
    std::vector<SimDoorStep_t> m_vecSteps;
    size_t m_nNext = 0;
    int m_nPackets = 0;
};
