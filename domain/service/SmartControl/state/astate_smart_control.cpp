/*
 * Gives the states of the smart-control link their common means: message objects, parameters,
 * nickname file, Wi-Fi switch and timers. The manager set through SetManager comes first, because
 * a state's constructor takes the service name from it for the message objects it creates. Those
 * objects are static, so the state that is current and the helpers here use the same ones. State
 * changes and parameter lookups are passed on to the manager, and without one they end in -1 or
 * null instead of a call. The nickname is kept only in its file, so reading it can also write it.
 */
#include "SmartControl/state/astate_smart_control.h"

#include <cstring>
#include <string>

#include "catalog/smart_control_manager_service_message.h"
#include "catalog/smart_data_manager_service_message.h"
#include "config/port_map.h"
#include "message/time_service_message.h"
#include "osal/debug.h"
#include "osal/file.h"
#include "osal/host.h"

ISmartControlManager* AStateSmartControl::m_poSmartControlManager = nullptr;
CSmartControlManagerServiceMessage* AStateSmartControl::m_poSmartControlManagerServiceMessage = nullptr;
CSmartDataManagerServiceMessage* AStateSmartControl::m_poSmartDataManagerServiceMessage = nullptr;
CTimeServiceMessage* AStateSmartControl::m_poTimeServiceMessage = nullptr;
// Static like the state number below, so the value survives when one state object replaces
// another.
char AStateSmartControl::m_szCurrentCleanMode[16] = "ZZ";
int AStateSmartControl::m_eCurrentState = 0;
const char* const AStateSmartControl::m_SSID_mode[3] = {"AP", "Normal", "Error"};

namespace {
constexpr int kShortestNicknameBuffer = 7;
constexpr const char* kApModeScript = "/usr/rscript/setAPmode.sh";
}  // namespace

// The function-local static is built on the first call, in a thread-safe way, so no caller depends
// on the initialization order of other files.
std::mutex& AStateSmartControl::HandlerLock() {
    static std::mutex oLock;
    return oLock;
}

// Creates only the message objects that do not exist yet. One that exists keeps the service name
// it was built with, even if the manager has changed since; without a manager that name is null.
AStateSmartControl::AStateSmartControl() {
    memset(&m_stRequest, 0, sizeof(m_stRequest));
    const char* pcName =
        m_poSmartControlManager != nullptr ? m_poSmartControlManager->GetServiceName() : nullptr;
    if (m_poSmartControlManagerServiceMessage == nullptr)
        m_poSmartControlManagerServiceMessage = new CSmartControlManagerServiceMessage(pcName, pcName);
    if (m_poSmartDataManagerServiceMessage == nullptr)
        m_poSmartDataManagerServiceMessage = new CSmartDataManagerServiceMessage(pcName, "/SmartData");
    if (m_poTimeServiceMessage == nullptr)
        m_poTimeServiceMessage = new CTimeServiceMessage(pcName, "/time");
}

// Resetting the pointers to null matters as much as the deletes: the constructor tests them, and
// HandleRequestTimer checks its own before use.
AStateSmartControl::~AStateSmartControl() {
    delete m_poSmartControlManagerServiceMessage;
    m_poSmartControlManagerServiceMessage = nullptr;
    delete m_poSmartDataManagerServiceMessage;
    m_poSmartDataManagerServiceMessage = nullptr;
    delete m_poTimeServiceMessage;
    m_poTimeServiceMessage = nullptr;
}

int AStateSmartControl::ChangeState(AStateSmartControl* next) {
    return m_poSmartControlManager != nullptr ? m_poSmartControlManager->ChangeState(next) : -1;
}

const char* AStateSmartControl::GetNameCurrentState() {
    return m_poSmartControlManager != nullptr ? m_poSmartControlManager->GetNameState() : nullptr;
}

// One above the service's own priority in the port map. Without a port map the service counts as 0
// and the result is 1; without a manager it is 0.
int AStateSmartControl::GetCommunicationWorkerPriority() {
    if (m_poSmartControlManager == nullptr)
        return 0;
    CPortMap* poMap = CPortMap::GetInstance();
    const int nPriority =
        poMap != nullptr ? poMap->GetServicePriority(m_poSmartControlManager->GetServiceName()) : 0;
    return nPriority + 1;
}

namespace {
const char* Parameter(ISmartControlManager* manager, const char* name) {
    return manager != nullptr ? manager->GetServiceParameterValue(name) : nullptr;
}
}  // namespace

