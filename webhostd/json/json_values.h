#pragma once
// Reading the robot's status messages: the value each RobotStatus name carries in one message.
#include <string>
#include <utility>
#include <vector>

// The values of `names` that the JSON text `message` carries, in the order of `names`, each
// the first one met in the message (also inside the arrays and objects of a summary such as
// CONNECT_INIT). A text value is taken as it is; an answer {"RESPONSE":"Robbie"} gives its text;
// an object of one text member ({"EMERGENCY":"DUSTBIN_FULL"}) gives that member's name. Other
// values, names the message lacks and a message that is no JSON give nothing.
std::vector<std::pair<std::string, std::string>> json_status_values(const std::string& message,
                                                                    const std::vector<std::string>& names);
