/*
 * Keeps the robot's state record and derives from it the error codes, the display mode and the
 * dashboard packet. Setters write single fields of the record, while the wheel faults share the
 * bits of one byte. Reservation words sit in a separate array, and the index inside the record
 * picks the slot, so SetReservationIndex comes before a slot is read or written. A fresh record is
 * mostly zeros, one of which reads as a removed dust bin, until SetDefault or LoadRobotData fills
 * it.
 */
#include "App/robot_data_manager.h"

#include <cstring>

#include "osal/debug.h"

namespace {

// Display byte 11 of a planning or cleaning mode; 0 for modes without their own display.
int ModeDisplayOf(int mode) {
    switch (mode) {
        case 1:
            return 4;
        case 2:
            return 5;
        case 3:
            return 3;
        case 4:
        case 5:
            return 2;
        case 6:
        case 7:
            return 1;
        // GetModeDisplay takes this 0 as the sign to look at the selection instead, so a new mode
        // with a display byte needs its own case above.
        default:
            return 0;
    }
}

// Twelve-hour clock with bit 7 marking the afternoon: 0 gives 12, 13 gives 0x81 and 23 gives 0x8B.
// Noon has its own case because 12 - 12 would show hour 0.
unsigned char ClockHour(int hour) {
    if (hour == 0)
        return 12;
    if (hour == 12)
        return 0x8C;
    if (hour >= 13 && hour <= 23)
        return static_cast<unsigned char>((hour - 12) | 0x80);
    return static_cast<unsigned char>(hour);
}

}  // namespace

// A slot count outside 1 to 10 falls back to 10, so the array has at least one slot and the zeroed
// index is valid from the start.
CRobotDataManager::CRobotDataManager(signed char reservationSlots)
    : m_pstRobotData(new RobotData_t()),
      m_pcDashboardPacket(new signed char[DASHBOARD_PACKET_SIZE]()),
      m_nReservationSlots(reservationSlots >= 1 && reservationSlots <= MAX_RESERVATION_SLOTS
                              ? reservationSlots
                              : MAX_RESERVATION_SLOTS),
      m_punReservation(new unsigned short[m_nReservationSlots]()) {
    m_pstRobotData->nModeSelMajor = 2;
}

CRobotDataManager::~CRobotDataManager() {
    delete m_pstRobotData;
    delete[] m_pcDashboardPacket;
    delete[] m_punReservation;
}

// Clears the whole record, the reservation index included, but leaves the reservation words and
// the voice enable mode as they are.
void CRobotDataManager::SetDefault() {
    const int8_t nMajor = 2;
    memset(m_pstRobotData, 0, sizeof(RobotData_t));
    m_pstRobotData->nModeSelMajor = nMajor;
    m_pstRobotData->nModePlanning = nMajor;
    m_pstRobotData->nModeSelection = nMajor;
    m_pstRobotData->nRobotState = 2;
    m_pstRobotData->nDustBin = 1;
    m_nTestModeInfiniteRepeat = 0;
    m_nVoiceRecognitionIsEnable = 0;
}

// Replaces the record in one copy, so the loaded reservation index must be below this object's
// slot count; the slot accessors use it unchecked.
void CRobotDataManager::LoadRobotData(const RobotData_t* data) {
    if (data != nullptr)
        *m_pstRobotData = *data;
}

void CRobotDataManager::SetModeSelection(signed char v) {
    m_pstRobotData->nModeSelection = v;
    // Mode 3 leaves the major mode alone, so ArrangeModeSelection can later return to the last 1
    // or 2.
    if (v == 1 || v == 2)
        m_pstRobotData->nModeSelMajor = v;
}

// Steps 2, 1, 3 and back to 2. With a non-zero dock state the 3 is left out, and an unknown
// selection restarts at 2.
signed char CRobotDataManager::ChangeModeSelection() {
    signed char nNext = 2;
    if (m_pstRobotData->nModeSelection == 1)
        nNext = m_pstRobotData->nDockState == 0 ? 3 : 2;
    else if (m_pstRobotData->nModeSelection == 2)
        nNext = 1;
    SetModeSelection(nNext);
    return nNext;
}

signed char CRobotDataManager::ToggleVoiceRecognition() {
    m_pstRobotData->nVoiceRecognition =
        m_pstRobotData->nVoiceRecognition == 0 ? static_cast<int8_t>(m_nVoiceRecognitionEnableMode) : 0;
    return m_pstRobotData->nVoiceRecognition;
}

