/*
 * Ends the robot's services and answers reservation, update and test-jig requests. A long touch or
 * a timer plays the power-off sound, shows the pattern and requests a shutdown timer; a timer
 * handler then runs GeneralProcessShutDown, which closes the black box, asks the watchdog for the
 * reset and finalizes the local services one by one. The marks in m_pnShutDownInfo tie that pass
 * to GeneralProcessShutDownAck, which clears one mark per reply and finalizes the application
 * itself when none is left.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "App/application.h"
#include "App/states/astate_app.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "config/port_map.h"
#include "config/port_map_tags.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "osal/host.h"

namespace {

constexpr int kPowerOffHoldCount = 20;
constexpr unsigned int kResetDelayMs = 1000;
constexpr unsigned int kPowerOffDelayMs = 15000;
constexpr const char* kJigMarker = "/usr/rcfg/JIGOK.cfg";

// The display shows the power-off pattern: all off but the state byte.
void ShowPowerOff() {
    signed char acPacket[DASHBOARD_PACKET_SIZE] = {};
    acPacket[10] = 0x10;
    AStateApp::ShowPacket(acPacket);
}

// Services the shutdown leaves running: the brokers, the collector and loggers record the end,
// and "/Playback" speaks the power-off prompt.
bool KeptRunning(const char* name) {
    // The first three are prefix matches, so a name such as "/broker2" is kept as well;
    // "/Playback" has to match in full.
    return strncmp(name, "/broker", 7) == 0 || strncmp(name, "/collector", 10) == 0 ||
           strncmp(name, "/logger", 7) == 0 || strcmp(name, "/Playback") == 0;
}

// False when the path can't be resolved, when nothing exists there, and when it names something
// other than a regular file, such as a directory.
bool IsRegularFile(const char* robotPath) {
    char acPath[256];
    struct stat st;
    return HOST_ResolvePath(robotPath, acPath, sizeof(acPath)) != nullptr && stat(acPath, &st) == 0 &&
           S_ISREG(st.st_mode);
}

}  // namespace

// Returns 1 from the touch that starts the power-off onwards, so the caller can tell that the
// input is used up. The count is compared for equality: a hold that reports 19, 20, 21 starts the
// sequence at 20 and not again at 21.
int AStateApp::GeneralProcessCheckTouchPowerOff(EventRobotState_t* payload) {
    if (payload->m_nInputType == eROBOINPUT_LONG_HELD && payload->m_nHoldCount == kPowerOffHoldCount) {
        m_nShutDownState = 1;
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
        GeneralProcessShutDownSound();
        return 1;
    }
    return m_nShutDownState > 0 ? 1 : 0;
}

void AStateApp::GeneralProcessShutDownSound() {
    PlayEmergency(SND_SYSTEM_POWER_OFF);
    printf("\n*** AStateApp::GeneralProcessShutDownSound ***\n");
    ShowPowerOff();
    RequestTimer(eROBOTIMER_SHUTDOWN, 2, 1, eROBOTIMER_START);
}

// Sets the same state as the long touch but sends no stop to the wheels and suction.
int AStateApp::HandleTimerShutDownAfter1Min() {
    m_nShutDownState = 1;
    GeneralProcessShutDownSound();
    return 0;
}

int AStateApp::HandleTimerShutDown() {
    GeneralProcessShutDown(0);
    return 0;
}

int AStateApp::HandleTimerKeyLockBlink() {
    m_poRobotDataManager->SetKeyLock(1);
    Show();
    return 0;
}

// Mode 0 powers off, -1 syncs the disks and asks for a quick reset without touching log or
// services, and other values end the services without a watchdog request. Without an application
// name nothing happens, as it is the sender of every message here.
void AStateApp::GeneralProcessShutDown(int mode) {
    const char* pcOwn = m_poApplication != nullptr ? m_poApplication->GetApplicationName() : nullptr;
    if (pcOwn == nullptr)
        return;
    CWatchdogServiceMessage oWatchdog(pcOwn, "/Watchdog");
    if (mode == -1) {
        HOST_RunCommand("sync");
        oWatchdog.SendRequestResetSystem(0, kResetDelayMs);
        return;
    }
    BlackboxLoggingEnd(mode == 0 ? "Shutdown" : "Reset", eDIARY_RELEASE_DISCARD);
    // Clearing the flag keeps the runtime from being added twice if this runs again in the same
    // wakeup.
    if (m_nBlackboxWakeupBegin == 1) {
        m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_RUNTIME");
        m_nBlackboxWakeupBegin = 0;
    }
    // Asked before the services are finalized: where the watchdog stand-in is a local service,
    // its finalize frame would otherwise come first and the request be lost.
    if (mode == 0)
        oWatchdog.SendRequestResetSystem(0, kPowerOffDelayMs);
    memset(m_pnShutDownInfo, 0, SHUTDOWN_MARKS);
    CPortMap* poMap = CPortMap::GetInstance();
    const char* pcNode = poMap->GetLocalNodeName();
    bool bOwnFound = false;
    int nNumber = 0;
    for (const auto& entry : poMap->GetServiceMap()) {
        const char* pcName = entry.first.c_str();
        const char* pcServiceNode = poMap->GetServiceNode(pcName);
        // Services of other nodes, and those whose node is unknown, are left alone.
        if (pcNode == nullptr || pcServiceNode == nullptr || strcmp(pcNode, pcServiceNode) != 0)
            continue;
        // The own service is only noted here and finalized after the loop, so the map's order
        // can't put it ahead of the others.
        if (strcmp(pcName, pcOwn) == 0) {
            bOwnFound = true;
            continue;
        }
        if (KeptRunning(pcName))
            continue;
        // The message id carries the index of the mark: the third service gets
        // SHUTDOWN_REPLY_FIRST + 2, and its reply clears mark 2. Services beyond SHUTDOWN_MARKS
        // are finalized too, but their replies are not awaited.
        AServiceMessage(pcOwn, pcName, 0).Finalize(SHUTDOWN_REPLY_FIRST + nNumber);
        if (nNumber < SHUTDOWN_MARKS)
            m_pnShutDownInfo[nNumber] = 1;
        ++nNumber;
    }
    if (bOwnFound)
        AServiceMessage(pcOwn, pcOwn, 0).Finalize(0);
}

// Ids outside the marks' range are ignored. With marks 0 to 2 set, a reply for 1 clears that mark
// and the scan then stops at mark 0; the reply that clears the last one falls through to the own
// finalize.
void AStateApp::GeneralProcessShutDownAck(int messageId) {
    if (messageId < SHUTDOWN_REPLY_FIRST || messageId >= SHUTDOWN_REPLY_FIRST + SHUTDOWN_MARKS ||
        m_pnShutDownInfo == nullptr)
        return;
    m_pnShutDownInfo[messageId - SHUTDOWN_REPLY_FIRST] = 0;
    for (int i = 0; i < SHUTDOWN_MARKS; ++i) {
        if (m_pnShutDownInfo[i] != 0)
            return;
    }
    const char* pcOwn = m_poApplication != nullptr ? m_poApplication->GetApplicationName() : nullptr;
    if (pcOwn != nullptr)
        AServiceMessage(pcOwn, pcOwn, 0).Finalize(0);
}

// Sub-code 0 quits at once. Otherwise a report while the robot is not working disarms the stuck
// check, 1 arms it and 2 quits if it is armed: 1 then 2 during work ends the services, 2 alone
// does nothing.
int AStateApp::HandleExceptionalCondition(EventRobotState_t* payload) {
    const int nSubCode = payload->m_nSubCode;
    bool bQuit = nSubCode == 0;
    if (bQuit) {
        printf("AStateApp::HandleExceptionalCondition - Main board is not Working, Power Off\n");
    } else if (m_poRobotDataManager->GetWorkingCondition() == 0) {
        m_nCheckLogicalStuck = 0;
    } else if (nSubCode == 1) {
        m_nCheckLogicalStuck = 1;
    } else if (nSubCode == 2 && m_nCheckLogicalStuck != 0) {
        printf("AStateApp::HandleExceptionalCondition - Logical Stuck, Quit\n");
        BlackboxLoggingStringSimple("Logical Stuck");
        bQuit = true;
    }
    if (bQuit) {
        m_nShutDownState = 1;
        // Wheels, agitator and suction stop before the services end.
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
        GeneralProcessShutDown(1);
    }
    return 0;
}

// A cancel is tested first, so it wins over a request in the same message. Each path sends a
// reply, even when there was no reservation to cancel.
int AStateApp::HandleSmartReservationComplete(EventSmartReservation_t* reservation) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (reservation->m_nCancel == 1) {
        printf("AStateApp : Cancel Smart Reservation\n");
        if (!d->GetReservationIsExist()) {
            printf("AStateApp : Reservation is not exist\n");
        } else {
            d->SetReservationData(0, 0, 0, 0);
            m_poEventServiceMessage->SendResponseSmartReservationRemove();
            BackupDataFromWatchdogService_t stBackup = {};
            if (GetBackupData(&stBackup, 0) > 0)
                m_poEventServiceMessage->SendBackupData(&stBackup);
            Show();
            Play(SND_FUNCTION_RESERVATION_CANCEL);
        }
        m_poSmartControlManagerServiceMessage->SendResponseReservationData(d->GetReservationData(), nullptr);
        return 0;
    }
    if (reservation->m_nRequest != 1) {
        // The error sound is left out in any dock state but 0; the refusal is sent either way.
        if (d->GetDockState() == 0)
            Play(SND_ERROR_RESERVATION);
        m_poSmartControlManagerServiceMessage->SendResponse(0);
        return 0;
    }
    printf("AStateApp : Smart Reservation Request from Client\n");
    m_poEventServiceMessage->SendResponseSmartReservationRequest(d->GetModeMajorCleaning() == 1 ? "SB"
                                                                                                : "ZZ");
    return 0;
}

int AStateApp::HandleSmartUpdateRequest() {
    m_poSmartControlManagerServiceMessage->SendResponseUpdate(0);
    return 0;
}

int AStateApp::HandleCleaningTimeRequest() {
    ResponseCleaningTimeToSmartControl();
    return 0;
}

int AStateApp::HandleNickNameChanged() {
    Play(SND_SMART_NICKNAME_CHANGE);
    return 0;
}

int AStateApp::HandleSmartUpdateStart() {
    m_bSmartUpdateFlag = true;
    return 0;
}

int AStateApp::HandleSmartUpdateStop() {
    m_bSmartUpdateFlag = false;
    return 0;
}

void AStateApp::ResponseCleaningTimeToSmartControl() {
    m_poSmartControlManagerServiceMessage->SendResponseCleaningTime(m_nCleaningTimeCount);
}

void AStateApp::ResponseReservationDataToSmartControl(char* modeText) {
    m_poSmartControlManagerServiceMessage->SendResponseReservationData(
        m_poRobotDataManager->GetReservationData(), modeText);
}

void AStateApp::GeneralProcessSmartJIGMessage(int message) {
    printf("AStateApp::GeneralProcessSmartJIGMessage(%d)\n", message);
    if (message == 0) {
        SetBirthMode(true);
        m_poBlackboxServiceMessage->RemoveAllDiaryData(true);
        ShowPowerOff();
        RequestTimer(eROBOTIMER_SHUTDOWN, 2, 1, eROBOTIMER_START);
    } else if (message == 1) {
        PlayEmergency(SND_JIG_BEGIN);
    }
}

// Code 8 removes the marker file and 9 creates it. While the marker exists a further 9 does
// nothing, so the script is not started again until an 8 has cleared it.
void AStateApp::GeneralProcessTouchHiddenInput(EventRobotState_t* payload) {
    if (payload->m_nSubCode != 255)
        return;
    char acPath[256];
    if (HOST_ResolvePath(kJigMarker, acPath, sizeof(acPath)) == nullptr)
        return;
    if (payload->m_nInputCode == 8) {
        remove(acPath);
        Play(SND_NETWORK_NETJIG_RESET);
    } else if (payload->m_nInputCode == 9 && !IsRegularFile(kJigMarker)) {
        // The file stays empty, since its existence is all that IsRegularFile tests.
        FILE* poFile = fopen(acPath, "w");
        if (poFile != nullptr)
            fclose(poFile);
        HOST_RunCommand("/usr/rscript/run_apmode.sh");
        Play(SND_NETWORK_ONETOUCH_SUCCESS);
    }
}
