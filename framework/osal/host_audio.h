#pragma once
// The ALSA configuration the program's sound devices come from. The host build names the root's
// own file (ROOT/usr/rcfg/sim/asound.conf, the simulated devices) and nothing else, so the
// machine's configuration and sound cards are never reached; the target build gives null: ALSA's
// own configuration. Returns `buffer`, or null (target build, or the result does not fit).
const char* HOST_AudioConfigPath(char* buffer, int size);
