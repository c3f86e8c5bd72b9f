// The language processor's developer tools run as outside checks run them: a real process fed
// lines on standard input, in a temporary folder of its own.
#pragma once

#include <string>
#include <vector>

struct ToolOutcome {
    int status;
    std::vector<std::string> lines;
    std::string errors;
};

// Runs `tool --db DB OPTIONS` on `input` (`tool OPTIONS` with an empty DB) in a scratch folder
// of its own.
ToolOutcome RunTool(const std::string& tool, const std::string& input, const std::string& options,
                    const std::string& db);
std::vector<std::string> ToolFields(const std::string& line);

// A line a tool refuses: its options, the line and the words of the message that names it.
struct BadLineCase {
    const char* options;
    std::string line;
    const char* problem;
};