const char* AStateSmartControl::GetNicknamePath() {
    return Parameter(m_poSmartControlManager, "NICKNAME_SAVE_PATH");
}
const char* AStateSmartControl::GetDiagnosisFilePath() {
    return Parameter(m_poSmartControlManager, "DIAGNOSISFILE_SAVE_PATH");
}
const char* AStateSmartControl::GetDiaryFilePath() {
    return Parameter(m_poSmartControlManager, "DIARY_SAVE_PATH");
}
const char* AStateSmartControl::GetFirmwareUpdateFilePath() {
    return Parameter(m_poSmartControlManager, "FIRMWARE_UPDATE_FILE_PATH");
}
const char* AStateSmartControl::GetPartNumberFilePath() {
    return Parameter(m_poSmartControlManager, "PARTNUM_FILE_PATH");
}
const char* AStateSmartControl::GetUsrDataPath() {
    return Parameter(m_poSmartControlManager, "USR_DATA_PATH");
}
const char* AStateSmartControl::GetUpdateFlagFileName() {
    return Parameter(m_poSmartControlManager, "UPDATE_FLAGFILE_NAME");
}

// Both modes use the same script; registration adds the argument "REG", normal mode passes none.
// Another value returns early, so nothing is run and the name table is not indexed with it.
void AStateSmartControl::CChangeSSID(SmartControlSSIDState_t state) {
    if (state == eSSID_NORMAL_AP) {
        HOST_RunCommand(kApModeScript);
    } else if (state == eSSID_REGISTRATION) {
        HOST_RunCommand((std::string(kApModeScript) + " REG").c_str());
    } else {
        DEBG_AssertFailed("0", __func__, __LINE__);
        return;
    }
    DEBG_Print(eDEBG_INFO, "AStateSmartControl::ChangeSSID() : SSID Changed to %s Mode\n",
               m_SSID_mode[state]);
}

int AStateSmartControl::SetNickname(const char* name) {
    const char* pcPath = GetNicknamePath();
    if (pcPath == nullptr || name == nullptr)
        return 0;
    const FILE_HANDLE hFile = FILE_Open(pcPath, eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (hFile == FILE_INVALID_HANDLE) {
        DEBG_Print(eDEBG_ERROR, "AStateSmartControl::SetNickname - file open error!\n");
        return 0;
    }
    // The length leaves out the terminating zero, so the file holds the bare text. A short write
    // counts as a failure, and so does a failed close, even after a full write.
    const int nLength = static_cast<int>(strlen(name));
    const bool bWritten = FILE_Write(hFile, name, nLength) == nLength;
    if (FILE_Close(hFile) != 0) {
        DEBG_Print(eDEBG_ERROR, "AStateSmartControl::SetNickname - file close error! \n");
        return 0;
    }
    return bWritten ? 1 : 0;
}

int AStateSmartControl::GetNickname(char* buffer, int size) {
    const char* pcPath = GetNicknamePath();
    if (pcPath == nullptr || buffer == nullptr || size < kShortestNicknameBuffer)
        return 0;
    const FILE_HANDLE hFile = FILE_Open(pcPath, eFILE_READ);
    // Starts at -1 so that a file that cannot be opened and one that cannot be read take the same
    // fallback below. An empty file reads as 0 bytes and gives an empty nickname with result 1.
    int nRead = -1;
    if (hFile != FILE_INVALID_HANDLE) {
        nRead = FILE_Read(hFile, buffer, size - 1);
        FILE_Close(hFile);
        if (nRead < 0)
            DEBG_Print(eDEBG_ERROR, "AStateSmartControl::GetNickname - file read error! \n");
    }
    if (nRead < 0) {
        // strncpy adds no zero when the default name fills the space, so the last byte is set by
        // hand: with size 7 the buffer gets "DUSTRE". The buffer holds the default even when
        // SetNickname then returns 0.
        strncpy(buffer, SMARTCONTROL_DEFAULT_NICKNAME, static_cast<size_t>(size) - 1);
        buffer[size - 1] = '\0';
        return SetNickname(buffer);
    }
    buffer[nRead] = '\0';
    // Cuts at the first line end, so "Robin\r\n" becomes "Robin". Without a line end strcspn stops
    // at the terminator, which is merely written again.
    buffer[strcspn(buffer, "\r\n")] = '\0';
    return 1;
}

void AStateSmartControl::HandleRequestTimer(unsigned int period, unsigned int repeat, unsigned int id,
                                            unsigned int action) {
    if (m_poTimeServiceMessage == nullptr || m_poSmartControlManager == nullptr)
        return;
    // The one message object serves several timers, so the timer's values are set before the
    // action is sent. An unknown action sends nothing.
    m_poTimeServiceMessage->SetTimer(m_poSmartControlManager->GetServiceName(), period, repeat, id);
    switch (action) {
        case eTIMER_START:
            m_poTimeServiceMessage->Start();
            break;
        case eTIMER_STOP:
            m_poTimeServiceMessage->Stop();
            break;
        case eTIMER_RESTART:
            m_poTimeServiceMessage->Reset();
            break;
        case eTIMER_PAUSE:
            m_poTimeServiceMessage->Pause();
            break;
        default:
            break;
    }
}
