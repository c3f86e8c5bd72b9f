#pragma once
// The named objects that tie the service thread, the handler and the player together.

// One count per event the handler must look at: each accepted request, each end of a sound.
constexpr const char* PLAYBACK_PLAYER_SEMAPHORE = "/PlayerSemaphore";
// Guards the play list between the service thread and the handler.
constexpr const char* PLAYBACK_LIST_MUTEX = "/PlayListMutex";
// Posted by the handler loop once it has ended, so that its finalisation can return.
constexpr const char* PLAYBACK_HANDLE_STOP = "/PlaybackHandleStop";
