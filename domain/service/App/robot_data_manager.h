/*
 * Holds the robot's state in one plain record behind inline setters and getters, with a few flags
 * and the reservation words kept beside it. SetDefault and LoadRobotData replace the record as a
 * whole, whereas the members outside it have their own lifetime: loading leaves them untouched.
 * The mode setters, the wheel bits and the reservation word carry rules of their own and are
 * written out of line. No member function takes a lock, so calls from several threads need
 * ordering by the caller.
 */
#pragma once
// The application's one picture of the robot: modes, robot state, battery and dock state, error
// flags, the user's settings and the reservations. It also builds the 13-byte packet that "/DAS"
// shows on the robot's display and decides which error the robot reports.
#include <cstdint>

// Planning modes: the kind of work the robot does or is about to do.
enum ModePlanning {
    // The numbers matter: ModeDisplayOf maps 1 to 7 to a display byte, and with 0 or 8 to 11 the
    // packet falls back to GetModeDisplay. Selection and cleaning modes go through the same
    // mapping.
    eMODE_PLANNING_UNKNOWN = 0,
    eMODE_PLANNING_SB = 1,
    eMODE_PLANNING_ZZ = 2,
    eMODE_PLANNING_SPOT = 3,
    eMODE_PLANNING_MACRO = 4,
    eMODE_PLANNING_MACRO_SECTOR = 5,
    eMODE_PLANNING_HOMING = 6,
    eMODE_PLANNING_DOCKING = 7,
    eMODE_PLANNING_COMEHERE = 8,
    eMODE_PLANNING_PATROL = 9,
    eMODE_PLANNING_PAUSE = 10,
    eMODE_PLANNING_SMARTVOICE = 11,
};

// The last byte written is index 12, the battery level, so a further byte needs a larger size
// here.
constexpr int DASHBOARD_PACKET_SIZE = 13;

// Compared whole before and after each message, so every field is a plain value.
struct RobotData_t {
    int8_t nModePlanning;
    int8_t nModeCleaning;
    int8_t nModeSelection;
    // Follows the selection when that becomes 1 or 2, and so remembers the last of the two while 3
    // is selected.
    int8_t nModeSelMajor;
    // 0 is off; switched on, it holds the enable mode, 1 or 2. The packet reduces it to 0 or 1.
    int8_t nVoiceRecognition;
    int8_t nBatteryLevel;
    // The value 2 makes the mode byte blink in robot state 5.
    int8_t nRecoveryRequired;
    // 0 lets ChangeModeSelection offer mode 3; other values skip it.
    int8_t nDockState;
    uint8_t nRobotState;
    int8_t nRobotLift;
    // Bit 0x10 left wheel stuck, 0x20 right wheel stuck, 0x40 encoder error, bits 0 to 3 the
    // encoder code.
    uint8_t nWheelStatus;
    // Raises the turbo byte of the packet from 1 to 2 while turbo is on; without turbo the byte
    // stays 0.
    int8_t nWorkingCondition;
    // The value 2 counts as an error, here and in nSuction.
    int8_t nAgitator;
    int8_t nSuction;
    // 0 removed, 1 in place, 2 full; SetDefault chooses 1 so that a reset robot reports no dust
    // bin error.
    int8_t nDustBin;
    int8_t nMopAttached;
    int8_t nKeyLock;
    int8_t nRepeat;
    int8_t nTurbo;
    int8_t nMute;
    uint8_t nFloorState;
    int8_t nAutoRecleaning;
    // Selects the slot for the reservation accessors. It must stay below the slot count, which
    // SetReservationIndex checks.
    int8_t nReservationIndex;
    int8_t nJoyState;
    // The 24 one-byte fields before it put this at an even offset, and eight more follow, so the
    // record has no padding. Keep it that way when adding fields, or a bytewise comparison could
    // see differences in unused bytes.
    int16_t nAngleComeHere;
    int8_t nRobotStuck;
    int8_t nVoiceRecognitionState;
    int8_t nCurrentTurboMode;
    int8_t nBeginAtStation;
    int8_t nNetworkConnection;
    int8_t nRegisterMode;
    int8_t nAckAvailable;
    int8_t nMajorCleanComplete;
};

