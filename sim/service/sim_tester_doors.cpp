/*
 * Turns a list of timed door actions into packet numbers once, then hands them out as packets are
 * counted. SetSteps must come before the first Step, as it restarts the count.
 */
#include "service/sim_tester_doors.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// A run lasts hours at the most; a door step later than a day is a typing error.
constexpr double kLatestSeconds = 24.0 * 3600.0;

}  // namespace

bool CSimTesterDoors::SetSteps(const std::string& text) {
    std::vector<SimDoorStep_t> steps;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::istringstream one(word);
        double seconds = -1.0;
        std::string action;
        int door = 0;
        char colon = 0;
        // The eof test refuses trailing text such as "1x". One bad word drops the whole list,
        // including steps set earlier.
        if (!(one >> seconds >> colon) || colon != ':' || !std::getline(one, action, ':') || !(one >> door) ||
            !one.eof() || !(seconds >= 0.0 && seconds <= kLatestSeconds) || door < 1 ||
            (action != "shut" && action != "open")) {
            m_vecSteps.clear();
            m_nNext = 0;
            return false;
        }
        steps.push_back(
            {static_cast<int>(std::lround(seconds * PACKETS_PER_SECOND)), door, action == "shut"});
    }
    // Stable, so steps due at the same packet keep their order in the text.
    std::stable_sort(steps.begin(), steps.end(), [](const SimDoorStep_t& a, const SimDoorStep_t& b) {
        return a.m_nPacket < b.m_nPacket;
    });
    m_vecSteps = steps;
    m_nNext = 0;
    m_nPackets = 0;
    return true;
}

std::vector<SimDoorStep_t> CSimTesterDoors::Step() {
    ++m_nPackets;
    std::vector<SimDoorStep_t> due;
    // Uses <= because a step at 0 seconds has packet 0, while counting starts at 1.
    while (m_nNext < m_vecSteps.size() && m_vecSteps[m_nNext].m_nPacket <= m_nPackets)
        due.push_back(m_vecSteps[m_nNext++]);
    return due;
}
