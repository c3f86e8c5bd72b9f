/*
 * Maps sound numbers to files and hands them to the playback service. The link /usr/SNDDATA
 * selects one numbered sound set, and each sound has a main file, named by a service parameter,
 * plus optional extras under EXTRA. SetService must run before playing: it creates the playback
 * client, reads or makes the link, collects the main paths and counts the extras. ChangeSoundList
 * moves the link and repeats the count, and the play methods choose a file from those counts.
 */
#include "App/sound_list_manager.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalog/playback_service_message.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "service/aservice.h"

namespace {

constexpr const char* kLink = "/usr/SNDDATA";
// Must match the length of kLink, because the set number is parsed from this offset.
constexpr int kLinkNameLength = 12;  // the set number follows "/usr/SNDDATA"
constexpr int kLinkTargetMax = 64;
constexpr int kPathSize = 256;

// Turns a path on the robot into the path on the host; the buffer must hold kPathSize bytes.
bool Resolve(const char* robotPath, char* buffer) {
    return HOST_ResolvePath(robotPath, buffer, kPathSize) != nullptr;
}

// lstat does not follow a link at the end of the path, so a sound file that is itself a link does
// not count. The set link in the middle of the path is followed.
bool IsRegularFile(const char* robotPath) {
    char acPath[kPathSize];
    struct stat st;
    return Resolve(robotPath, acPath) && lstat(acPath, &st) == 0 && S_ISREG(st.st_mode);
}

// Just the microsecond part, 0 to 999999, which is enough to vary the choice between extras.
unsigned int ClockMicroseconds() {
    struct timeval now;
    HOST_GetTimeOfDay(&now);
    return static_cast<unsigned int>(now.tv_usec);
}

}  // namespace

#define SOUNDLIST_NAME_ENTRY(name) #name,
// The names double as parameter keys and as file names of the extras, and the array is indexed by
// sound number, so the order of the list must match the numbering.
const char* const CSoundListManager::m_pSoundID[SND_MAX] = {SOUNDLIST_LIST(SOUNDLIST_NAME_ENTRY)};
#undef SOUNDLIST_NAME_ENTRY

CSoundListManager* CSoundListManager::m_pInstance = nullptr;

CSoundListManager* CSoundListManager::GetInstance() {
    if (m_pInstance == nullptr)
        m_pInstance = new CSoundListManager();
    return m_pInstance;
}

// Pointers from GetInstance become invalid. A later GetInstance makes a new object, which needs
// SetService again.
void CSoundListManager::RelaseInstance() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

const char* CSoundListManager::GetSoundName(int sound) {
    return IsInRange(sound) ? m_pSoundID[sound] : nullptr;
}

CSoundListManager::~CSoundListManager() {
    delete m_poPlayback;
}

bool CSoundListManager::IsInRange(int sound) {
    return sound >= 0 && sound < SND_MAX;
}

// Returns the number of the set the link points to, or -1 if the link is missing or has another
// form. "/usr/SNDDATA2" gives 2.
int CSoundListManager::ReadSelectedSet() {
    char acLink[kPathSize];
    char acTarget[kPathSize];
    if (!Resolve(kLink, acLink))
        return -1;
    // readlink does not terminate; a target longer than the robot's limit counts as unreadable.
    const ssize_t nLength = readlink(acLink, acTarget, kPathSize - 1);
    // A length that fills the buffer may be a cut-off target, so it is rejected as well.
    if (nLength <= 0 || nLength >= kPathSize - 1)
        return -1;
    acTarget[nLength] = '\0';
    const char* pcTarget = acTarget;
    const char* pcRoot = HOST_GetRoot();
    const size_t nRoot = strlen(pcRoot);
    // RepointLink stores resolved targets, so the host root has to come off before the comparison.
    // A root of "/" is left, as removing it would take away the leading slash.
    if (strcmp(pcRoot, "/") != 0 && strncmp(pcTarget, pcRoot, nRoot) == 0)
        pcTarget += nRoot;
    if (strlen(pcTarget) > static_cast<size_t>(kLinkTargetMax) ||
        strlen(pcTarget) <= static_cast<size_t>(kLinkNameLength) ||
        strncmp(pcTarget, kLink, kLinkNameLength) != 0)
        return -1;
    char* pcEnd = nullptr;
    const long nSet = strtol(pcTarget + kLinkNameLength, &pcEnd, 10);
    // Rejects a target without digits, with text after the number, or with a negative number.
    if (pcEnd == pcTarget + kLinkNameLength || *pcEnd != '\0' || nSet < 0)
        return -1;
    printf("CSoundListManager - read symbolic link ok (%ld) %s\n", nSet, pcTarget);
    return static_cast<int>(nSet);
}

