#pragma once
// The server's settings files: "KEY=value" lines, "#" comments, lines ended by "\n" or "\r\n".
#include <functional>

// Calls `take` with the key and value of every line that has a "=". A missing file creates its
// folder (mode 0777) for the next save and returns false.
bool http_read_key_file(const char* robotPath,
                        const std::function<void(const char* key, const char* value)>& take);
