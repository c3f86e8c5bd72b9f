#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/log.h"
#include "console/settings.h"
#include "http/robot_files.h"
#include "http/status.h"
#include "osal/host.h"
#include "rd2/rd2.h"

namespace {

constexpr size_t kMaxNames = 64;

std::vector<std::string> g_vecBlk;
std::vector<std::string> g_vecBbl;
std::vector<std::pair<std::string, std::string>> g_vecStats;

bool EndsWith(const std::string& name, const char* tail) {
    const size_t length = strlen(tail);
    return name.size() >= length && name.compare(name.size() - length, length, tail) == 0;
}

void ReadNames(const char* folder) {
    DIR* directory = opendir(folder);
    if (directory == nullptr)
        return;
    g_vecBlk.clear();
    g_vecBbl.clear();
    while (const struct dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() < 5)
            continue;
        if (EndsWith(name, ".bbl") && g_vecBbl.size() < kMaxNames)
            g_vecBbl.push_back(name);
        else if (EndsWith(name, ".blk") && g_vecBlk.size() < kMaxNames)
            g_vecBlk.push_back(name);
    }
    closedir(directory);
    std::sort(g_vecBlk.rbegin(), g_vecBlk.rend());
    std::sort(g_vecBbl.rbegin(), g_vecBbl.rend());
}

// One statistics line: <ELEMENT attr="value" ...> or <ELEMENT attr="value" .../>.
void ReadStatLine(char* line) {
    line[strcspn(line, "\r\n")] = '\0';
    char* open = strchr(line, '<');
    if (open == nullptr || strchr(line, '=') == nullptr)
        return;
    std::string text(open + 1);
    if (text.empty() || (text.back() != '/' && text.back() != '>'))
        return;
    text.pop_back();
    const size_t nameEnd = text.find_first_of(" \t");
    const std::string element = text.substr(0, nameEnd);
    size_t at = nameEnd;
    while (at != std::string::npos && at < text.size()) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            break;
        const size_t equal = text.find('=', at);
        if (equal == std::string::npos || equal + 1 >= text.size() || text[equal + 1] != '"')
            break;
        const std::string attribute = text.substr(at, equal - at);
        std::string value;
        size_t pc = equal + 2;
        for (; pc < text.size() && text[pc] != '"'; ++pc) {
            if (text[pc] == '\\' && pc + 1 < text.size())
                ++pc;
            value += text[pc];
        }
        g_vecStats.emplace_back("CLREC:" + element + "." + attribute, value);
        at = pc + 1;
    }
}

void ReadStatistics(const char* path) {
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return;
    g_vecStats.clear();
    char acLine[512];
    while (fgets(acLine, sizeof(acLine), file) != nullptr)
        ReadStatLine(acLine);
    fclose(file);
}

void Refresh(Timer*, int) {
    http_refresh_lists();
}

}  // namespace

const char* http_blk_file(int n) {
    return n >= 0 && static_cast<size_t>(n) < g_vecBlk.size() ? g_vecBlk[n].c_str() : nullptr;
}

const char* http_bbl_file(int n) {
    return n >= 0 && static_cast<size_t>(n) < g_vecBbl.size() ? g_vecBbl[n].c_str() : nullptr;
}

const char* http_stat_value(const std::string& key) {
    for (const auto& entry : g_vecStats) {
        if (entry.first == key)
            return entry.second.c_str();
    }
    return nullptr;
}

void http_refresh_lists() {
    rd2_timer_add(28000, Refresh, 0);
    if (g_iSendFileInProgress > 0)
        return;
    char acPath[PATH_MAX];
    http_log(eLOG_DEBUG, "refresh blk/bll file list\r\n");
    if (HOST_ResolvePath("/usr/data/blackbox", acPath, sizeof(acPath)) != nullptr)
        ReadNames(acPath);
    http_log(eLOG_DEBUG, "refresh statistic values\r\n");
    // The black box's own statistics file, where its parameters put it.
    if (HOST_ResolvePath(http_statistics_file().c_str(), acPath, sizeof(acPath)) != nullptr)
        ReadStatistics(acPath);
}