void CSoundListManager::SetService(AService* service) {
    if (service == nullptr) {
        DEBG_ASSERT(service != nullptr);
        return;
    }
    m_poService = service;
    // Created once and owned here; a second SetService keeps the existing client.
    if (m_poPlayback == nullptr)
        m_poPlayback = new CPlaybackServiceMessage(service->GetName(), "/Playback");
    m_nSelectedSoundList = ReadSelectedSet();
    if (m_nSelectedSoundList < 0) {
        printf("CSoundListManager - Set default symbolic link\n");
        if (RepointLink("/usr/SNDDATA0", kLink) != 0)
            printf("CSoundListManager - the link %s to %s could not be made, prompts stay silent\n", kLink,
                   "/usr/SNDDATA0");
        // Set even if the link could not be made, so ChangeSoundList is not refused and can try
        // again later.
        m_nSelectedSoundList = 0;
    }
    AService::Print("SoundListManager - Current SND selected %d\n", m_nSelectedSoundList);
    for (int i = 0; i < SND_MAX; ++i) {
        // Keeps the pointer and not the text, so the parameter values must stay valid while sounds
        // are played.
        m_apcPath[i] = service->GetParameterValue(m_pSoundID[i]);
        if (m_apcPath[i] == nullptr)
            DEBG_Print(eDEBG_ERROR, "SoundListManager - %03d - %s is not exist\n", i, m_pSoundID[i]);
    }
    UpdateSoundList();
}

// Variant 0 is the main file. Extras count from 1 while their file names count from 0, so variant
// 1 ends in "_0.snd". False means no main path is known or the extra's path does not fit.
bool CSoundListManager::VariantPath(int sound, unsigned int variant, char* path, int size) const {
    if (variant == 0) {
        if (m_apcPath[sound] == nullptr)
            return false;
        snprintf(path, static_cast<size_t>(size), "%s", m_apcPath[sound]);
        return true;
    }
    return snprintf(path, static_cast<size_t>(size), "%s/EXTRA/%s_%u.snd", kLink, m_pSoundID[sound],
                    variant - 1) < size;
}

void CSoundListManager::UpdateSoundList() {
    DEBG_Print(eDEBG_INFO, "\nCSoundListManager - UpdateSoundList\n");
    char acPath[kPathSize];
    for (int i = 0; i < SND_MAX; ++i) {
        m_anVariant[i] = 0;
        // A sound without a main path keeps 0, not MAIN_MISSING, and its extras are not counted.
        if (m_apcPath[i] == nullptr)
            continue;
        unsigned int nCount = 0;
        // Counting stops at the first gap: with _0, _1 and _3 present the count is 2. The limit
        // 0x7F keeps the count within the seven bits that SendChosen reads.
        while (nCount < 0x7F && VariantPath(i, nCount + 1, acPath, kPathSize) && IsRegularFile(acPath))
            ++nCount;
        m_anVariant[i] =
            static_cast<unsigned char>(nCount | (IsRegularFile(m_apcPath[i]) ? 0 : MAIN_MISSING));
        if (nCount > 0)
            DEBG_Print(eDEBG_INFO, "%s - %d Extra Sound Data Detected\n", m_pSoundID[i], nCount);
    }
}

// Returns 0 on success, -1 for a target that cannot be resolved or found, -2 if it is a link, -3
// if it is neither file nor directory, -4 if something other than a link occupies the link's
// place, and -5 if creating the link fails.
int CSoundListManager::RepointLink(const char* target, const char* link) {
    char acTarget[kPathSize];
    char acLink[kPathSize];
    char acNew[kPathSize + 8];
    struct stat st;
    if (!Resolve(target, acTarget) || !Resolve(link, acLink) || lstat(acTarget, &st) != 0)
        return -1;
    if (S_ISLNK(st.st_mode))
        return -2;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return -3;
    if (lstat(acLink, &st) == 0 && !S_ISLNK(st.st_mode))
        return -4;
    // The new link is made beside the old one and renamed over it, so that a failure leaves the
    // previous set playing instead of no link at all.
    snprintf(acNew, sizeof(acNew), "%s.new", acLink);
    // A leftover from an interrupted attempt would make symlink fail, as it does not overwrite.
    unlink(acNew);
    if (symlink(acTarget, acNew) != 0 || rename(acNew, acLink) != 0) {
        unlink(acNew);
        DEBG_Print(eDEBG_ERROR, "CSoundListManager - link %s -> %s could not be re-created\n", link, target);
        return -5;
    }
    return 0;
}

// 1 asks for set 0, 2 for set 1, and other values for the next set. If that set cannot be linked,
// set 0 is tried: with sets 0 and 1 present, stepping on from 1 tries 2 and ends at 0.
int CSoundListManager::ChangeSoundList(int which) {
    if (m_nSelectedSoundList < 0)
        return -1;
    int nNew = which == 1 ? 0 : which == 2 ? 1 : m_nSelectedSoundList + 1;
    char acDir[32];
    snprintf(acDir, sizeof(acDir), "%s%d", kLink, nNew);
    printf("Try to Change link %s\n", acDir);
    int nResult = RepointLink(acDir, kLink);
    if (nResult != 0) {
        nNew = 0;
        snprintf(acDir, sizeof(acDir), "%s%d", kLink, nNew);
        printf("loop Change link %s\n", acDir);
        nResult = RepointLink(acDir, kLink);
    }
    if (nResult != 0)
        return nResult;
    // The extras differ between sets, so they are counted again, but not when the set stayed the
    // same.
    if (nNew != m_nSelectedSoundList) {
        m_nSelectedSoundList = nNew;
        printf("SoundListManager - Change link %s => %d\n", acDir, nNew);
        UpdateSoundList();
    }
    return 0;
}

