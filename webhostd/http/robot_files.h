#pragma once
// The robot program's own files as its running parameters name them: the folder it reads its
// parameter files from, the black box's statistics file and the grid map saved for reuse.
#include <string>

// Robot path of the parameter folder, ending in "/": the simulation's "/usr/rcfg/sim/params/" in
// this machine's build when the root holds it, else the robot's "/usr/rcfg/".
std::string http_parameter_folder();
// The value of parameter `name` in the folder's file `fileName` ("BlackBox.xml"), or
// `fallback` when the file or the parameter is missing.
std::string http_robot_parameter(const char* fileName, const char* name, const char* fallback);
// SAVE_PATH followed by STATISTIC_FILENAME of the black box.
std::string http_statistics_file();
// PATH_MAP_REUSE of the application: where the navigation map of the last run from the dock is saved.
std::string http_saved_map_file();
