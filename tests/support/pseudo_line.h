#pragma once
// A pseudo-terminal pair whose slave end stands in for the robot's serial device "/dev/<name>":
// a link under the robot root points at it, and the test talks on the master end.
#include <string>

namespace test_support {

enum eLineSettings {
    eLINE_AS_OPENED,  // as openpty made it: canonical input, echo
    eLINE_RAW,        // raw from the start, so that nothing written before a user opens is echoed
};

class CPseudoLine {
public:
    explicit CPseudoLine(const char* name, eLineSettings settings = eLINE_AS_OPENED);
    ~CPseudoLine();
    CPseudoLine(const CPseudoLine&) = delete;
    CPseudoLine& operator=(const CPseudoLine&) = delete;

    bool Ready() const { return m_nMaster >= 0 && !m_strLink.empty(); }
    int Master() const { return m_nMaster; }
    // "/dev/<name>", the path the robot's software opens.
    const char* RobotPath() const { return m_strRobotPath.c_str(); }
    // The slave end on this machine, for looking at the line settings.
    const char* SlavePath() const { return m_strSlave.c_str(); }
    // Hangs up: the slave end's user sees the line end.
    void CloseMaster();
    // Removes the device link (the device is gone) or puts it back.
    void Unplug();
    void Plug();

private:
    std::string m_strRobotPath;
    std::string m_strSlave;
    std::string m_strLink;
    int m_nMaster = -1;
};

}  // namespace test_support
