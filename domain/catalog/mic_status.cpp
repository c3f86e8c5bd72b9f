/*
 * Packs four energies and four powers into one 32-byte record, prints them and publishes the
 * record as a single message.
 */
#include "catalog/mic_status.h"

#include "message/service_message.h"
#include "osal/debug.h"

int MICSTATUS_Publish(AServiceMessage* message, const char* topic, unsigned short id, const int* energy,
                      const int* power) {
    if (energy == nullptr || power == nullptr)
        return -1;
    MICStatus_t stStatus;
    for (int i = 0; i < MIC_STATUS_CHANNELS; ++i) {
        stStatus.m_anEnergy[i] = energy[i];
        stStatus.m_anPower[i] = power[i];
    }
    DEBG_Print(eDEBG_INFO, "\nE:(%10d,%10d,%10d,%10d),P:(%10d,%10d,%10d,%10d)\n", energy[0], energy[1],
               energy[2], energy[3], power[0], power[1], power[2], power[3]);
    // The payload must be in place before publishing; a negative result here returns -1 without
    // publishing.
    if (message->SetPayload(&stStatus, sizeof(stStatus)) < 0)
        return -1;
    return message->PublishMessage(topic, id, 0, sizeof(stStatus));
}
