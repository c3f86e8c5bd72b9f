// The sequences only STANDBY runs: the resumption of the work a reset of the main board
// interrupted, the birth setting that puts the robot back into its first-start condition, the
// hidden keys and the factory test mode that drives the brushes by keys.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "App/states/state_standby.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/smart_control_manager_service_message.h"

namespace {

// Compared for equality, so a held key acts at the report with count 30 and not at 29 or 31.
constexpr int kBirthHoldCount = 30;
constexpr const char* kDefaultLastDatePath = "/usr/data/lastdate.dat";
constexpr int kPacketRobotState = 10;

// The display packet of the birth setting: its robot-state byte only.
void ShowBirthSetting() {
    // The packet is changed in a local copy, so the state byte forced below does not end up in the
    // data manager's own packet.
    signed char acPacket[DASHBOARD_PACKET_SIZE];
    memcpy(acPacket, AStateApp::m_poRobotDataManager->GetDashboardPacket(-1, -1, 0, -1), sizeof(acPacket));
    acPacket[kPacketRobotState] = static_cast<signed char>(0xF0);
    AStateApp::ShowPacket(acPacket);
}

}  // namespace

// Only arms the setting: nothing is erased until ConfirmBirthSetting runs. Any other input type or
// hold count leaves the mark as it was.
int CStateStandby::HandleCommandSetBirth(EventRobotState_t* payload) {
    if (payload->m_nInputType != eROBOINPUT_LONG_HELD || payload->m_nHoldCount != kBirthHoldCount)
        return 0;
    printf("\n*** CStateStandby::HandleCommandSetBirth - Enter Setting Birth mode ***\n");
    m_nBirthMark = BIRTH_WAITING;
    Play(SND_SYSTEM_DDING);
    ShowBirthSetting();
    return 0;
}

// Wipes the stored data and then starts the shutdown. The order matters: the birth mode, the
// diary, the backup record and the statistics are dealt with before GeneralProcessShutDown begins.
void CStateStandby::ConfirmBirthSetting() {
    printf("CStateStandby::HandleCommandBeginOrPauseOrResume - Set Birth Mode and Reboot now!!\n");
    SetBirthMode(true);
    m_poBlackboxServiceMessage->RemoveAllDiaryData(true);
    // A backup record of zeros replaces the old one, so the data of an earlier run does not
    // outlive the birth setting.
    const BackupDataFromWatchdogService_t stZeros = {};
    m_poEventServiceMessage->SendBackupData(&stZeros);
    m_poBlackboxServiceMessage->ClearStatistic();
    PlayEmergency(SND_SYSTEM_DDING);
    m_nShutDownState = 1;
    GeneralProcessShutDown(-1);
}

// The key number comes in m_nSubCode. Keys 1 and 2 share the test-mode setup and differ in the
// request to the navigation and in the robot state shown; numbers without a case go to the general
// handler.
int CStateStandby::HandleCommandHidden(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nKey = payload->m_nSubCode;
    printf("\n*** CStateStandby::HandleCommandHidden, hidden = %d ***\n", nKey);
    switch (nKey) {
        case 1:
        case 2:
            m_eTestModeFlag = FACTORY_TEST_MODE;
            // The no-input timer is stopped for the duration of the test; FilterForTestMode lets
            // no timer but the shutdown one through.
            RequestTimer(eROBOTIMER_NOINPUT, 0, 0, eROBOTIMER_STOP);
            m_nMovelessBatteryFlag = 0;
            if (nKey == 1)
                m_poNavigationServiceMessage->GenericMotionTestMode1();
            else
                m_poNavigationServiceMessage->RequestCommandTransfer(0, 0);
            d->SetRobotState(nKey == 1 ? 0xFC : 0xFD);
            d->SetTurbo(0);
            GeneralProcessControlAgitatorSuction(1, eSPEED_NORMAL);
            Show();
            return 0;
        case 4:
            StartShopVoice(payload);
            return 0;
        case 9:
            // With this flag set, CStateWorking::RepeatIsDue holds at the end of a run even when
            // the user's repeat setting is off. The run starts without a key event, so
            // HandleCommandBegin has to cope with a null payload.
            d->SetTestModeInfiniteRepeat(1);
            return HandleCommandBegin(nullptr);
        case 11:
            return EndVirtualBattery() ? HandleNoticeBatteryLevel(payload) : 0;
        default:
            GeneralProcessTouchHiddenInput(payload);
            return 0;
    }
}

