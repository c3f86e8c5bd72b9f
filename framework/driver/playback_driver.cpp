/*
 * Passes writes and speaker requests to the PLAYBACK_ functions with the handle Open stored. Close
 * keeps that handle, so writes still work after it.
 */
#include "driver/playback_driver.h"

#include "driver/playback.h"
#include "osal/debug.h"

int CPlaybackDriver::Open(char const*, int parameter) {
    const int nResult = PLAYBACK_Open(&m_cTargetDev, parameter);
    // A failed reopen leaves the earlier handle in place, so this reports only when there was
    // none.
    if (nResult < 0 && m_cTargetDev == nullptr)
        DEBG_AssertFailed("m_cTargetDev != reinterpret_cast<PLAYBACK_T>(-1)", "CPlaybackDriver::Open",
                          __LINE__);
    return nResult;
}

int CPlaybackDriver::Close() {
    return 0;
}

int CPlaybackDriver::Read(char*, unsigned int, int) {
    return 0;
}

int CPlaybackDriver::Write(char* buffer, unsigned int, int) {
    // The caller's block is updated in place.
    return PLAYBACK_Write(m_cTargetDev, reinterpret_cast<PlaybackBlock_t*>(buffer));
}

int CPlaybackDriver::Control(unsigned int code, void*) {
    return PLAYBACK_Control(m_cTargetDev, code);
}

int CPlaybackDriver::Wait(int) {
    return 0;
}
