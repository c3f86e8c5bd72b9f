#pragma once
// Sound sets for tests: prompt files of a short tone (raw 16-bit mono PCM at 16 kHz) written
// into the test's root as "/usr/SNDDATA<set>/<name>.snd", and the parameters of "/App" that
// name them through the link "/usr/SNDDATA".
#include <string>
#include <utility>
#include <vector>

namespace app_test {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Writes the set's folder with one file of `ms` milliseconds per prompt of `names` (all 128
// when empty); returns the parameters naming them.
Parameters WriteSoundSet(int set, const std::vector<std::string>& names = {}, int ms = 100);
// The bytes of a tone of `ms` milliseconds.
std::string ToneBytes(int ms);
// Writes a file of `ms` milliseconds at the robot path `robotPath`.
void WriteTone(const std::string& robotPath, int ms);
// Where the robot path lies on this machine.
std::string HostPath(const std::string& robotPath);

}  // namespace app_test
