/*
 * Fills and sends the playback requests and publishes the begin and end of a sound. Play requests
 * share one path that zeroes the 150-byte record, copies the text and sends the whole record;
 * control and mute send a 4-byte integer instead. The two state publications share a path too,
 * with their value in the payload and parameter 0.
 */
#include "catalog/playback_service_message.h"

#include <cstdint>

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "port/port.h"

namespace {

constexpr const char* kPlaybackStateTopic = "PlaybackState";

}  // namespace

int CPlaybackServiceMessage::PlaybackSendControl(int value) {
    const int32_t nValue = value;
    return SendMessage(ePLAYBACKSERVICE_REQUEST_CONTROL, 0, &nValue, sizeof(nValue),
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CPlaybackServiceMessage::PlaybackSendSoundFilePlay(const char* name, int option) {
    return SendPlay(ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE, name, option);
}

int CPlaybackServiceMessage::PlaybackSendStringPlay(const char* text, int option) {
    return SendPlay(ePLAYBACKSERVICE_REQUEST_PLAY_STRING, text, option);
}

// The player reads the field up to its zero; a cut name would play another file.
int CPlaybackServiceMessage::SendPlay(unsigned short id, const char* text, int option) {
    PlaybackPlayText_t* pstPlay = ClearedPayloadAs<PlaybackPlayText_t>(*this);
    if (pstPlay == nullptr)
        return -1;
    // 149 characters fit with their zero; 150 are refused before anything is sent.
    if (CATALOG_CopyText(pstPlay->m_acText, sizeof(pstPlay->m_acText), text, eCATALOG_TEXT_REFUSE) < 0)
        return -1;
    // Any nonzero option becomes parameter 1, so 5 and -3 both queue the sound.
    return SendMessage(id, option != 0 ? 1 : 0, sizeof(*pstPlay), IPort::IPORT_INFINITE_TIMEOUT);
}

int CPlaybackServiceMessage::PlaybackSendSetMute(int value, int flag) {
    const int32_t nValue = value;
    return SendMessage(ePLAYBACKSERVICE_REQUEST_SET_MUTE, flag != 0 ? 1 : 0, &nValue, sizeof(nValue),
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CPlaybackServiceMessage::PlaybackPublishPlayDone(int value) {
    return PublishState(ePLAYBACKSERVICE_PUBLISH_PLAYDONE, value);
}

int CPlaybackServiceMessage::PlaybackPublishPlayBegin(int value) {
    return PublishState(ePLAYBACKSERVICE_PUBLISH_PLAYBEGIN, value);
}

int CPlaybackServiceMessage::PublishState(unsigned short id, int value) {
    const int32_t nValue = value;
    // The value goes into the buffer first, because the publish call below is given only a length.
    if (SetPayload(&nValue, sizeof(nValue)) < 0)
        return -1;
    return PublishMessage(kPlaybackStateTopic, id, 0, sizeof(nValue));
}
