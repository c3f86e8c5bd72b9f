/*
 * Serves timer and clock requests one message at a time: OnReceive sorts frames by type and
 * HandleRequest sorts user requests by id. Start creates the worker, whose ticks come back as
 * eTIMESERVICE_TICK requests; each tick advances m_oTimers, and an expiry returns through
 * OnTimerExpiry, which publishes it to the owner. Ticks and requests both pass through OnReceive,
 * so one thread works on the timer list. Finalize undoes Start and may run more than once.
 */
#include "time/time_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/parameter_list.h"
#include "driver/rtc.h"
#include "driver/rtc_driver.h"
#include "message/time_service_message.h"
#include "osac/name_copy.h"
#include "osal/debug.h"
#include "registry/class_entry.h"
#include "time/timer_worker.h"
#include "worker/worker.h"

namespace {

// One tick a second: 10 x 100 ms.
constexpr int kDefaultFrequence = 10;
constexpr int kDefaultWorkerPriority = 32;
constexpr int kWorkerBufferSize = 32;
constexpr int kDateTextLength = 17;  // "MMDDhhmmYYYY.ss"

const CClassEntry g_oTimeServiceClass("CTimeService", CTimeService::CreateForName);

}  // namespace

CTimeService::CTimeService()
    : m_pcName(nullptr),
      m_poParameterList(nullptr),
      m_oTimers(this),
      m_poWorker(nullptr),
      m_poClock(nullptr),
      m_poExpiry(nullptr) {}

CTimeService::~CTimeService() {
    Finalize();
    delete m_poExpiry;
    OSAC::FreeName(m_pcName);
}

void* CTimeService::CreateForName() {
    // The class has two bases, so the pointer must become an IService* before it turns into void*;
    // the receiver can only cast it back to the type it was made from.
    return static_cast<void*>(static_cast<IService*>(new CTimeService()));
}

int CTimeService::Initialize() {
    // CServiceActivity::Initialize ignores this result; the real set-up waits for Start on the
    // service thread.
    return -99;
}

int CTimeService::Start() {
    if (m_poWorker != nullptr)
        return 0;
    int nFrequence = ReadIntegerParameter("frequence", kDefaultFrequence);
    // Zero, a negative number and text without digits, which atoi reads as 0, all fall back to 10.
    if (nFrequence <= 0)
        nFrequence = kDefaultFrequence;
    const int nPriority = ReadIntegerParameter("timerWorkerPriority", kDefaultWorkerPriority);
    m_poClock = new CRTCDriver();
    m_poClock->Open("RTC", 0);
    m_poWorker = new CWorker("/TimerWork", new CTimerWorker(), nPriority, kWorkerBufferSize);
    m_poWorker->DoWork(reinterpret_cast<const char*>(&nFrequence), static_cast<int>(sizeof(nFrequence)));
    return 0;
}

int CTimeService::Stop() {
    return 0;
}

int CTimeService::Finalize() {
    if (m_poClock != nullptr) {
        m_poClock->Close();
        delete m_poClock;
        m_poClock = nullptr;
    }
    if (m_poWorker != nullptr) {
        m_poWorker->DoFinalize();
        // The thread must have ended before its worker is deleted. The null pointer afterwards
        // lets a repeated call pass over this block and lets Start build a new worker.
        m_poWorker->Join();
        delete m_poWorker;
        m_poWorker = nullptr;
    }
    return 0;
}

int CTimeService::OnReceive(AServiceMessage* message) {
    if (message == nullptr)
        return 0;
    const int nType = message->GetMessageFrameworkType();
    if (nType == eMSGTYPE_FRAME_FINALIZE) {
        Finalize();
        return -1;
    }
    // Every request this service reads has a 20-byte body.
    int nSize = 0;
    // Only the size is wanted here: a frame too short for the body is dropped before a field is
    // read.
    message->Serialize(&nSize);
    if (nSize < FRAME_HEADER_SIZE + FRAME_MIN_BODY_SIZE)
        return 0;
    const SubscribeMessageBody_t* pstTimer = message->GetSubscribeBody();
    if (nType == eMSGTYPE_FRAME_SUBSCRIBE) {
        // For a subscription the fields are period, count and timer id: 5, 3, 7 asks for timer 7
        // to expire three times, every 5 ticks. A count of 0 asks for nothing, while a negative
        // one passes and repeats without end.
        if (pstTimer->m_nSecond == 0)
            return 0;
        DEBG_Print(eDEBG_INFO, "CTimeService: Subscribe Service(%d), timer(%d)\n", pstTimer->m_nSubscriberId,
                   pstTimer->m_nThird);
        if (m_oTimers.AddService(pstTimer->m_nSubscriberId, pstTimer->m_nFirst, pstTimer->m_nSecond,
                                 pstTimer->m_nThird) == eTIMER_BAD_PERIOD) {
            DEBG_Print(eDEBG_ERROR, "CTimeService: Refused period(%d) of Service(%d), timer(%d)\n",
                       pstTimer->m_nFirst, pstTimer->m_nSubscriberId, pstTimer->m_nThird);
        }
    } else if (nType == eMSGTYPE_FRAME_UNSUBSCRIBE) {
        // Here the timer id travels in m_nFirst, not in m_nThird as in a subscription.
        m_oTimers.RemoveService(pstTimer->m_nSubscriberId, pstTimer->m_nFirst);
        DEBG_Print(eDEBG_INFO, "CTimeService: Unsubscribe Service(%d), timer(%d)\n",
                   pstTimer->m_nSubscriberId, pstTimer->m_nFirst);
    } else if (nType == eMSGTYPE_FRAME_USER) {
        HandleRequest(message);
    }
    return 0;
}

