/*
 * Plays one block of job data per DoProcess call, writing until the device reports an end or
 * DoFinalize clears the running flag from another thread, and then wakes the handler through the
 * semaphore.
 */
#include "Playback/playback_work.h"

#include <cstring>

#include "Playback/playback_names.h"
#include "catalog/playback_service_message.h"
#include "driver/idevice_driver.h"
#include "osal/debug.h"
#include "osal/task.h"

CPlaybackWork::CPlaybackWork()
    : m_nRunning(0), m_piPlaybackDevice(nullptr), m_stBlock{}, m_poMessage(nullptr), m_nEnded(0) {
    if (m_oPlayerSemaphore.Open(PLAYBACK_PLAYER_SEMAPHORE) != 0)
        DEBG_Print(eDEBG_ERROR,
                   "CPlaybackWork: %s does not open: the handler will not see the ends of sounds\n",
                   PLAYBACK_PLAYER_SEMAPHORE);
}

void CPlaybackWork::DoProcess(const char* data, int length) {
    m_nRunning = 1;
    // A block refused here publishes neither begin nor done, yet its end is posted like any other.
    if (data != nullptr && length == static_cast<int>(sizeof(m_stBlock)) && m_piPlaybackDevice != nullptr) {
        std::memcpy(&m_stBlock, data, sizeof(m_stBlock));
        m_piPlaybackDevice->Control(ePLAYBACK_CONTROL_POWER_ON, nullptr);
        DEBG_Print(eDEBG_INFO, "CPlaybackWork::DoProcess ... Before m_piPlaybackDevice->Write\n");
        if (m_poMessage != nullptr)
            m_poMessage->PlaybackPublishPlayBegin(0);
        while (m_nRunning == 1) {
            // The same block goes in at each turn: 0 asks for another turn, any other result ends
            // the loop.
            if (m_piPlaybackDevice->Write(reinterpret_cast<char*>(&m_stBlock), sizeof(m_stBlock), 0) != 0)
                break;
            TASK_Delay(1, 0);
        }
        if (m_poMessage != nullptr)
            m_poMessage->PlaybackPublishPlayDone(0);
        DEBG_Print(eDEBG_INFO, "CPlaybackWork::DoProcess ... After  m_piPlaybackDevice->Write\n");
        m_piPlaybackDevice->Control(ePLAYBACK_CONTROL_POWER_OFF, nullptr);
    } else {
        DEBG_Print(eDEBG_ERROR,
                   "CPlaybackWork::DoProcess: a block of %d bytes is no sound (%d expected): not played\n",
                   length, static_cast<int>(sizeof(m_stBlock)));
    }
    // The end is still posted, so that the handler goes on with the list.
    m_nEnded = 1;
    // Posted after the flag is set, so that a handler woken by it already finds HasEnded true.
    m_oPlayerSemaphore.Post();
    m_nRunning = 0;
}

// Does not interrupt a Write in progress; the loop tests the flag after that call and the delay.
int CPlaybackWork::DoFinalize() {
    m_nRunning = 0;
    return 0;
}
