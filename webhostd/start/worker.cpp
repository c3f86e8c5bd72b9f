#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "console/settings.h"
#include "http/http_server.h"
#include "http/status.h"
#include "json/json_link.h"
#include "mail/mail.h"
#include "osal/host.h"
#include "rd2/rd2.h"
#include "start/start.h"
#include "timer/weekly_timer.h"

namespace {

std::string OnHost(const char* robotPath) {
    char acPath[PATH_MAX];
    return HOST_ResolvePath(robotPath, acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

void RunSetupScript() {
    const std::string script = OnHost("/usr/data/htdocs/setup.net.sh");
    if (access(OnHost("/usr/data/htdocs/lock.setup.net.sh").c_str(), R_OK) == 0 ||
        access(script.c_str(), R_OK) != 0 || script.find('\'') != std::string::npos)
        return;
    HOST_RunCommand(("sh '" + script + "'").c_str());
}

void EnableCoreFiles() {
    const std::string folder = OnHost("/usr/data/tmp");
    mkdir(folder.c_str(), 0777);
    if (chdir(folder.c_str()) != 0)
        return;
    struct rlimit limit = {16777216, 16777216};
    setrlimit(RLIMIT_CORE, &limit);
}

}  // namespace

void main_worker() {
    timer_clear();
    mail_clear_config();
    timer_load();
    mail_load_config();
    http_refresh_lists();
    RunSetupScript();
    if (g_oSettings.coreFiles)
        EnableCoreFiles();
    HOST_RunCommand("ifconfig lo up");
    http_listen(atoi(g_oSettings.portText != nullptr ? g_oSettings.portText : "4471"));
    timer_start();
    json_start();
    rd2_main_loop();
}
