/*
 * Gathers the log records that services leave in shared rings and sends them to a logger. An
 * announced ring is opened and, if it is the largest so far, makes the one reusable shipping
 * message grow; a harvest copies each ring into that message, sends it, and closes with a flush
 * that carries the total. The buffers, the shipping message and the logger name are used without a
 * lock and belong to the thread that calls OnReceive. The name and the period must be set before
 * Start, because the ticker reads them unlocked too.
 */
#include "debug/debug_collector.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/parameter_list.h"
#include "debug/debug_buffer.h"
#include "debug/debug_message.h"
#include "message/service_message.h"
#include "osac/name_copy.h"
#include "osal/debug.h"
#include "osal/host_lockstep.h"
#include "port/port.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CDebugCollector);

namespace {

constexpr int kDefaultHarvestPeriod = 100;
constexpr int kFirstLargestRing = 32;
constexpr int kTickCapacity = 128;
constexpr int kNameLimit = 128;

// Keeps null pointers away from "%s" and strncmp, which both need a real string.
const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

// A name carried as the data of a debug-control frame, read only within the bytes that arrived.
std::string ReadName(CDebugMessage& control) {
    // The length comes from the sender, so it is capped by the room in the frame, and compared
    // unsigned so that a huge value cannot turn negative. strnlen then stops at a zero or after
    // 128 bytes, so the name needs no terminating zero.
    const int length = static_cast<int>(std::min<uint32_t>(control.GetDebugMsgHeader()->nLength,
                                                           static_cast<uint32_t>(control.GetCapacity())));
    const char* data = reinterpret_cast<const char*>(control.GetDebugMsgBodyPtr());
    return std::string(data, strnlen(data, std::min(length, kNameLimit)));
}

}  // namespace

CDebugCollector::CDebugCollector()
    : m_poParameterList(nullptr),
      m_nHarvestPeriod(kDefaultHarvestPeriod),
      m_pcName(nullptr),
      m_bStop(false),
      m_nHarvestPending(0),
      m_nLargestRing(kFirstLargestRing),
      m_poShippingMessage(nullptr),
      m_pcLoggerName(nullptr) {}

CDebugCollector::~CDebugCollector() {
    // The ticker must have ended before the thread object goes, or it would be cancelled.
    Stop();
    for (CDebugBuffer* buffer : m_lstBuffers) {
        delete buffer;
    }
    m_lstBuffers.clear();
    delete m_poShippingMessage;
    OSAC::FreeName(m_pcLoggerName);
    OSAC::FreeName(m_pcName);
}

int CDebugCollector::Initialize() {
    const char* value = GetParameterValue("HARVEST_PERIOD");
    // atoi gives 0 for text that does not start with a number, so such a value also ends at the
    // default of 100.
    m_nHarvestPeriod = value != nullptr ? atoi(value) : 0;
    // A period of 0 or less would make the ticker spin; it counts as missing.
    if (m_nHarvestPeriod <= 0) {
        m_nHarvestPeriod = kDefaultHarvestPeriod;
        DEBG_Print(eDEBG_ERROR, "%s : Cannot find Parameter file!!!!\n", Text(m_pcName));
    }
    return 0;
}

int CDebugCollector::Start() {
    {
        // Cleared before the thread is created; a ticker started after an earlier Stop would
        // otherwise see the old flag and end at once.
        std::lock_guard<std::mutex> lock(m_oStopMutex);
        m_bStop = false;
    }
    OSAC::CThread::Create(m_pcName, nullptr, 0, 0);
    return 0;
}

int CDebugCollector::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_oStopMutex);
        m_bStop = true;
    }
    // The flag was set under the mutex, so the ticker either sees it before it waits or is woken
    // here. Join comes after the lock is released, since the ticker needs the mutex to leave its
    // wait.
    m_oStopCondition.notify_all();
    Join();
    return 0;
}

int CDebugCollector::Finalize() {
    return 0;
}

int CDebugCollector::OnFinalize() {
    // The last harvest runs directly rather than through a tick, because no further frame is
    // handled after the -1 that OnReceive returns.
    DoDebugHarvest();
    Stop();
    return 0;
}