void CTimeService::HandleRequest(AServiceMessage* message) {
    CTimeServiceMessage oRequest(message);
    const TimeServiceRequestBody_t* pstBody = oRequest.GetRequestBody();
    if (pstBody == nullptr)
        return;
    const int nService = pstBody->m_nServiceId;
    const int nPeriod = static_cast<int>(pstBody->m_nPeriod);
    const int nCount = static_cast<int>(pstBody->m_nCount);
    const int nTimerId = static_cast<int>(pstBody->m_nTimerId);
    int nResult = 0;
    // Ticks and dates return at once; only restart and pause reach the period check below the
    // switch.
    switch (pstBody->m_nRequestId) {
        case eTIMESERVICE_TICK:
            m_oTimers.UpdateService();
            return;
        case eTIMESERVICE_RESTART:
            nResult = m_oTimers.ResetService(nService, nPeriod, nCount, nTimerId);
            if (nResult == eTIMER_NOT_RUNNING) {
                DEBG_Print(eDEBG_INFO, "CTimeService: Fail to Reset and Restart Service(%d), timer(%d)\n",
                           nService, nTimerId);
            }
            break;
        case eTIMESERVICE_PAUSE:
            nResult = m_oTimers.PauseService(nService, nPeriod, nCount, nTimerId);
            if (nResult == eTIMER_NOT_RUNNING) {
                DEBG_Print(eDEBG_INFO, "CTimeService: Fail to Pause Service(%d), timer(%d)\n", nService,
                           nTimerId);
            }
            break;
        case eTIMESERVICE_SET_DATE:
            SetDate(oRequest.GetDateTime());
            return;
        default:
            return;
    }
    if (nResult == eTIMER_BAD_PERIOD) {
        DEBG_Print(eDEBG_ERROR, "CTimeService: Refused period(%d) of Service(%d), timer(%d)\n", nPeriod,
                   nService, nTimerId);
    }
}

// The date text "MMDDhhmmYYYY.ss" becomes the clock's record. Only years the record can hold
// (2000..2099) are written; the clock refuses any other field out of range.
void CTimeService::SetDate(const char* text) {
    if (text == nullptr)
        return;
    char acText[kDateTextLength + 1];
    memcpy(acText, text, kDateTextLength);
    acText[kDateTextLength] = '\0';
    int nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nYear = 0, nSecond = 0;
    // "031415092024.30" gives month 3, day 14, 15:09, year 2024 and second 30; fewer than six
    // numbers means a malformed text.
    if (sscanf(acText, "%2d%2d%2d%2d%4d.%2d", &nMonth, &nDay, &nHour, &nMinute, &nYear, &nSecond) != 6 ||
        nYear < 2000 || nYear > 2099) {
        DEBG_Print(eDEBG_ERROR, "CTimeService: Wrong date(%s)\n", acText);
        return;
    }
    // The year 2024 is stored as 24. A two-character field lies between -9 and 99, and the cast
    // turns -1 into 255, so a bad value stays out of range instead of wrapping into a valid one.
    const RTC_DATETIME_T stDate = {0,
                                   static_cast<uint8_t>(nMonth),
                                   static_cast<uint8_t>(nDay),
                                   static_cast<uint8_t>(nYear % 2000),
                                   static_cast<uint8_t>(nHour),
                                   static_cast<uint8_t>(nMinute),
                                   static_cast<uint8_t>(nSecond),
                                   0};
    char acRecord[RTC_RECORD_LENGTH];
    memcpy(acRecord, &stDate, sizeof(acRecord));
    // Before Start and after Finalize there is no clock, and the date is reported as failed.
    const int nResult = m_poClock != nullptr ? m_poClock->Write(acRecord, sizeof(acRecord), 0) : -1;
    if (nResult != 0)
        DEBG_Print(eDEBG_ERROR, "CTimeService: Fail to set the date(%s): %d\n", acText, nResult);
}

void CTimeService::OnTimerExpiry(int service, int timerId) {
    // Made at the first expiry, so that SetName can come before it, and reused for later ones; a
    // later SetName does not rebuild it.
    if (m_poExpiry == nullptr) {
        const char* pcName = m_pcName != nullptr ? m_pcName : "/time";
        m_poExpiry = new CTimeServiceMessage(pcName, pcName);
    }
    m_poExpiry->PublishTimer(static_cast<unsigned int>(service), static_cast<unsigned int>(timerId));
}

void CTimeService::SetName(const char* name) {
    OSAC::FreeName(m_pcName);
    if (name != nullptr)
        m_pcName = OSAC::CopyName(name, "m_pcName", __func__, __LINE__);
}

const char* CTimeService::GetName() {
    return m_pcName;
}

void CTimeService::SetParameterList(CParameterList* list) {
    // Borrowed, not owned: it must be set before Start and stay valid while parameters are read.
    m_poParameterList = list;
}

const char* CTimeService::GetParameterValue(const char* name) {
    return m_poParameterList != nullptr ? m_poParameterList->GetValue(name) : nullptr;
}

// The fallback serves a missing parameter only; "12x" reads as 12.
int CTimeService::ReadIntegerParameter(const char* name, int fallback) {
    const char* pcValue = GetParameterValue(name);
    return pcValue != nullptr ? atoi(pcValue) : fallback;
}
