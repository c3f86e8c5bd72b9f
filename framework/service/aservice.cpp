/*
 * Turns the frames a service receives into state changes, hook calls and answers. OnReceive
 * refuses a damaged frame first, then picks a handler by type: lifecycle frames set the running
 * flag, run a hook and reply, while user, publish and synchronous-call frames reach OnMessage only
 * while that flag is set. Subscriptions and permissions go to the shared port map. The debug
 * buffer gets a record before and after the hooks that frames run, and the static Print and Log
 * find it through the calling thread's current service, so Start must have run on that thread.
 */
#include "service/aservice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/parameter_list.h"
#include "config/port_map.h"
#include "debug/debug_buffer.h"
#include "debug/debug_message.h"
#include "message/service_message.h"
#include "osac/name_copy.h"
#include "osal/debug.h"
#include "service/current_service.h"
#include "service/iloggable.h"

namespace {

constexpr int kPrintBufferSize = 512;
// The most characters Print keeps. With the closing zero that makes 511 bytes, which fits the
// 512-byte buffer.
constexpr int kPrintLimit = 510;

// A null pointer for %s is undefined in printf-style calls, and m_pcName is null until SetName
// runs, so names pass through here on their way to the log.
const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

// When the result is null, `gate` holds what the caller must return: -1 if the thread has no
// service, 0 if its service has no debug buffer.
CDebugBuffer* CurrentDebugBuffer(int* gate) {
    AService* service = GetService();
    if (service == nullptr) {
        *gate = -1;
        return nullptr;
    }
    *gate = 0;
    return *service->GetDebugBufferPtr();
}

}  // namespace

// The running flag starts at 1, so user frames that arrive before any start frame are handled.
AService::AService()
    : m_pcName(nullptr), m_poParameterList(nullptr), m_poDebugBuffer(nullptr), m_nRunning(1) {}

// The name copy and the debug buffer belong to the service; the parameter list is borrowed and
// stays untouched.
AService::~AService() {
    OSAC::FreeName(m_pcName);
    delete m_poDebugBuffer;
}

int AService::Initialize() {
    return 0;
}

int AService::Start() {
    // Set before the hooks run, so that Print and Log work from OnInitialize onwards.
    tl_poService = this;
    // A positive result counts as success, just like 0.
    if (OnInitialize() < 0)
        return -1;
    OnStart();
    return 0;
}

int AService::Stop() {
    OnStop();
    return 0;
}

int AService::Finalize() {
    OnFinalize();
    return 0;
}

void AService::SetName(const char* name) {
    OSAC::FreeName(m_pcName);
    if (name != nullptr) {
        m_pcName = OSAC::CopyName(name, "m_pcName", "SetName", __LINE__);
    }
}

const char* AService::GetName() {
    return m_pcName;
}

void AService::SetParameterList(CParameterList* list) {
    m_poParameterList = list;
}

const char* AService::GetParameterValue(const char* name) {
    if (m_poParameterList == nullptr) {
        return nullptr;
    }
    return m_poParameterList->GetValue(name);
}

// Has to run before OnReceive looks at the type, since a damaged header could select the wrong
// handler.
bool AService::RefuseDamagedFrame(AServiceMessage* message) {
    if (message->IsFrameValid()) {
        return false;
    }
    DEBG_Print(eDEBG_INFO, "\n\nAService::OnReceive - Check sum error occured!!\n");
    DEBG_Print(eDEBG_INFO, "sender : %u\n", static_cast<unsigned>(message->GetMessageSender()));
    DEBG_Print(eDEBG_INFO, "receiver : %u\n", static_cast<unsigned>(message->GetMessageReceiver()));
    DEBG_AssertFailed("0", "OnReceive", 195);
    // A caller blocked in a synchronous call would wait for ever; it gets -1 when the header
    // that names it arrived whole.
    int size = 0;
    message->Serialize(&size);
    if (size >= FRAME_HEADER_SIZE && message->GetMessageFrameworkType() == eMSGTYPE_FRAME_SYNC_CALL) {
        message->Ack(-1);
    }
    return true;
}