int CDebugCollector::Run(void*) {
    CDebugMessage tick(m_pcName, m_pcName, kTickCapacity);
    DebugControl_t* block = tick.GetDebugMsgHeader();
    // Held for the whole loop and released only inside wait_for. The send below therefore runs
    // under the mutex, and a Stop meanwhile waits for it.
    std::unique_lock<std::mutex> lock(m_oStopMutex);
    while (!m_bStop) {
        m_oStopCondition.wait_for(lock, std::chrono::milliseconds(m_nHarvestPeriod),
                                  [this] { return m_bStop; });
        // A lockstep run's first packet waits until the starting program has been quiet for a
        // while: a harvest every period of the machine's clock kept it from ever being quiet
        // long enough (starts of up to minutes). Until that packet the records wait in their
        // buffers.
        if (m_bStop || HOST_LockstepRobotTime() == 0 || m_nHarvestPending.exchange(1) != 0) {
            // The exchange is tested last because it sets the pending flag. Were it set while the
            // robot time is still 0, no tick would be sent to clear it and later periods would be
            // skipped as well.
            continue;
        }
        // Never waits for room: the service thread may be joining this thread right now, and a
        // tick that finds the mailbox full is simply the next one.
        block->nCommand = eDEBUG_DO_HARVEST;
        block->nValue = 0;
        block->nLength = 0;
        if (tick.Send(eMSGTYPE_FRAME_DEBUG, static_cast<int>(sizeof(DebugControl_t)),
                      IPort::IPORT_NONBLOCK_TIMEOUT) != 0) {
            // No frame went out that could clear the flag, so it is cleared here to let the next
            // period try again.
            m_nHarvestPending = 0;
        }
    }
    return 0;
}

int CDebugCollector::OnReceive(AServiceMessage* message) {
    if (message == nullptr) {
        return 0;
    }
    int size = 0;
    message->Serialize(&size);
    if (size < FRAME_HEADER_SIZE) {
        return 0;
    }
    switch (message->GetMessageFrameworkType()) {
        case eMSGTYPE_FRAME_FINALIZE:
            OnFinalize();
            return -1;
        case eMSGTYPE_FRAME_SET_DEBUGLEVEL:
            DEBG_SetLevel(message->GetMessageFrameworkParam());
            return 0;
        case eMSGTYPE_FRAME_DEBUG:
            // A shorter frame would not hold the command and length fields that the handler reads.
            if (size >= CDebugMessage::GetHeaderSize()) {
                HandleDebugControl(message);
            }
            return 0;
        default:
            return 0;
    }
}

void CDebugCollector::HandleDebugControl(AServiceMessage* message) {
    CDebugMessage control(message);
    switch (control.GetDebugMsgHeader()->nCommand) {
        case eDEBUG_ADD_BUFFER: {
            const std::string service = ReadName(control);
            DEBG_Print(eDEBG_INFO, " CDebugCollector : Add Debug Buffer(%s)\n", service.c_str());
            AddDebugBuffer(service.c_str());
            break;
        }
        case eDEBUG_DELETE_BUFFER: {
            const std::string service = ReadName(control);
            DEBG_Print(eDEBG_INFO, " CDebugCollector : Delete Debug Buffer(%s)\n", service.c_str());
            // What the ring still holds must be shipped before its buffer is deleted.
            DoDebugHarvest();
            DeleteDebugBuffer(service.c_str());
            DEBG_Print(eDEBG_INFO, " CDebugCollector : Delete Debug Buffer(%s) OK\n", service.c_str());
            break;
        }
        case eDEBUG_DO_HARVEST:
            // Cleared before the harvest, so a period that ends while it runs can already queue
            // the next request.
            m_nHarvestPending = 0;
            DoDebugHarvest();
            break;
        case eDEBUG_SET_LOGGER_NAME: {
            const std::string logger = ReadName(control);
            DEBG_Print(eDEBG_INFO, " %s : Recieve Logger Name (%s)\n", Text(m_pcName), logger.c_str());
            SetLoggerName(logger.c_str());
            break;
        }
        default:
            break;
    }
}