class CRobotDataManager {
public:
    // Upper limit and also the fallback for a slot count outside 1 to 10.
    static constexpr int MAX_RESERVATION_SLOTS = 10;

    explicit CRobotDataManager(signed char reservationSlots);
    virtual ~CRobotDataManager();
    // The object owns three heap blocks through raw pointers; a copied object would delete them a
    // second time.
    CRobotDataManager(const CRobotDataManager&) = delete;
    CRobotDataManager& operator=(const CRobotDataManager&) = delete;

    void SetDefault();
    // Points at the live record, so a before-and-after comparison needs a copy of the contents
    // taken first.
    const RobotData_t* GetRobotData() const { return m_pstRobotData; }
    void LoadRobotData(const RobotData_t* data);

    void SetModePlanning(signed char v) { m_pstRobotData->nModePlanning = v; }
    signed char GetModePlanning() const { return m_pstRobotData->nModePlanning; }
    void SetModeCleaning(signed char v) { m_pstRobotData->nModeCleaning = v; }
    signed char GetModeCleaning() const { return m_pstRobotData->nModeCleaning; }
    void SetModeSelection(signed char v);
    signed char GetModeSelection() const { return m_pstRobotData->nModeSelection; }
    signed char GetModeMajorCleaning() const { return m_pstRobotData->nModeSelMajor; }
    signed char ChangeModeSelection();
    // Turns a selection of 3 back into the last major mode, 1 or 2, without stepping through
    // ChangeModeSelection.
    void ArrangeModeSelection() { m_pstRobotData->nModeSelection = m_pstRobotData->nModeSelMajor; }

    signed char GetVoiceRecognition() const { return m_pstRobotData->nVoiceRecognition; }
    signed char ToggleVoiceRecognition();
    // Takes effect the next time voice recognition is switched on; a value already stored in the
    // record does not change. SetDefault keeps this mode.
    void SetVoiceRecognitionShopMode() { m_nVoiceRecognitionEnableMode = 2; }
    unsigned char GetVoiceRecognitionEnableMode() const { return m_nVoiceRecognitionEnableMode; }

    void SetBatteryLevel(signed char v) { m_pstRobotData->nBatteryLevel = v; }
    signed char GetBatteryLevel() const { return m_pstRobotData->nBatteryLevel; }
    void SetRecoveryRequired(signed char v) { m_pstRobotData->nRecoveryRequired = v; }
    signed char GetRecoveryRequired() const { return m_pstRobotData->nRecoveryRequired; }
    void SetDockState(signed char v) { m_pstRobotData->nDockState = v; }
    signed char GetDockState() const { return m_pstRobotData->nDockState; }
    unsigned char SetRobotState(unsigned char v) { return m_pstRobotData->nRobotState = v; }
    unsigned char GetRobotState() const { return m_pstRobotData->nRobotState; }
    // Keeps the low four bits, so 0x11 is stored as 1 and 0x10 as 0, which counts as not lifted.
    void SetRobotLift(signed char v) { m_pstRobotData->nRobotLift = static_cast<int8_t>(v & 0x0F); }
    signed char GetRobotLift() const { return m_pstRobotData->nRobotLift; }

    void SetWheelStuckLeft(signed char v);
    void SetWheelStuckRight(signed char v);
    void SetWheelEncoderError(signed char code);
    int GetWheelStuckLeft() const { return (m_pstRobotData->nWheelStatus & 0x10) != 0; }
    int GetWheelStuckRight() const { return (m_pstRobotData->nWheelStatus & 0x20) != 0; }
    int GetWheelEncoderError() const;
    void ResetEmergencyStatus();