// Each path returns true, so while this filter is in charge no event goes on to the normal
// handling of STANDBY.
bool CStateStandby::FilterForTestMode(int event, EventRobotState_t* payload) {
    switch (event) {
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            // The power-off gesture stops the motors and announces the shutdown.
            if (GeneralProcessCheckTouchPowerOff(payload) != 0)
                return true;
            // A press that is not yet the power-off gesture falls through to HandleForTestMode,
            // which logs it and does nothing more.
            break;
        case eROBOEVENT_EMERGENCY_WHEEL_DROP:
            // The lift state is stored for both directions. A payload of 0, the robot back on the
            // floor, only updates it and leaves the test mode running.
            m_poRobotDataManager->SetRobotLift(static_cast<signed char>(payload->m_nWheelDrop));
            if (m_poRobotDataManager->GetRobotLift() != 0) {
                // Lifted: the brushes and wheels stop and the test mode ends.
                printf("\n*** CStateStandby::HandleForTestMode - Lifted, test mode off ***\n");
                m_eTestModeFlag = 0;
                m_poRobotDataManager->SetRobotState(2);
                GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
            }
            return true;
        case eROBOEVENT_TIMER: {
            int32_t nTimer = 0;
            // A timer event carries its number in the first four bytes of the payload, not in a
            // named field, hence the memcpy.
            memcpy(&nTimer, payload, sizeof(nTimer));
            // The shutdown timer must get through, or the power-off gesture would stop the motors
            // and announce the shutdown without ever completing it. Other timers are swallowed.
            if (nTimer == eROBOTIMER_SHUTDOWN)
                HandleTimer(nTimer);
            return true;
        }
        default:
            break;
    }
    HandleForTestMode(event);
    return true;
}

// Each key press moves one of the two speeds a step on and speaks the number of the step. Both
// speeds live in members, so they carry over from press to press.
void CStateStandby::HandleForTestMode(int event) {
    const char* pcName = ROBOEVENT_GetName(event);
    printf("\n*** CStateStandby::HandleForTestMode [0x%x] = %s ***\n", event,
           pcName != nullptr ? pcName : "?");
    eSoundList_t eSound;
    if (event == eROBOEVENT_COMMAND_CHANGE_MODE) {
        static const short kSteps[] = {0, 7000, 8000, 8500, 9000, 10000};
        int nStep = 0;
        // The loop compares the first five entries only. At 7000 the match is i = 1, so step 2
        // follows: 8000, spoken as two. At 10000, or at a value not in the table, nothing matches
        // and step 0 switches the suction off.
        for (int i = 0; i < 5; ++i) {
            if (m_nTestSuctionSpeed == kSteps[i])
                nStep = i + 1;
        }
        m_nTestSuctionSpeed = kSteps[nStep];
        eSound = static_cast<eSoundList_t>(SND_NUM_0 + nStep);
    } else if (event == eROBOEVENT_COMMAND_TOGGLE_TURBOMODE) {
        // The speed runs 0, 600, 700 and so on up to 1300, then back to 0: 1200 is not above the
        // limit and still gets its 100, while 1300 is.
        if (m_nTestAgitatorSpeed == 0)
            m_nTestAgitatorSpeed = 600;
        else if (m_nTestAgitatorSpeed > 1200)
            m_nTestAgitatorSpeed = 0;
        else
            m_nTestAgitatorSpeed = static_cast<short>(m_nTestAgitatorSpeed + 100);
        // Speed 0 needs its own branch, since the formula would give -5 for it. For 1100 it gives
        // (1100 - 500) / 100 = 6, and the top speed 1300 gives 8.
        if (m_nTestAgitatorSpeed == 600)
            eSound = SND_NUM_1;
        else if (m_nTestAgitatorSpeed == 0)
            eSound = SND_NUM_0;
        else
            eSound = static_cast<eSoundList_t>(SND_NUM_0 + (m_nTestAgitatorSpeed - 500) / 100);
    } else {
        // Leaves before eSound is used, as it has no value on this path.
        return;
    }
    // The command always carries both motors, so the speed that was not changed is sent again. A
    // speed of 0 also clears that motor's on flag.
    m_poDASMessage->DasSendAgitatorAndSuctionCommand(m_nTestAgitatorSpeed != 0 ? 1 : 0, m_nTestAgitatorSpeed,
                                                     m_nTestSuctionSpeed != 0 ? 1 : 0, m_nTestSuctionSpeed);
    PlayEmergency(eSound);
}