// A null or refused frame yields 0, so the service thread goes on; the finalize case is the one
// path that returns -1.
int AService::OnReceive(AServiceMessage* message) {
    if (message == nullptr || RefuseDamagedFrame(message)) {
        return 0;
    }
    const int type = message->GetMessageFrameworkType();
    switch (type) {
        case eMSGTYPE_FRAME_SUBSCRIBE:
        case eMSGTYPE_FRAME_UNSUBSCRIBE:
            // The running flag is not consulted here, so subscriptions are also recorded while the
            // service is stopped.
            HandleSubscription(message, type);
            return 0;
        case eMSGTYPE_FRAME_PUBLISH:
        case eMSGTYPE_FRAME_USER:
        case eMSGTYPE_FRAME_SYNC_CALL:
            HandleUserFrame(message, type);
            return 0;
        case eMSGTYPE_FRAME_START:
            // For all lifecycle frames the order is flag, hook, reply: a requester that gets the
            // reply knows the hook has finished.
            m_nRunning = 1;
            RunLogged(message, &AService::OnStart);
            ReplyLifecycle(message);
            return 0;
        case eMSGTYPE_FRAME_RESET:
            // After a reset, user frames stay held back until a start frame sets the flag again.
            m_nRunning = 0;
            RunLogged(message, &AService::OnReset);
            ReplyLifecycle(message);
            return 0;
        case eMSGTYPE_FRAME_STOP:
            m_nRunning = 0;
            RunLogged(message, &AService::OnStop);
            ReplyLifecycle(message);
            return 0;
        case eMSGTYPE_FRAME_FINALIZE:
            m_nRunning = 0;
            RunLogged(message, &AService::OnFinalize);
            ReplyLifecycle(message);
            return -1;
        case eMSGTYPE_FRAME_PERMISSION:
            CPortMap::GetInstance()->SetServicePermission(message->GetMessageReceiver(),
                                                          message->GetMessageFrameworkParam());
            return 0;
        case eMSGTYPE_FRAME_SET_DEBUGLEVEL:
            DEBG_Print(eDEBG_INFO, "%s :eMSGTYPE_FRAME_SET_DEBUGLEVEL[%d] Recieve", Text(m_pcName),
                       message->GetMessageFrameworkParam());
            DEBG_SetLevel(message->GetMessageFrameworkParam());
            return 0;
        case eMSGTYPE_FRAME_DEBUG:
            HandleDebugControl(message);
            return 0;
        default:
            DEBG_Print(eDEBG_INFO, "%s :Unknown Message[%d] Recieve\n", Text(m_pcName), type);
            return 0;
    }
}

// The call through the member pointer is virtual, so it reaches the derived class's override. The
// buffer pointer is tested again after the hook because a hook can create or delete the buffer
// through SetDebugBufferSize.
int AService::RunLogged(AServiceMessage* message, int (AService::*hook)()) {
    if (m_poDebugBuffer != nullptr) {
        m_poDebugBuffer->LogMessageStart(message);
    }
    const int result = (this->*hook)();
    if (m_poDebugBuffer != nullptr) {
        m_poDebugBuffer->LogMessageEnd(message);
    }
    return result;
}

void AService::HandleUserFrame(AServiceMessage* message, int type) {
    if (!m_nRunning) {
        // While stopped, user and publish frames are dropped silently, but a synchronous caller is
        // blocked and must be released with -1.
        if (type == eMSGTYPE_FRAME_SYNC_CALL) {
            message->Ack(-1);
        }
        return;
    }
    if (m_poDebugBuffer != nullptr) {
        m_poDebugBuffer->LogMessageStart(message);
    }
    const int result = OnMessage(message);
    if (type == eMSGTYPE_FRAME_SYNC_CALL) {
        // The caller is released before the end record is written, so it can already be running
        // while that record is still missing from the buffer.
        message->Ack(result);
    }
    if (m_poDebugBuffer != nullptr) {
        m_poDebugBuffer->LogMessageEnd(message);
    }
}

void AService::HandleSubscription(AServiceMessage* message, int type) {
    const SubscribeMessageBody_t* body = message->GetSubscribeBody();
    CPortMap* portMap = CPortMap::GetInstance();
    // The port map keys subscribers by the publishing service, which is this one, found by its own
    // name; the topic and subscriber ids come from the frame.
    const int self = portMap->GetServiceId(m_pcName);
    if (type == eMSGTYPE_FRAME_UNSUBSCRIBE) {
        portMap->RemoveSubscriber(self, body->m_nTopicId, body->m_nSubscriberId);
        return;
    }
    portMap->AddSubscriber(self, body->m_nTopicId, body->m_nSubscriberId);
    DEBG_Print(eDEBG_INFO, "%s service: %s service, %s topic - subscribed\n", Text(m_pcName),
               Text(portMap->GetServiceName(body->m_nSubscriberId)),
               Text(portMap->GetTopicName(body->m_nTopicId)));
}

