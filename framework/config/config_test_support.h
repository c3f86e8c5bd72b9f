#pragma once
// Helpers of the configuration tests: files under the robot root, parsing, captured output.
#include <functional>
#include <string>

#include "xml/xml_node.h"

// Writes `text` to the robot path (resolved under CLEANER_ROOT), creating its folders.
void WriteRobotFile(const std::string& robotPath, const std::string& text);
// The whole file of this machine's path; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
// The "QVRP" element of a document; fails the calling test on any parse error or warning.
XMLNode ParseQvrp(const std::string& text);
// DeletePortMap, then removes the mailboxes that the map's ports opened.
void ReleasePortMap();
// Runs `body` at the given debug level and returns what it printed on standard output.
std::string CaptureOutput(int level, const std::function<void()>& body);