// Takes over the watchdog's backup data and prepares a resumption in two steps: the code and the
// display are set here, and the robot moves only when HandleForExceptionState picks up
// m_nPendingResume.
int CStateStandby::HandleSetBackupData(AServiceMessage* message) {
    CRobotDataManager* d = m_poRobotDataManager;
    const char* pcDebug = GetAppParameterText("DEBUG_MODE");
    const int nCode = GeneralProcessSetBackuptData(message);
    const char* pcPath = GetAppParameterText("PATH_LASTDATE");
    STANDBY_CheckBackupLastDate(pcPath != nullptr ? pcPath : kDefaultLastDatePath);
    m_poSmartControlManagerServiceMessage->SendRefreshNetworkSetting();
    // In debug mode the start ends here whatever the backup says, so m_nPendingResume is not set
    // and no interrupted run is resumed.
    if (pcDebug != nullptr && strtol(pcDebug, nullptr, 10) != 0) {
        Play(SND_SYSTEM_POWER_ON);
        return 0;
    }
    if (nCode == 0) {
        Play(SND_SYSTEM_POWER_ON);
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
        return 0;
    }
    // Codes 1 and 2 serve directly as mode selection and planning mode. Codes 6 and 7 both lead to
    // homing.
    if (nCode == 1 || nCode == 2) {
        d->SetRobotState(3);
        d->SetModeCleaning(0);
        d->SetModeSelection(static_cast<signed char>(nCode));
        d->SetModePlanning(static_cast<signed char>(nCode));
        Show();
    } else if (nCode == 6 || nCode == 7) {
        d->SetRobotState(4);
        d->SetModeCleaning(0);
        d->SetModePlanning(eMODE_PLANNING_HOMING);
        Show();
    } else {
        printf("CStateStandby::HandleSetBackupData from Exceptional State (%d) => Go Standby State\n", nCode);
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
    }
    // Codes outside both groups are stored too. HandleForExceptionState then stops the robot once
    // more and stays in STANDBY.
    m_nPendingResume = static_cast<short>(nCode);
    RequestTimer(eROBOTIMER_END_SETTING, 1, 1, eROBOTIMER_START);
    return 0;
}

// The second step of the resumption. With no code pending it does nothing, so it may be called at
// any time.
void CStateStandby::HandleForExceptionState() {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nCode = m_nPendingResume;
    if (nCode == 0)
        return;
    printf("CStateStandby::HandleForExceptionState (%d) ", nCode);
    // Cleared before acting, so a second call cannot start the same resumption again.
    m_nPendingResume = 0;
    if (nCode == 1 || nCode == 2) {
        // The same values HandleSetBackupData wrote are set again, so the resumed run does not
        // depend on the modes having stayed untouched in between.
        d->SetRobotState(3);
        d->SetModeCleaning(0);
        d->SetModeSelection(static_cast<signed char>(nCode));
        d->SetModePlanning(static_cast<signed char>(nCode));
        printf("=== Go Working State === (%d)\n", nCode);
    } else if (nCode == 6 || nCode == 7) {
        d->SetRobotState(4);
        d->SetModeCleaning(0);
        d->SetModePlanning(eMODE_PLANNING_HOMING);
        printf("=== Go Homing State === (%d)\n", nCode);
    } else {
        printf("=== Go Standby State === (%d)\n", nCode);
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
        return;
    }
    // The robot leaves its spot and resumes without a prompt.
    CheckVoiceRecognitionEnable(0);
    Show();
    m_poEventServiceMessage->SendRequestBackMoving(START_MANOEUVRE_TURN);
    EnterState(eAPPSTATE_BACKMOVING, 3);
}
