/*
 * Resolves the path of the simulated ALSA configuration into the caller's buffer, or gives null.
 */
#include "osal/host_audio.h"

#include "osal/host.h"

const char* HOST_AudioConfigPath(char* buffer, int size) {
#if CLEANER_TARGET_BUILD
    (void)buffer;
    (void)size;
    return nullptr;
#else
    return HOST_ResolvePath("/usr/rcfg/sim/asound.conf", buffer, size);
#endif
}
