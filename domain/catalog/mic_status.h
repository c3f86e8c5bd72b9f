#pragma once
// Microphone status, published by the keyword service (0x1204 on "Keyword") and passed on
// unchanged by the sound coordinator (0x1333 on "SoundAck").
#include <cstddef>
#include <cstdint>

class AServiceMessage;

constexpr int MIC_STATUS_CHANNELS = 4;

#pragma pack(push, 1)
struct MICStatus_t {
    int32_t m_anEnergy[MIC_STATUS_CHANNELS];
    int32_t m_anPower[MIC_STATUS_CHANNELS];
};
#pragma pack(pop)
static_assert(sizeof(MICStatus_t) == 32, "microphone status is 32 bytes");
static_assert(offsetof(MICStatus_t, m_anPower) == 16, "microphone status layout");

// Publishes four energies and four powers as message `id` on `topic` (parameter 0) and prints
// them at info level. -1 when either array is null.
int MICSTATUS_Publish(AServiceMessage* message, const char* topic, unsigned short id, const int* energy,
                      const int* power);