void CDebugCollector::SetLoggerName(const char* logger) {
    // The old name is freed first, so the argument must not point to it.
    OSAC::FreeName(m_pcLoggerName);
    m_pcLoggerName = OSAC::CopyName(logger, "m_pcLoggerName", "OnReceive", __LINE__);
    // Buffers added before the logger was named ship to it from now on, not to nowhere.
    if (m_poShippingMessage != nullptr) {
        BuildShippingMessage();
    }
}

void CDebugCollector::BuildShippingMessage() {
    delete m_poShippingMessage;
    m_poShippingMessage = new CDebugMessage(m_pcName, m_pcLoggerName, m_nLargestRing);
}

int CDebugCollector::AddDebugBuffer(const char* service) {
    CDebugBuffer* buffer = new CDebugBuffer(service);
    if (buffer->GetDebugBufferHeader() == nullptr) {
        delete buffer;
        return -1;
    }
    m_lstBuffers.push_back(buffer);
    const int ringSize = buffer->GetRingSize();
    // The first buffer needs a shipping message even when its ring is no larger than 32 bytes.
    if (ringSize > m_nLargestRing || m_poShippingMessage == nullptr) {
        // Rings of 16, 3000 and 500 bytes build the message for 32, rebuild it for 3000 and then
        // reuse it. The size never shrinks when a buffer is dropped.
        m_nLargestRing = std::max(ringSize, m_nLargestRing);
        BuildShippingMessage();
    }
    m_poShippingMessage->SendNewDebugBuffer(buffer->GetName(), ringSize);
    return 0;
}

int CDebugCollector::DeleteDebugBuffer(const char* service) {
    for (auto it = m_lstBuffers.begin(); it != m_lstBuffers.end(); ++it) {
        CDebugBuffer* buffer = *it;
        if (std::strncmp(buffer->GetName(), Text(service), kNameLimit) != 0) {
            continue;
        }
        // Erasing ends the iterator's validity; the function returns without using it again. The
        // log line reads the buffer's name and so comes before the delete.
        m_lstBuffers.erase(it);
        DEBG_Print(eDEBG_INFO, "%s DebugBuffer Delete 0x%p\n", buffer->GetBufferName(),
                   static_cast<void*>(buffer));
        delete buffer;
        return 0;
    }
    return -1;
}

int CDebugCollector::DoDebugHarvest() {
    if (m_poShippingMessage == nullptr) {
        return 0;
    }
    int buffers = 0;
    int total = 0;
    for (CDebugBuffer* buffer : m_lstBuffers) {
        int overflow = 0;
        // GetBufferData gets no capacity, so the body must have room for the largest ring. Each
        // ring overwrites the one before, which is why it is sent at once.
        const int length = buffer->GetBufferData(m_poShippingMessage->GetDebugMsgBodyPtr(), &overflow);
        if (length > 0) {
            m_poShippingMessage->SendDebugBufferData(length, overflow);
            ++buffers;
            total += length;
        }
    }
    // Rings that held 100 and 176 bytes give two data messages and a flush of 276; when all are
    // empty, not even a flush is sent.
    if (buffers > 0) {
        m_poShippingMessage->SendDebugBufferFlush(total);
    }
    return buffers;
}

void CDebugCollector::SetName(const char* name) {
    OSAC::FreeName(m_pcName);
    if (name != nullptr) {
        m_pcName = OSAC::CopyName(name, "m_pcName", "SetName", __LINE__);
    }
}

const char* CDebugCollector::GetName() {
    return m_pcName;
}

void CDebugCollector::SetParameterList(CParameterList* list) {
    // The list is only borrowed: the destructor does not delete it, so it must outlive the
    // lookups.
    m_poParameterList = list;
}

const char* CDebugCollector::GetParameterValue(const char* name) {
    return m_poParameterList != nullptr ? m_poParameterList->GetValue(name) : nullptr;
}
