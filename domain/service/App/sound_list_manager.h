#pragma once
// The application's catalogue of recorded prompts. The parameters of "/App" map each prompt name
// to its file in the selected sound set ("/usr/SNDDATA", a symbolic link to "/usr/SNDDATA<n>");
// optional variants "/usr/SNDDATA/EXTRA/<name>_<k>.snd" let the robot vary what it says. The
// catalogue picks the file and asks "/Playback" to play it. One per "/App" process, used on the
// application's service thread only.
#include "App/sound_list.h"

class AService;
class CPlaybackServiceMessage;

// PlaySound's choice: 0 the main file, 1 a variant when the prompt has any.
enum eSoundPlayOption_t { eSOUND_PLAY_MAIN = 0, eSOUND_PLAY_EXTRA = 1 };

class CSoundListManager {
public:
    // Variant byte of a prompt: the variant count in bits 0-6, bit 7 when the main file is missing.
    static constexpr unsigned char MAIN_MISSING = 0x80;
    // Sound files are raw 16-bit mono PCM at 16 kHz.
    static constexpr int BYTES_PER_MS = 32;

    static CSoundListManager* GetInstance();
    static void RelaseInstance();
    static const char* GetSoundName(int sound);

    virtual ~CSoundListManager();
    CSoundListManager(const CSoundListManager&) = delete;
    CSoundListManager& operator=(const CSoundListManager&) = delete;

    void SetService(AService* service);
    void UpdateSoundList();
    // 0 on success, negative on failure: `which` 0 the next set, 1 the first, 2 the second.
    int ChangeSoundList(int which);

    int PlaySound(eSoundList_t sound, eSoundPlayOption_t option, int parameter);
    int PlayEmergencySound(eSoundList_t sound, int parameter);
    // Variant 0 is the main file, n the extra file n - 1.
    int PlaySoundForcibly(eSoundList_t sound, unsigned int variant, int parameter);
    // 0, -1 (refused), -2 (a character without a prompt), -3 (longer than `length`).
    int PlayNumberString(const char* text, int length);

    const char* GetSoundFilePath(eSoundList_t sound);
    int GetSoundLengthMS(eSoundList_t sound, unsigned int variant);
    int GetSelectedSoundList() const { return m_nSelectedSoundList; }
    unsigned char GetVariantByte(eSoundList_t sound) const;
    void SetMute(int mute) { m_nMute = mute != 0; }
    void SetExtraSoundPlay(int extra) { m_nExtraSound = extra != 0; }
    int GetExtraSoundPlay() const { return m_nExtraSound; }

    // Points the link "/usr/SNDDATA" at `target`: 0, or -1 target missing, -2 target a link,
    // -3 target neither file nor folder, -4 link name not a link, -5 the link not re-created
    // (the previous link then stays).
    static int RepointLink(const char* target, const char* link);

private:
    CSoundListManager() = default;
    static bool IsInRange(int sound);
    // The robot path of variant `variant` (0 the main file); false when there is none.
    bool VariantPath(int sound, unsigned int variant, char* path, int size) const;
    int SendChosen(int sound, int option, int parameter);
    int Send(const char* path, int parameter);
    int ReadSelectedSet();

    static CSoundListManager* m_pInstance;
    static const char* const m_pSoundID[SND_MAX];

    AService* m_poService = nullptr;
    CPlaybackServiceMessage* m_poPlayback = nullptr;
    int m_nMute = 0;
    int m_nExtraSound = 0;
    int m_nSelectedSoundList = -1;
    const char* m_apcPath[SND_MAX] = {};
    unsigned char m_anVariant[SND_MAX] = {};
};
