/*
 * Feeds application events to a current state object and lets the states replace one another.
 * OnInitialize makes the service reachable for the states through a static pointer; OnStart
 * subscribes to the events, creates the standby state and greets on a first start. OnMessage then
 * runs the current state until it returns 0, and a state that calls ChangeState during its run
 * gives the next pass to its successor. OnFinalize destroys the states before it clears the
 * pointers to them and to the service.
 */
#include "App/robo_application.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

#include "App/sound_list_manager.h"
#include "App/states/astate_app.h"
#include "App/states/state_table.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "osal/task.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CRoboApplication);

namespace {

// Destroyed in this order; the first destroys the shared objects.
const int kDestroyOrder[] = {eAPPSTATE_STANDBY,  eAPPSTATE_WORKING,    eAPPSTATE_RESERVATION,
                             eAPPSTATE_RECOVERY, eAPPSTATE_JOY,        eAPPSTATE_INITIALIZING,
                             eAPPSTATE_HOMING,   eAPPSTATE_EMERGENCY,  eAPPSTATE_DOCKING,
                             eAPPSTATE_CHARGING, eAPPSTATE_BACKMOVING, eAPPSTATE_DIAGNOSIS};

// The elements are signed, so -1 goes out as the byte 0xFF.
const signed char kGreetingPacket[DASHBOARD_PACKET_SIZE] = {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0, 1};

}  // namespace

// After an earlier OnFinalize the subscription pointer is null, so deleting it a second time does
// nothing.
CRoboApplication::~CRoboApplication() {
    OnFinalize();
}

int CRoboApplication::OnInitialize() {
    CSoundListManager::GetInstance()->SetService(this);
    if (m_poSubscription == nullptr)
        m_poSubscription = new AServiceMessage(GetName(), "/Event", 0);
    AStateApp::m_poApplication = this;
    return 0;
}

int CRoboApplication::OnStart() {
    if (debug_level == eDEBG_INFO) {
        printf("\nCRoboApplication Revision : %d\n", GetProgramVersion());
        Print("\nCRoboApplication Revision : %d\n", GetProgramVersion());
    }
    m_poSubscription->Subscribe(GetName(), "Event", 0, 0, 0);
    const char* pcDuration = GetParameterValue("NOINPUT_EVENT_DURATION");
    // Without the parameter the duration stays as it is; text that does not start with a number
    // gives 0.
    if (pcDuration != nullptr)
        AStateApp::SetNoInputEventDuration(static_cast<unsigned int>(strtoul(pcDuration, nullptr, 10)));
    // A start after a stop keeps the state the service was in.
    if (m_poCurrentState == nullptr)
        m_poCurrentState = StateTable::Create(eAPPSTATE_STANDBY, 0);
    if (AStateApp::SetBirthMode(false) == 1)
        GreetFirstStart();
    AStateApp::SetDiagnosisFilePath(GetParameterValue("DIAGNOSIS_INFO_PATH"));
    return 0;
}

void CRoboApplication::GreetFirstStart() {
    AStateApp::ShowPacket(kGreetingPacket);
    CSoundListManager* poSounds = CSoundListManager::GetInstance();
    const unsigned char nVariant = poSounds->GetVariantByte(SND_SYSTEM_BIRTH);
    int nWaitSeconds = 0;
    // A byte equal to MAIN_MISSING means no main sound and no variants: nothing is played, and the
    // modulo below never divides by zero.
    if (nVariant != CSoundListManager::MAIN_MISSING) {
        struct timeval now;
        HOST_GetTimeOfDay(&now);
        const unsigned int nMicroseconds = static_cast<unsigned int>(now.tv_usec);
        // The low seven bits count the variants, and index 0 is the main sound. With 3 variants
        // the index is 0 to 3; when the main sound is missing it is 1 to 3.
        const unsigned int nIndex = (nVariant & CSoundListManager::MAIN_MISSING) == 0
                                        ? nMicroseconds % (nVariant + 1u)
                                        : nMicroseconds % (nVariant & 0x7Fu) + 1;
        const int nLengthMs = poSounds->GetSoundLengthMS(SND_SYSTEM_BIRTH, nIndex);
        poSounds->PlaySoundForcibly(SND_SYSTEM_BIRTH, nIndex, 0);
        // Whole seconds are cut off and two added: 3400 ms gives 3 + 2 = 5 seconds.
        nWaitSeconds = nLengthMs / 1000 + 2;
    }
    // The greeting is heard whole before the robot reacts to anything.
    for (int i = 0; i < nWaitSeconds; ++i) {
        TASK_Delay(1000, 0);
        DEBG_Print(eDEBG_INFO, "CRoboApplication : Birth delay = %d\n", i);
    }
    AStateApp::m_poBlackboxServiceMessage->WriteStatisticTime("FIRST_BOOT");
}

int CRoboApplication::OnStop() {
    if (m_poSubscription != nullptr)
        m_poSubscription->Unsubscribe(GetName(), "Event", 0, 0, 0);
    return 0;
}

int CRoboApplication::OnFinalize() {
    delete m_poSubscription;
    m_poSubscription = nullptr;
    for (int nState : kDestroyOrder)
        StateTable::Destroy(nState);
    m_poCurrentState = nullptr;
    CSoundListManager::RelaseInstance();
    // Another instance may have taken the pointer since, and it must keep it.
    if (AStateApp::m_poApplication == this)
        AStateApp::m_poApplication = nullptr;
    return 0;
}

int CRoboApplication::OnMessage(AServiceMessage* message) {
    if (m_poCurrentState == nullptr)
        return 0;
    // Reset once per message, not per pass, so the reply at the end covers all the states that
    // handled the event.
    m_poCurrentState->ResetResponseDataToSmartControl();
    int nPasses = 0;
    while (m_poCurrentState->Run(message) != 0) {
        // Counts the passes that asked for another one, so Run is called at most MAX_HANDOVERS
        // times for one message. The reply below is still sent after a drop.
        if (++nPasses >= AStateApp::MAX_HANDOVERS) {
            DEBG_Print(eDEBG_ERROR, "CRoboApplication : event 0x%X handed over %d times, dropped in %s\n",
                       message->GetMessageParam(), nPasses, m_poCurrentState->GetNameState());
            break;
        }
    }
    m_poCurrentState->ResponseToSmartControl(message);
    return 0;
}

// The state left behind is not destroyed here, since it may be the caller and still be running.
// Null keeps the current state.
void CRoboApplication::ChangeState(AStateApp* next) {
    if (next == nullptr)
        return;
    if (debug_level == eDEBG_INFO && m_poCurrentState != nullptr) {
        printf("\n*** CRoboApplication::ChangeState, \"%s\" -> \"%s\" ***", m_poCurrentState->GetNameState(),
               next->GetNameState());
        printf("\n*** Event : \"%s\" ***\n", next->GetNameEvent());
        Print("\n*** CRoboApplication::ChangeState, \"%s\" -> \"%s\" ***", m_poCurrentState->GetNameState(),
              next->GetNameState());
    }
    m_poCurrentState = next;
}
