#include <sys/stat.h>

#include "Playback/playback_message_handle.h"
#include "osal/debug.h"
#include "osal/file.h"

// The path is a robot path like every other: it is resolved under the robot's root, and only a
// regular file is read (a device or a pipe could block the handler or play anything).
int CPlaybackMessageHandle::SetSoundData(const char* name, int16_t* buffer, int maxSamples) {
    if (name == nullptr || buffer == nullptr || maxSamples <= 0)
        return -1;
    if (FILE_Control_GetAttributes(name) != eFILE_ATTR_REGULAR) {
        DEBG_Print(eDEBG_ERROR, "CPlaybackMessageHandle: \"%s\" is no regular file: not played\n", name);
        return -1;
    }
    const FILE_HANDLE hFile = FILE_Open(name, eFILE_READ);
    struct stat status;
    if (hFile == FILE_INVALID_HANDLE || fstat(hFile, &status) != 0 || !S_ISREG(status.st_mode)) {
        DEBG_Print(eDEBG_ERROR,
                   "CPlaybackMessageHandle: \"%s\" does not open as a regular file: not played\n", name);
        if (hFile != FILE_INVALID_HANDLE)
            FILE_Close(hFile);
        return -1;
    }
    const int nRead = FILE_ReadUpTo(hFile, buffer, 2 * maxSamples);
    FILE_Close(hFile);
    if (nRead < 2) {
        DEBG_Print(eDEBG_ERROR, "CPlaybackMessageHandle: \"%s\" holds no whole sample: not played\n", name);
        return -1;
    }
    return nRead / 2;
}
