#pragma once
// Field parsing shared by the room reader and the robot configuration: whitespace tokens,
// '#' comments, strict numbers (decimal with fraction, or 0x hex) and comma lists.
#include <string>
#include <vector>

// The tokens of one line with its comment removed.
std::vector<std::string> SIMTEXT_Tokens(const std::string& line);
// The whole text must be a number; 1 on success, 0 otherwise.
int SIMTEXT_Number(const std::string& text, double* value);
// Exactly count comma-separated numbers; 1 on success.
int SIMTEXT_NumberList(const std::string& text, int count, double* values);
// Splits "key=value"; 1 when the token has a '=' with a non-empty key.
int SIMTEXT_KeyValue(const std::string& token, std::string* key, std::string* value);
