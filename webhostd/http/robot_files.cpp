#include "http/robot_files.h"

#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "osal/host.h"

namespace {

std::string OnHost(const std::string& robotPath) {
    char acPath[PATH_MAX];
    return HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

bool IsFolder(const std::string& robotPath) {
    struct stat info;
    const std::string path = OnHost(robotPath);
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string http_parameter_folder() {
#if !CLEANER_TARGET_BUILD
    if (IsFolder("/usr/rcfg/sim/params"))
        return "/usr/rcfg/sim/params/";
#endif
    return "/usr/rcfg/";
}

std::string http_robot_parameter(const char* fileName, const char* name, const char* fallback) {
    std::ifstream in(OnHost(http_parameter_folder() + fileName), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty())
        return fallback;
    CParameterList list;
    ParameterForStream(&list, text.str().c_str());
    const char* value = list.GetValue(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string http_statistics_file() {
    return http_robot_parameter("BlackBox.xml", "SAVE_PATH", "/usr/data/blackbox/") +
           http_robot_parameter("BlackBox.xml", "STATISTIC_FILENAME", "BlackBoxStatistic.xml");
}

std::string http_saved_map_file() {
    return http_robot_parameter("App.xml", "PATH_MAP_REUSE", "/usr/data/MapReuseNavi");
}
