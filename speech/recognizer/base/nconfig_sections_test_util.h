#pragma once
// For the tests of configured parts: an engine configuration as ordered sections of "key value"
// pairs, edited key by key and written out as the text the configuration reader loads.
#include <string>
#include <utility>
#include <vector>

using Sections = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// The named section's options; an absent section is added at the end.
inline std::vector<std::pair<std::string, std::string>>& Section(Sections& sections,
                                                                 std::string const& name) {
    for (auto& section : sections)
        if (section.first == name)
            return section.second;
    sections.push_back({name, {}});
    return sections.back().second;
}

// Sets a key (added at the end when absent) or, with `remove`, takes it out.
inline void Set(Sections& sections, std::string const& section, std::string const& key,
                std::string const& value, bool remove = false) {
    auto& options = Section(sections, section);
    for (auto at = options.begin(); at != options.end(); ++at)
        if (at->first == key) {
            if (remove)
                options.erase(at);
            else
                at->second = value;
            return;
        }
    if (!remove)
        options.push_back({key, value});
}

// "[name]" headers, each followed by its "key: value" lines.
inline std::string ConfigText(Sections const& sections) {
    std::string text;
    for (auto const& section : sections) {
        text += "[" + section.first + "]\n";
        for (auto const& option : section.second)
            text += option.first + ": " + option.second + "\n";
    }
    return text;
}
