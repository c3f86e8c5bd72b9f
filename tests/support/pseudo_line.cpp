/*
 * Makes a pseudo-terminal and a symbolic link that leads from the robot's device path to its slave
 * end. The constructor opens the pair, sets the line and plugs the link in; Ready tells whether
 * all that worked. Hanging up the master and removing the link are separate, so a test can play
 * either fault.
 */
#include "support/pseudo_line.h"

#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>

#include "osal/host.h"

namespace test_support {

CPseudoLine::CPseudoLine(const char* name, eLineSettings settings)
    : m_strRobotPath(std::string("/dev/") + name) {
    char acSlave[PATH_MAX];
    int nSlave = -1;
    // Returning before Plug leaves the link path empty, so Ready is false.
    if (openpty(&m_nMaster, &nSlave, acSlave, nullptr, nullptr) != 0)
        return;
    if (settings == eLINE_RAW) {
        struct termios stSettings;
        tcgetattr(nSlave, &stSettings);
        cfmakeraw(&stSettings);
        tcsetattr(nSlave, TCSANOW, &stSettings);
    }
    // The settings stay with the line while no one holds the slave end.
    close(nSlave);
    m_strSlave = acSlave;
    Plug();
}

CPseudoLine::~CPseudoLine() {
    CloseMaster();
    Unplug();
}

void CPseudoLine::CloseMaster() {
    if (m_nMaster >= 0)
        close(m_nMaster);
    // Makes a second call harmless, such as the destructor's after a test has hung up.
    m_nMaster = -1;
}

void CPseudoLine::Plug() {
    char acPath[PATH_MAX];
    HOST_ResolvePath("/dev", acPath, sizeof(acPath));
    mkdir(acPath, 0755);
    HOST_ResolvePath(m_strRobotPath.c_str(), acPath, sizeof(acPath));
    // symlink does not replace an existing entry, so a link left from before has to go first.
    unlink(acPath);
    m_strLink = symlink(m_strSlave.c_str(), acPath) == 0 ? acPath : "";
}

void CPseudoLine::Unplug() {
    if (!m_strLink.empty())
        unlink(m_strLink.c_str());
}

}  // namespace test_support