// Bit 0x10 is the left wheel. Clearing with 0xE0 keeps bits 5 to 7 and also drops the encoder code
// in the low four bits, while the encoder flag 0x40 stays.
void CRobotDataManager::SetWheelStuckLeft(signed char v) {
    m_pstRobotData->nWheelStatus =
        v != 0 ? (m_pstRobotData->nWheelStatus | 0x10) : (m_pstRobotData->nWheelStatus & 0xE0);
}

void CRobotDataManager::SetWheelStuckRight(signed char v) {
    m_pstRobotData->nWheelStatus =
        v != 0 ? (m_pstRobotData->nWheelStatus | 0x20) : (m_pstRobotData->nWheelStatus & 0xD0);
}

// Flag 0x40 marks the error and the low four bits carry the code, so code 2 on a clear byte gives
// 0x42. Code 0 clears both parts and keeps the two stuck bits.
void CRobotDataManager::SetWheelEncoderError(signed char code) {
    if (code != 0)
        m_pstRobotData->nWheelStatus =
            static_cast<uint8_t>(m_pstRobotData->nWheelStatus | 0x40 | (code & 0x0F));
    else
        m_pstRobotData->nWheelStatus &= 0xB0;
}

int CRobotDataManager::GetWheelEncoderError() const {
    return (m_pstRobotData->nWheelStatus & 0x40) != 0 ? (m_pstRobotData->nWheelStatus & 0x0F) : 0;
}

// Lift and dust bin keep their values, so CheckErrorState can still report 1, 4 or 5 afterwards.
void CRobotDataManager::ResetEmergencyStatus() {
    m_pstRobotData->nWheelStatus &= 0x80;
    m_pstRobotData->nRobotStuck = 0;
    m_pstRobotData->nAgitator = 0;
    m_pstRobotData->nSuction = 0;
}

int CRobotDataManager::SetReservationIndex(int index) {
    if (index < 0 || index >= m_nReservationSlots)
        return -1;
    m_pstRobotData->nReservationIndex = static_cast<int8_t>(index);
    return index;
}

void CRobotDataManager::SetReservationData(unsigned short word) {
    m_punReservation[m_pstRobotData->nReservationIndex] = word;
}

unsigned short CRobotDataManager::SetReservationData(unsigned char exist, unsigned char daily,
                                                     unsigned char hour, unsigned char minute) {
    // Masking the hour to five bits keeps it out of the two flag bits. A daily reservation at 7:30
    // becomes 0x8000 | 0x4000 | 0x0700 | 0x1E = 0xC71E.
    const unsigned short nWord = static_cast<unsigned short>(
        (exist != 0 ? 0x8000 : 0) | (daily != 0 ? 0x4000 : 0) | ((hour & 0x1F) << 8) | minute);
    SetReservationData(nWord);
    return nWord;
}

unsigned short CRobotDataManager::GetReservationData() const {
    return m_punReservation[m_pstRobotData->nReservationIndex];
}

int CRobotDataManager::SetReservationDataAll(const unsigned short* words) {
    if (words == nullptr)
        return -1;
    // The caller's array must hold as many words as there are slots, whatever index is selected.
    memcpy(m_punReservation, words, sizeof(unsigned short) * m_nReservationSlots);
    return m_nReservationSlots;
}

int CRobotDataManager::GetReservationDataAll(unsigned short* words) const {
    if (words == nullptr)
        return -1;
    memcpy(words, m_punReservation, sizeof(unsigned short) * m_nReservationSlots);
    return m_nReservationSlots;
}

// The order of the tests is the priority: a lifted robot hides the other errors. Dust bin faults
// are not looked at here.
int CRobotDataManager::GetEmergencyStatus() const {
    if (m_pstRobotData->nRobotLift != 0)
        return 1;
    if (GetWheelStuckLeft())
        return 2;
    if (GetWheelStuckRight())
        return 3;
    if (GetWheelEncoderError() != 0)
        return 4;
    if (m_pstRobotData->nRobotStuck == 1)
        return 5;
    if (m_pstRobotData->nAgitator == 2)
        return 6;
    if (m_pstRobotData->nSuction == 2)
        return 7;
    return 0;
}

