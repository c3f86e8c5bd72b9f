#pragma once
// Shared by the world's tests: room files written under the test's CLEANER_ROOT, and a world
// driven tick by tick with a fixed wheel command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "world/sim_world.h"

// Writes text as a room file in the test's root folder and returns its path.
inline std::string WriteRoomFile(const std::string& name, const std::string& text) {
    const char* root = std::getenv("CLEANER_ROOT");
    const std::string path = std::string(root ? root : "/tmp") + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Loads a room given as text; noise off unless the text says otherwise.
inline void LoadRoom(CSimWorld* world, const std::string& name, const std::string& text, uint64_t seed = 7) {
    std::string error;
    const std::string path = WriteRoomFile(name, text);
    ASSERT_EQ(0, world->Load(path.c_str(), seed, &error)) << error;
}

// Steps n ticks with the command sent before each tick, as the motion service does; collects
// the events.
inline std::vector<DasEvent_t> Drive(CSimWorld* world, int v, int w, int ticks,
                                     std::vector<SimTick_t>* out = nullptr) {
    std::vector<DasEvent_t> events;
    for (int i = 0; i < ticks; ++i) {
        world->SetWheelVelocity(v, w);
        const SimTick_t& tick = world->Step();
        events.insert(events.end(), tick.m_asEvents.begin(), tick.m_asEvents.end());
        if (out) {
            out->push_back(tick);
        }
    }
    return events;
}

inline int CountEvents(const std::vector<DasEvent_t>& events, uint32_t code, uint32_t bits) {
    int n = 0;
    for (const DasEvent_t& e : events) {
        n += (e.m_nEventType == code && (e.m_nEventParam & bits) == bits) ? 1 : 0;
    }
    return n;
}