unsigned char CSoundListManager::GetVariantByte(eSoundList_t sound) const {
    return IsInRange(sound) ? m_anVariant[sound] : MAIN_MISSING;
}

int CSoundListManager::Send(const char* path, int parameter) {
    return path == nullptr ? -1 : m_poPlayback->PlaybackSendSoundFilePlay(path, parameter);
}

int CSoundListManager::SendChosen(int sound, int option, int parameter) {
    const unsigned char nVariant = m_anVariant[sound];
    // No main file and no extras leaves nothing to play. This exit also keeps the modulo below
    // from dividing by zero.
    if (nVariant == MAIN_MISSING)
        return -1;
    unsigned int nChoice = 0;
    // With three extras the remainder 0 to 2 becomes variant 1 to 3; variant 0, the missing main
    // file, cannot come up.
    if ((nVariant & MAIN_MISSING) != 0)
        nChoice = ClockMicroseconds() % (nVariant & 0x7F) + 1;
    else if (nVariant > 0 && (option == eSOUND_PLAY_EXTRA || m_nExtraSound != 0))
        nChoice = ClockMicroseconds() % nVariant + 1;
    char acPath[kPathSize];
    return VariantPath(sound, nChoice, acPath, kPathSize) ? Send(acPath, parameter) : -1;
}

int CSoundListManager::PlaySound(eSoundList_t sound, eSoundPlayOption_t option, int parameter) {
    if (!IsInRange(sound) || m_poPlayback == nullptr) {
        DEBG_ASSERT(IsInRange(sound) && m_poPlayback != nullptr);
        return -1;
    }
    if (m_nMute != 0)
        return -1;
    return SendChosen(sound, option, parameter);
}

// Sends the sound even when muted, unlike PlaySound. An extra may still be chosen if m_nExtraSound
// is set or the main file is missing.
int CSoundListManager::PlayEmergencySound(eSoundList_t sound, int parameter) {
    if (!IsInRange(sound) || m_poPlayback == nullptr) {
        DEBG_ASSERT(IsInRange(sound) && m_poPlayback != nullptr);
        return -1;
    }
    return SendChosen(sound, eSOUND_PLAY_MAIN, parameter);
}

// Plays exactly the variant asked for, ignoring mute and the counted extras.
int CSoundListManager::PlaySoundForcibly(eSoundList_t sound, unsigned int variant, int parameter) {
    if (!IsInRange(sound) || m_poPlayback == nullptr) {
        DEBG_ASSERT(IsInRange(sound) && m_poPlayback != nullptr);
        return -1;
    }
    char acPath[kPathSize];
    return VariantPath(sound, variant, acPath, kPathSize) ? Send(acPath, parameter) : -1;
}

// Sends one sound per character, with the remaining length as parameter: "3.5" with length 3 sends
// 3, 2 and 1. It stops with -2 at a character without a sound and -3 when the text exceeds the
// length; sounds sent before that are not taken back.
int CSoundListManager::PlayNumberString(const char* text, int length) {
    if (m_poPlayback == nullptr || text == nullptr || length <= 0 || m_nMute != 0) {
        DEBG_ASSERT(m_poPlayback != nullptr && text != nullptr && length > 0 && m_nMute == 0);
        return -1;
    }
    for (int i = 0; text[i] != '\0'; ++i) {
        if (i >= length)
            return -3;
        int nSound = -1;
        // Relies on the ten digit sounds being numbered consecutively from SND_NUM_0.
        if (text[i] >= '0' && text[i] <= '9')
            nSound = SND_NUM_0 + (text[i] - '0');
        else if (text[i] == '.')
            nSound = SND_NUM_DOT;
        if (nSound < 0 || m_apcPath[nSound] == nullptr)
            return -2;
        Send(m_apcPath[nSound], length - i);
    }
    return 0;
}

const char* CSoundListManager::GetSoundFilePath(eSoundList_t sound) {
    if (!IsInRange(sound)) {
        DEBG_ASSERT(IsInRange(sound));
        return nullptr;
    }
    return m_apcPath[sound];
}

// Estimates the duration from the whole file size divided by the bytes per millisecond. An absent
// file gives 0, an invalid sound number -1.
int CSoundListManager::GetSoundLengthMS(eSoundList_t sound, unsigned int variant) {
    if (!IsInRange(sound)) {
        DEBG_ASSERT(IsInRange(sound));
        return -1;
    }
    char acRobotPath[kPathSize];
    char acPath[kPathSize];
    struct stat st;
    if (!VariantPath(sound, variant, acRobotPath, kPathSize) || !Resolve(acRobotPath, acPath) ||
        stat(acPath, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<int>(st.st_size / BYTES_PER_MS);
}
