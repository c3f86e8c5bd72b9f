#pragma once
// Messages of the playback service "/Playback": sound files and texts to play, the speaker
// control and mute, and the begin and end of every sound on "PlaybackState".
#include "message/service_message.h"

enum ePlaybackServiceMessage_t {
    ePLAYBACKSERVICE_PUBLISH_PLAYDONE = 0xA03,
    ePLAYBACKSERVICE_PUBLISH_PLAYBEGIN = 0xA04,
    ePLAYBACKSERVICE_REQUEST_CONTROL = 0xA05,
    ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE = 0xA06,
    ePLAYBACKSERVICE_REQUEST_PLAY_STRING = 0xA07,
    ePLAYBACKSERVICE_REQUEST_PLAY_TEXTFILE = 0xA08,
    ePLAYBACKSERVICE_REQUEST_SET_MUTE = 0xA09,
};

constexpr int PLAYBACK_TEXT_SIZE = 150;

// Payload of a play request.
struct PlaybackPlayText_t {
    char m_acText[PLAYBACK_TEXT_SIZE];  // file name or text, zero-terminated
};
static_assert(sizeof(PlaybackPlayText_t) == 150, "play request is 150 bytes");

class CPlaybackServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 152;

    CPlaybackServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CPlaybackServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CPlaybackServiceMessage() override = default;

    int PlaybackSendControl(int value);
    // Parameter 1 queues the sound, 0 plays it at once. -1 for a null name or one of
    // PLAYBACK_TEXT_SIZE characters or more (it would not fit with its zero); nothing is sent.
    int PlaybackSendSoundFilePlay(const char* name, int option);
    // As PlaybackSendSoundFilePlay, for a text to speak.
    int PlaybackSendStringPlay(const char* text, int option);
    int PlaybackSendSetMute(int value, int flag);

    int PlaybackPublishPlayDone(int value);
    int PlaybackPublishPlayBegin(int value);

    // Of a received play request: the zero-terminated name or text.
    char* PlaybackGetSoundFileName() { return reinterpret_cast<char*>(GetPayload()); }

private:
    int SendPlay(unsigned short id, const char* text, int option);
    int PublishState(unsigned short id, int value);
};