    void SetWorkingCondition(signed char v) { m_pstRobotData->nWorkingCondition = v; }
    signed char GetWorkingCondition() const { return m_pstRobotData->nWorkingCondition; }
    void SetAgitator(signed char v) { m_pstRobotData->nAgitator = v; }
    signed char GetAgitator() const { return m_pstRobotData->nAgitator; }
    void SetSuction(signed char v) { m_pstRobotData->nSuction = v; }
    signed char GetSuction() const { return m_pstRobotData->nSuction; }
    void SetDustBin(signed char v) { m_pstRobotData->nDustBin = v; }
    signed char GetDustBin() const { return m_pstRobotData->nDustBin; }
    void SetMopAttached(signed char v) { m_pstRobotData->nMopAttached = v; }
    signed char GetMopAttached() const { return m_pstRobotData->nMopAttached; }
    void SetKeyLock(signed char v) { m_pstRobotData->nKeyLock = v; }
    signed char GetKeyLock() const { return m_pstRobotData->nKeyLock; }
    // 1 minus the value swaps 0 and 1, so the stored value must be one of those; 2 would turn into
    // -1. The repeat and mute toggles follow the same rule.
    signed char ToggleKeyLock() {
        return m_pstRobotData->nKeyLock = static_cast<int8_t>(1 - m_pstRobotData->nKeyLock);
    }
    void SetRepeat(signed char v) { m_pstRobotData->nRepeat = v; }
    signed char GetRepeat() const { return m_pstRobotData->nRepeat; }
    signed char ToggleRepeat() {
        return m_pstRobotData->nRepeat = static_cast<int8_t>(1 - m_pstRobotData->nRepeat);
    }
    void SetTurbo(signed char v) { m_pstRobotData->nTurbo = v; }
    signed char GetTurbo() const { return m_pstRobotData->nTurbo; }
    signed char GetMute() const { return m_pstRobotData->nMute; }
    signed char ToggleMute() {
        return m_pstRobotData->nMute = static_cast<int8_t>(1 - m_pstRobotData->nMute);
    }
    void SetFloorState(unsigned char v) { m_pstRobotData->nFloorState = v; }
    unsigned char GetFloorState() const { return m_pstRobotData->nFloorState; }
    void SetAutoRecleaning(signed char v) { m_pstRobotData->nAutoRecleaning = v; }
    signed char GetAutoRecleaning() const { return m_pstRobotData->nAutoRecleaning; }
    // Returns the index, or -1 without changing the current slot when it is negative or not below
    // the slot count.
    int SetReservationIndex(int index);
    signed char GetReservationIndex() const { return m_pstRobotData->nReservationIndex; }
    void SetJoyState(signed char v) { m_pstRobotData->nJoyState = v; }
    signed char GetJoyState() const { return m_pstRobotData->nJoyState; }
    void SetAngleComeHere(short v) { m_pstRobotData->nAngleComeHere = v; }
    short GetAngleComeHere() const { return m_pstRobotData->nAngleComeHere; }
    void SetRobotStuck(signed char v) { m_pstRobotData->nRobotStuck = v; }
    signed char GetRobotStuck() const { return m_pstRobotData->nRobotStuck; }
    void SetVoiceRecognitionState(signed char v) { m_pstRobotData->nVoiceRecognitionState = v; }
    signed char GetVoiceRecognitionState() const { return m_pstRobotData->nVoiceRecognitionState; }
    void SetCurrentTurboMode(signed char v) { m_pstRobotData->nCurrentTurboMode = v; }
    signed char GetCurrentTurboMode() const { return m_pstRobotData->nCurrentTurboMode; }
    void SetBeginAtStation(signed char v) { m_pstRobotData->nBeginAtStation = v; }
    signed char GetBeginAtStation() const { return m_pstRobotData->nBeginAtStation; }
    void SetNetworkConnection(signed char v) { m_pstRobotData->nNetworkConnection = v; }
    signed char GetNetworkConnection() const { return m_pstRobotData->nNetworkConnection; }
    void SetRegisterMode(signed char v) { m_pstRobotData->nRegisterMode = v; }
    signed char GetRegisterMode() const { return m_pstRobotData->nRegisterMode; }
    void SetAckAvailable(signed char v) { m_pstRobotData->nAckAvailable = v; }
    signed char GetAckAvailable() const { return m_pstRobotData->nAckAvailable; }
    void SetMajorCleanComplete(bool v) { m_pstRobotData->nMajorCleanComplete = v ? 1 : 0; }
    // Negative values in a loaded record count as not completed.
    bool GetMajorCleanIsCompleted() const { return m_pstRobotData->nMajorCleanComplete > 0; }