// The meaning of nValue depends on the command: a size for the first, an on/off value for the next
// two. Those two have no effect without a buffer, so a sender must set the buffer size first.
void AService::HandleDebugControl(AServiceMessage* message) {
    CDebugMessage control(message);
    const DebugControl_t* block = control.GetDebugMsgHeader();
    switch (block->nCommand) {
        case eDEBUG_SET_BUFFER_SIZE:
            DEBG_Print(eDEBG_INFO, "%s : Set DebugBuffer size(%d)\n", Text(m_pcName), block->nValue);
            SetDebugBufferSize(block->nValue);
            break;
        case eDEBUG_SET_SEND_MESSAGE:
            if (m_poDebugBuffer != nullptr) {
                m_poDebugBuffer->SetSendMessageEnable(block->nValue);
            }
            break;
        case eDEBUG_SET_SEND_LOG:
            if (m_poDebugBuffer != nullptr) {
                m_poDebugBuffer->SetSendLogEnable(block->nValue);
            }
            break;
        default:
            DEBG_Print(eDEBG_INFO, "%s :eMSGTYPE_FRAME_DEBUG[%d] Recieve", Text(m_pcName), block->nValue);
            break;
    }
}

void AService::ReplyLifecycle(AServiceMessage* message) {
    // The frame's parameter doubles as the reply's message id, and 0 means that no reply is
    // wanted. A start frame with 0x1234 is answered by a user message with id 0x1234, parameter 0
    // and no payload. The id is narrowed to 16 bits, so requesters must choose one that fits.
    const int replyId = message->GetMessageFrameworkParam();
    if (replyId == 0) {
        return;
    }
    const char* requester = CPortMap::GetInstance()->GetServiceName(message->GetMessageSender());
    AServiceMessage reply(m_pcName, requester, 0);
    ServiceMessageBody_t* body = reply.GetBody();
    body->m_nFrameMessageType = static_cast<uint16_t>(replyId);
    body->m_nParam = 0;
    body->m_nLength = 0;
    reply.SendUserMessage(FRAME_MIN_BODY_SIZE, -1);
}

void AService::SetDebugBufferSize(int size) {
    if (size > 0) {
        // An existing buffer is kept with its size and records. To change the size, send 0 first
        // and then the new size: 4096 followed by 100 leaves 4096 in place.
        if (m_poDebugBuffer != nullptr) {
            DEBG_Print(eDEBG_ERROR, "%s Service already has DebugBuffer!!\n", Text(m_pcName));
            return;
        }
        m_poDebugBuffer = new CDebugBuffer(m_pcName, size);
        return;
    }
    DEBG_Print(eDEBG_ERROR, "%s Service received Wrong SetDebugBufferSize (%d)\n", Text(m_pcName), size);
    delete m_poDebugBuffer;
    // The other methods take a non-null pointer to mean that recording is possible, so it must be
    // cleared after the delete.
    m_poDebugBuffer = nullptr;
}

int AService::Print(const char* format, ...) {
    int gate = 0;
    CDebugBuffer* buffer = CurrentDebugBuffer(&gate);
    if (buffer == nullptr) {
        return gate;
    }
    char text[kPrintBufferSize] = {};
    va_list arguments;
    va_start(arguments, format);
    // The size passed includes the closing zero, hence the limit plus one. The result is the
    // length the full text would have had: 600 characters return 600 although 510 were stored.
    int length = vsnprintf(text, kPrintLimit + 1, format, arguments);
    va_end(arguments);
    if (length < 0) {
        text[kPrintBufferSize - 1] = '\0';
        // After a formatting error the length is unknown, so the entire buffer is logged,
        // zero-filled beforehand and closed with a zero.
        return buffer->LogData("DBGPRNT", reinterpret_cast<const signed char*>(text), kPrintBufferSize);
    }
    if (length > kPrintLimit) {
        // Without this cap a text of 600 characters would make LogData read 601 bytes from a
        // 512-byte array; with it, 511 are logged.
        length = kPrintLimit;
    }
    return buffer->LogData("DBGPRNT", reinterpret_cast<const signed char*>(text), length + 1);
}

int AService::Log(const char* tag, const signed char* data, int length) {
    int gate = 0;
    CDebugBuffer* buffer = CurrentDebugBuffer(&gate);
    if (buffer == nullptr) {
        return gate;
    }
    return buffer->LogData(tag, data, length);
}

int AService::Log(ILoggable* object) {
    int gate = 0;
    CDebugBuffer* buffer = CurrentDebugBuffer(&gate);
    if (buffer == nullptr) {
        return gate;
    }
    // Tested after the buffer, so a null object gives -1 only when a buffer exists; without one
    // the result is 0.
    if (object == nullptr) {
        return -1;
    }
    int length = 0;
    // Must come before LogData, because this call fills in the length.
    const signed char* data = object->GetLogData(&length);
    return buffer->LogData(object->GetLogTag(), data, length);
}
