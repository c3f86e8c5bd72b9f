#pragma once
// What the sound coordinator answers: the voice code of a recognition's command index, the
// command of a shop-mode keyword, positions in the rings and the switch parameters.

// Command indexes of the recognition results.
enum eVRListCommand_t {
    VR_LIST_COMMAND_DR5_SSL = 0,  // come here
    VR_LIST_COMMAND_DR5_CLEAN_START = 1,
    VR_LIST_COMMAND_DR5_CLEAN_STOP = 2,
    VR_LIST_COMMAND_DR5_CHARGE = 3,
    VR_LIST_COMMAND_DR5_CLEAN_SPIRAL = 4,
    VR_LIST_COMMAND_DR5_SSL_SPIRAL = 5,  // clean here
    VR_LIST_COMMAND_DR4_CLEAN_START = 6,
    VR_LIST_COMMAND_DR4_CLEAN_STOP = 7,
    VR_LIST_COMMAND_DR4_CHARGE = 8,
    VR_LIST_COMMAND_TIMEOUT = 9,
    VR_LIST_COMMAND_NOMATCH = 10,
    VR_LIST_COMMAND_REJECTED = 11,
    VR_LIST_COMMAND_RECOVERY = 12,  // any other value
};

struct SoundCommand_t {
    int nCode;           // voice code; 0 when the code follows the localisation
    bool bLocalise;      // come here: "/SSL" finds the direction first
    bool bRecovery;      // not a command the robot knows
    const char* pcLine;  // the result line, "%d" the utterance's PCM start for come here
};

// The answer to command index `index` (any value outside 0 to 11 is the recovery).
SoundCommand_t SOUND_CommandForIndex(int index);
// The command index a shop-mode keyword stands for: 0 come here, 1 start, 2 stop, 3 charge;
// any other keyword is the recovery.
int SOUND_ShopCommandIndex(int keywordIndex);

// Where localisation starts: 4,800 frames (0.3 s) into the utterance, wrapped on the ring.
constexpr int SOUND_LOCALISATION_LEAD = 4800;
// The azimuth as published: above 180 degrees it is counted the other way round.
short SOUND_SignedAngle(short azimuth);
// A switch parameter is on only for its exact word; missing or empty is off.
bool SOUND_SwitchOn(const char* value, const char* word);