    void SetTestModeInfiniteRepeat(int v) { m_nTestModeInfiniteRepeat = v; }
    int GetTestModeInfiniteRepeat() const { return m_nTestModeInfiniteRepeat; }
    void SetWaitAMomentFlag(short v) { m_nWaitAMomentFlag = v; }
    short GetWaitAMomentFlag() const { return m_nWaitAMomentFlag; }
    // The packet shows the special state 0x11 only while this is above 0, voice recognition is on
    // and its state is 2.
    void SetVoiceRecognitionIsEnable(short v) { m_nVoiceRecognitionIsEnable = v; }
    short GetVoiceRecognitionIsEnable() const { return m_nVoiceRecognitionIsEnable; }
    void SetDynamicAgitatorStopState(bool v) { m_bDynamicAgitatorStop = v; }
    bool GetDynamicAgitatorStopState() const { return m_bDynamicAgitatorStop; }

    // Reservation word of a slot: bit 15 exists, bit 14 daily, bits 8-12 hour, bits 0-7 minute.
    void SetReservationData(unsigned short word);
    // Writes the current slot and returns the packed word, so the caller can pass on the same
    // value.
    unsigned short SetReservationData(unsigned char exist, unsigned char daily, unsigned char hour,
                                      unsigned char minute);
    unsigned short GetReservationData() const;
    int SetReservationDataAll(const unsigned short* words);
    int GetReservationDataAll(unsigned short* words) const;
    int GetReservationSlots() const { return m_nReservationSlots; }
    // This getter and the three below read the current slot, so the result changes with
    // SetReservationIndex.
    int GetReservationIsExist() const { return (GetReservationData() & 0x8000) != 0; }
    int GetReservationType() const { return (GetReservationData() & 0x4000) != 0; }
    // The mask strips the two flag bits: 0xC71E shifted by 8 is 0xC7, which leaves hour 7.
    int GetReservationHour() const { return (GetReservationData() >> 8) & 0x1F; }
    int GetReservationMinute() const { return GetReservationData() & 0xFF; }

    // 0 none, 1 lifted, 2 left stuck, 3 right stuck, 4 encoder, 5 robot stuck, 6 agitator, 7 suction.
    int GetEmergencyStatus() const;
    // 0 none, 1 lifted, 2 agitator, 3 suction, 4 dust bin removed, 5 dust bin full, 7 robot stuck,
    // 0x10 left stuck, 0x20 right stuck, 0x40 encoder.
    int CheckErrorState() const;

    // Considers cleaning mode and selection but not the planning mode, which GetDashboardPacket
    // checks first.
    int GetModeDisplay() const;
    // Fills and returns the packet; -1, -1, 0, -1 gives the current picture.
    signed char* GetDashboardPacket(signed char hour, signed char minute, signed char clockFlag,
                                    signed char reservationMark);

private:
    RobotData_t* m_pstRobotData;
    // Handed out by GetDashboardPacket and overwritten by its next call; callers must not free it
    // or use it after the object is gone.
    signed char* m_pcDashboardPacket;
    // Must stay declared before m_punReservation, because members are initialised in declaration
    // order and the array size is read from here.
    int m_nReservationSlots;
    unsigned short* m_punReservation;
    int m_nTestModeInfiniteRepeat = 0;
    short m_nVoiceRecognitionIsEnable = 0;
    // SetDefault does not reset this flag, nor m_bDynamicAgitatorStop.
    short m_nWaitAMomentFlag = 0;
    unsigned char m_nVoiceRecognitionEnableMode = 1;
    bool m_bDynamicAgitatorStop = false;
};
