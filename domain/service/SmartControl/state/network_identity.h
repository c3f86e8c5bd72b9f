#pragma once
// The robot's own access point as the NFC tag and the registration answer give it: settings of
// "/usr/rcfg/apStarter.conf" ("key=value" lines) and the MAC address text.
#include <string>

class CWIFIDriver;

constexpr const char* AP_CONFIG_PATH = "/usr/rcfg/apStarter.conf";

// The whole value of the line that begins with `key` and "=" (not a key that merely ends in
// it), to the end of that line; false when the file or the key is missing.
bool NET_ReadApSetting(const char* key, std::string* value);
// The interface's MAC address as "xx:xx:xx:xx:xx:xx"; "null" when it cannot be read.
std::string NET_MacAddressText(CWIFIDriver* wifi);