int CRobotDataManager::CheckErrorState() const {
    if (m_pstRobotData->nRobotLift != 0)
        return 1;
    if (GetWheelStuckLeft())
        return 0x10;
    if (GetWheelStuckRight())
        return 0x20;
    // Tests the flag alone, whereas GetEmergencyStatus needs a non-zero code; a status byte of
    // 0x40 is therefore reported here but not there.
    if ((m_pstRobotData->nWheelStatus & 0x40) != 0)
        return 0x40;
    if (m_pstRobotData->nAgitator == 2)
        return 2;
    if (m_pstRobotData->nSuction == 2)
        return 3;
    if (m_pstRobotData->nDustBin == 0)
        return 4;
    if (m_pstRobotData->nDustBin == 2)
        return 5;
    if (m_pstRobotData->nRobotStuck == 1)
        return 7;
    return 0;
}

// The running cleaning mode wins, then a selection of 1 to 3, and last the major mode, where 2
// shows 5 and other values show 4.
int CRobotDataManager::GetModeDisplay() const {
    DEBG_Print(eDEBG_INFO, "\n*** Display nModeCleaning(%d), nModeSelection(%d), nModeSelMajor(%d) ***\n",
               m_pstRobotData->nModeCleaning, m_pstRobotData->nModeSelection, m_pstRobotData->nModeSelMajor);
    const int nByCleaning = ModeDisplayOf(m_pstRobotData->nModeCleaning);
    if (nByCleaning != 0)
        return nByCleaning;
    const int nSelection = m_pstRobotData->nModeSelection;
    if (nSelection >= 1 && nSelection <= 3)
        return ModeDisplayOf(nSelection);
    return m_pstRobotData->nModeSelMajor == 2 ? 5 : 4;
}

signed char* CRobotDataManager::GetDashboardPacket(signed char hour, signed char minute,
                                                   signed char clockFlag, signed char reservationMark) {
    signed char* p = m_pcDashboardPacket;
    p[9] = clockFlag;
    // The buffer outlives the call, so -2 keeps the hour or minute written earlier, while -1
    // stores 0xFF.
    if (hour != -2)
        p[0] = hour == -1 ? static_cast<signed char>(0xFF) : static_cast<signed char>(ClockHour(hour));
    if (minute != -2)
        p[1] = minute;
    p[12] = m_pstRobotData->nBatteryLevel;
    p[10] = static_cast<signed char>(m_pstRobotData->nRobotState);
    p[4] = m_pstRobotData->nKeyLock;
    p[7] = m_pstRobotData->nRepeat;
    p[8] = m_pstRobotData->nMute;
    p[6] = m_pstRobotData->nVoiceRecognition != 0 ? 1 : 0;
    // Replacing the state before the switch also skips its adjustments: 0x11 matches no case, so
    // the clock flag and the mode byte stay as set.
    if (m_pstRobotData->nVoiceRecognition != 0 && m_nVoiceRecognitionIsEnable > 0 &&
        m_pstRobotData->nVoiceRecognitionState == 2)
        p[10] = 0x11;
    p[5] = m_pstRobotData->nCurrentTurboMode == 0 ? 0 : (m_pstRobotData->nWorkingCondition != 0 ? 2 : 1);
    signed char nMark = reservationMark;
    if (nMark == -1)
        nMark = GetReservationIsExist() && p[10] != 0 ? 1 : 0;
    // The mark goes to one of two bytes by the daily bit, and the other is zeroed because the
    // buffer still holds the previous call's value.
    if (GetReservationType()) {
        p[3] = nMark;
        p[2] = 0;
    } else {
        p[2] = nMark;
        p[3] = 0;
    }
    const int nPlanning = m_pstRobotData->nModePlanning;
    p[11] = static_cast<signed char>(nPlanning >= 1 && nPlanning <= 7 ? ModeDisplayOf(nPlanning)
                                                                      : GetModeDisplay());
    switch (static_cast<unsigned char>(p[10])) {
        case 0:
            p[11] = 0;
            break;
        case 2:
        case 8:
        case 9:
            if (p[9] == 0)
                p[9] = 1;
            break;
        case 5:
        case 6:
        case 12: {
            const bool bBlink = p[10] == 12 || (p[10] == 5 && m_pstRobotData->nRecoveryRequired == 2) ||
                                (p[10] == 6 && m_pstRobotData->nAutoRecleaning == 1);
            // Multiplying by 16 moves the mode to the high nibble, so 4 becomes 0x40. Modes 2 and
            // 3 stay in the low nibble.
            if (bBlink && p[11] != 2 && p[11] != 3)
                p[11] = static_cast<signed char>(p[11] * 16);
            break;
        }
        case 14:
            p[5] = 0;
            p[11] = 0;
            break;
        default:
            break;
    }
    return p;
}
