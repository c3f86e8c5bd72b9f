/*
 * Moves configuration text between the host and the robot's file tree, parses it, and captures
 * what the code under test prints. A test writes its parameter files first, builds a port map, and
 * ends with ReleasePortMap, which removes both the map and its mailboxes.
 */
#include "config/config_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "ipc/mail.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "port/port.h"

void WriteRobotFile(const std::string& robotPath, const std::string& text) {
    char hostPath[PATH_MAX];
    // ASSERT leaves only this helper; the caller carries on with the failure recorded.
    ASSERT_NE(HOST_ResolvePath(robotPath.c_str(), hostPath, sizeof(hostPath)), nullptr) << robotPath;
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.good()) << hostPath;
}

// A file that cannot be opened gives an empty string, not a failure.
std::string ReadHostFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

XMLNode ParseQvrp(const std::string& text) {
    XMLResults results{};
    XMLNode root = XMLNode::parseString(text.c_str(), "QVRP", &results);
    EXPECT_EQ(results.eError, eXMLErrorNone) << XMLNode::getError(results.eError) << " at line "
                                             << results.nLine << ", column " << results.nColumn;
    return root;
}

std::string CaptureOutput(int level, const std::function<void()>& body) {
    const int saved = debug_level;
    DEBG_SetLevel(level);
    // Flushes text printed earlier, which would otherwise end up in the capture.
    fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    std::string output = testing::internal::GetCapturedStdout();
    DEBG_SetLevel(saved);
    return output;
}

void ReleasePortMap() {
    // Every port of the map is a mailbox this process opened or created: a local service's
    // own or the broker's of another node's service.
    std::set<std::string> mailboxes;
    // Names are gathered before DeletePortMap, while the ports still exist. The set keeps a
    // broker's mailbox, shared by several services, from being destroyed twice.
    for (const auto& service : CPortMap::GetInstance()->GetServiceMap()) {
        IPort* port = service.second->GetPort();
        if (port == nullptr)
            continue;
        const std::string address = port->GetName();
        // Cuts at the colon; without one the whole name stays.
        mailboxes.insert(address.substr(0, address.find(':')));
    }
    EXPECT_EQ(DeletePortMap(), 0);
    for (const std::string& name : mailboxes)
        MAIL_Destroy(name.c_str());
}
