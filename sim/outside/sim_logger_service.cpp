/*
 * Turns the frames sent to a logger into lines of one log file. OnReceive sorts valid frames by
 * type: texts go to WriteText and debug controls to WriteDebugControl, which passes shipped
 * records on to WriteRecords. All three write through the same CSimLogFile. The name must be set
 * before Start, because the log's path is made from it.
 */
#include "outside/sim_logger_service.h"

#include <cstring>
#include <string>

#include "config/parameter_list.h"
#include "debug/debug_buffer_reader.h"
#include "debug/debug_message.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "outside/received_payload.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CSimLoggerService);

namespace {

const char kPrintTag[] = "DBGPRNT";

std::string SenderOf(AServiceMessage* message) {
    const char* pcName = message->GetMessageSenderName();
    return pcName != nullptr ? std::string(pcName) : "id " + std::to_string(message->GetMessageSender());
}

// A text of the payload up to its zero, without the line breaks around it.
std::string TextOf(const signed char* data, int length) {
    // strnlen bounds the search, as a payload need not contain a zero. "map saved\n" becomes "map
    // saved"; breaks inside the text stay and turn into spaces in WriteLine.
    std::string text(reinterpret_cast<const char*>(data),
                     strnlen(reinterpret_cast<const char*>(data), length));
    const std::size_t first = text.find_first_not_of("\r\n");
    const std::size_t last = text.find_last_not_of("\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

CSimLoggerService::CSimLoggerService() : m_pcName(nullptr), m_poParameterList(nullptr) {}

CSimLoggerService::~CSimLoggerService() {
    delete[] m_pcName;
}

int CSimLoggerService::Start() {
    // A failed open does not fail the start; WriteLine then returns -1 and the lines are dropped.
    m_oLog.Open(CSimLogFile::PathForService(m_pcName));
    return 0;
}

void CSimLoggerService::SetName(const char* name) {
    // The service owns a copy of its name. Null clears it, and a later Start then logs to
    // "unnamed.log".
    delete[] m_pcName;
    m_pcName = nullptr;
    if (name != nullptr) {
        m_pcName = new char[strlen(name) + 1];
        strcpy(m_pcName, name);
    }
}

const char* CSimLoggerService::GetParameterValue(const char* name) {
    return m_poParameterList != nullptr ? m_poParameterList->GetValue(name) : nullptr;
}

int CSimLoggerService::OnReceive(AServiceMessage* message) {
    if (message == nullptr || !message->IsFrameValid())
        return 0;
    switch (message->GetMessageFrameworkType()) {
        case eMSGTYPE_FRAME_FINALIZE:
            return -1;
        case eMSGTYPE_FRAME_USER:
            WriteText(message);
            break;
        case eMSGTYPE_FRAME_SYNC_CALL:
            // Nobody is meant to call a logger; answering keeps a caller from waiting for ever.
            WriteText(message);
            // The text is written before the answer, so a caller that has been answered can
            // already find its line in the log.
            message->Ack(0);
            break;
        case eMSGTYPE_FRAME_DEBUG:
            WriteDebugControl(message);
            break;
        case eMSGTYPE_FRAME_SET_DEBUGLEVEL:
            DEBG_SetLevel(message->GetMessageFrameworkParam());
            break;
        default:
            break;
    }
    return 0;
}

void CSimLoggerService::WriteText(AServiceMessage* message) {
    m_oLog.WriteLine("[%s] %s", SenderOf(message).c_str(),
                     TextOf(message->GetPayload(), ReceivedPayloadLength(message)).c_str());
}

void CSimLoggerService::WriteDebugControl(AServiceMessage* message) {
    CDebugMessage oControl(message);
    const DebugControl_t* pstControl = oControl.GetDebugMsgHeader();
    const int length = ReceivedPayloadLength(message);
    // The meaning of nValue depends on the command: the buffer's size for a new buffer, the
    // overflow mark for data. Other commands, a flush among them, write nothing.
    switch (pstControl->nCommand) {
        case eDEBUG_NEW_BUFFER:
            m_oLog.WriteLine("[%s] buffer %s of %d bytes", SenderOf(message).c_str(),
                             TextOf(oControl.GetDebugMsgBodyPtr(), length).c_str(), pstControl->nValue);
            break;
        case eDEBUG_BUFFER_DATA:
            WriteRecords(oControl.GetDebugMsgBodyPtr(), length, pstControl->nValue);
            break;
        default:
            break;
    }
}

void CSimLoggerService::WriteRecords(const signed char* data, int length, int overflow) {
    if (overflow != 0)
        m_oLog.WriteLine("overflow: records were dropped before these");
    CDebugRecordReader oReader(data, length);
    DebugRecordHead_t stHead;
    const signed char* pcPayload = nullptr;
    // Next returns false both at the end of the data and at a damaged record; IsDamaged, asked
    // after the loop, tells the two apart. Whole records ahead of the damage have been written by
    // then.
    while (oReader.Next(&stHead, &pcPayload)) {
        const std::string tag = CDebugRecordReader::Text(stHead.acTag);
        const std::string service = CDebugRecordReader::Text(stHead.acService);
        // Only this tag's payload is written as text; other payloads may be binary and are given
        // by size. Microseconds are padded to six digits, so 42 becomes "000042" and the time
        // reads as a decimal fraction.
        if (tag == kPrintTag) {
            m_oLog.WriteLine("%u.%06u %s %s %s", stHead.nSeconds, stHead.nMicroSeconds, service.c_str(),
                             tag.c_str(), TextOf(pcPayload, stHead.nLength).c_str());
        } else {
            m_oLog.WriteLine("%u.%06u %s %s %d bytes", stHead.nSeconds, stHead.nMicroSeconds, service.c_str(),
                             tag.c_str(), stHead.nLength);
        }
    }
    if (oReader.IsDamaged())
        m_oLog.WriteLine("damaged records: the rest of this shipment is skipped");
}
