#pragma once
// The server as a local client of the robot program's JSON link: a handshake on port 4002, the
// command connection on port 4000 once the robot answers ENABLE, a keep-alive every 5 s, and the
// robot's status messages kept as the RobotStatus values the pages show.

void json_start();
// Sends one command: 0 when it went out on the command connection (or the text is empty); -1
// when the text is longer than 512 bytes or there is no command connection to take it.
int json_send(const char* text);

// RobotStatus: the last value received under `name` (ROBOT_STATE, TURBO, REPEAT, BATT, MODE,
// NICKNAME, VERSION), or null before the first.
const char* json_status(const char* name);
// BATT x 20 as text, or null.
const char* json_battery_percent();
// 0 when the command connection opened, then its age in seconds at the last data; -1 once lost.
int json_connection_time();
