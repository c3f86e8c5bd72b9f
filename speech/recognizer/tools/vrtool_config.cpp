// vrtool commands over the recogniser's text files: config, kv, tokens. Each loads its file
// with the library and prints what it holds, sorted, one entry per line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/ncfgfile.h"
#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "base/ntokenmap.h"
#include "tools/vrtool_commands.h"

namespace {

// Written by length and not as a C string, so a value that holds a zero byte is still printed
// whole.
void PrintLine(std::string const& sLine) {
    std::fwrite(sLine.data(), 1, sLine.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int VrtoolConfig(int argc, char** argv) {
    // Without --root the file is loaded against the current folder; the engine commands derive the
    // root from the configuration's path instead.
    NString root(".");
    // The option counts only in first place and with exactly one file after it: "--root /data
    // a.cfg" leaves argv[0] as "a.cfg" and argc as 1. Any other mix fails the test below and gives
    // the usage.
    if (argc == 3 && std::strcmp(argv[0], "--root") == 0) {
        root = argv[1];
        argv += 2;
        argc -= 2;
    }
    if (argc != 1 || argv[0][0] == '-')
        return VrtoolCommandUsage("config");
    NConfig config;
    config.load(argv[0], root);
    // Sorted by section, then by option name, byte for byte.
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> options;
    // Kept in a local object, so that the nodes walked below live as long as the loop.
    const NLinkedList<NString> sections = config.sectionNames();
    for (auto* s = sections.firstElement(); s != nullptr; s = s->m_pNext) {
        NConfigSection const& section = config.section(s->m_tValue);
        const NLinkedList<NString> names = section.optionNames();
        for (auto* o = names.firstElement(); o != nullptr; o = o->m_pNext)
            options.push_back({{ToStdString(s->m_tValue), ToStdString(o->m_tValue)},
                               ToStdString(section.sOpt(o->m_tValue))});
    }
    // The pairs are sorted before the brackets are added: section "a" comes before "a b", while
    // sorting the finished lines would put "[a b]" first, a blank being smaller than "]".
    std::sort(options.begin(), options.end());
    for (auto const& option : options)
        PrintLine("[" + option.first.first + "] " + option.first.second + " = " + option.second);
    return 0;
}

int VrtoolKeyValue(int argc, char** argv) {
    if (argc != 1)
        return VrtoolCommandUsage("kv");
    NConfigFile file;
    file.init(argv[0]);
    std::vector<std::pair<std::string, std::string>> settings;
    const NLinkedList<NString> keys = file.getKeys();
    for (auto* k = keys.firstElement(); k != nullptr; k = k->m_pNext)
        settings.push_back({ToStdString(k->m_tValue), ToStdString(file.sOpt(k->m_tValue))});
    std::sort(settings.begin(), settings.end());
    for (auto const& setting : settings)
        PrintLine(setting.first + " = " + setting.second);
    return 0;
}

int VrtoolTokens(int argc, char** argv) {
    if (argc != 1)
        return VrtoolCommandUsage("tokens");
    const NTokenMap map{NString(argv[0])};
    // Unlike the other two commands this one does not sort: the number printed is the token's
    // index in the map, counted from 0.
    for (unsigned int i = 0; i < map.size(); ++i)
        PrintLine(std::to_string(i) + " " + ToStdString(map[i]));
    return 0;
}
