#pragma once
// For the data-set tests: the lines of an audio folder's list.txt (name, voice, pitch, rate, peak
// level, noise, SNR, the text spoken). The text-to-speech set gives its engine's speed as the rate
// and "-" as the pitch, read here as -1.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ListEntry {
    std::string name, voice;
    int pitch, rate;
    double level;
    std::string noise, snr, text;
};

inline std::vector<ListEntry> ReadList(const std::string& folder) {
    std::vector<ListEntry> entries;
    std::ifstream in(folder + "/list.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        EXPECT_EQ(f.size(), 8u) << line;
        if (f.size() == 8)
            entries.push_back({f[0], f[1], f[2] == "-" ? -1 : std::stoi(f[2]), std::stoi(f[3]),
                               std::stod(f[4]), f[5], f[6], f[7]});
    }
    return entries;
}
