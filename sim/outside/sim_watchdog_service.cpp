/*
 * Keeps a 36-byte store and publishes the start of it on request and after an accepted keep-alive.
 * OnInitialize opens the log, creates the publisher and may preload the store from a parameter;
 * OnMessage then passes messages to their handlers. KeepAlive changes the store, RequestData the
 * published length, and both end in PublishData. A refused message is logged and changes neither.
 */
#include "outside/sim_watchdog_service.h"

#include <cstring>

#include "outside/received_payload.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CSimWatchdogService);

namespace {

// The simulated main board's unique id, returned with the stored data as the real one is.
constexpr uint32_t kUniqueId[3] = {0x53494D00, 0x57444F47, 0x00000001};

}  // namespace

// The store starts as zeros with the unique id at its place in the published structure, so other
// bytes that nobody has sent yet go out as zeros.
CSimWatchdogService::CSimWatchdogService()
    : m_poPublisher(nullptr), m_anStore(), m_nPublishLength(DEFAULT_PUBLISH_LENGTH) {
    std::memcpy(m_anStore + offsetof(BackupDataFromWatchdogService_t, m_anUniqueId), kUniqueId,
                sizeof(kUniqueId));
}

CSimWatchdogService::~CSimWatchdogService() {
    delete m_poPublisher;
}

int CSimWatchdogService::OnInitialize() {
    // Opened first, so that the outcome of reading BACKUP_DATA can be logged.
    m_oLog.Open(CSimLogFile::PathForService(GetName()));
    // Null the first time; a repeated initialization frees the earlier publisher here.
    delete m_poPublisher;
    m_poPublisher = new CWatchdogServiceMessage(GetName(), nullptr);
    const char* pcKept = GetParameterValue("BACKUP_DATA");
    if (pcKept != nullptr && !KeepFromParameter(pcKept))
        m_oLog.WriteLine("BACKUP_DATA refused");
    return 0;
}

// The high digit of a byte comes first: "1A" gives 1 * 16 + 10 = 26. An odd number of digits, or
// more than 72 for the 36 bytes, is refused.
bool CSimWatchdogService::KeepFromParameter(const char* hex) {
    const size_t length = std::strlen(hex);
    if (length % 2 != 0 || length / 2 > sizeof(m_anStore))
        return false;
    // Decoded aside first, so that a bad digit near the end leaves the store as it was.
    uint8_t anKept[sizeof(m_anStore)] = {};
    for (size_t i = 0; i < length; ++i) {
        const char c = hex[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        anKept[i / 2] = static_cast<uint8_t>(anKept[i / 2] * 16 + digit);
    }
    // Bytes of the store beyond the decoded ones keep their contents.
    std::memcpy(m_anStore, anKept, length / 2);
    m_oLog.WriteLine("kept %zu", length / 2);
    return true;
}

int CSimWatchdogService::OnMessage(AServiceMessage* message) {
    switch (message->GetMessageType()) {
        case eWATCHDOG_START:
            m_oLog.WriteLine("start %d", message->GetMessageParam());
            break;
        case eWATCHDOG_KEEPALIVE:
            KeepAlive(message);
            break;
        case eWATCHDOG_REQUEST_EXTRADATA:
            RequestData(message->GetMessageParam());
            break;
        case eWATCHDOG_RESET_SYSTEM:
            ResetSystem(message);
            break;
        default:
            m_oLog.WriteLine(
                "unknown 0x%X from %s", message->GetMessageType(),
                message->GetMessageSenderName() != nullptr ? message->GetMessageSenderName() : "?");
            break;
    }
    return 0;
}

void CSimWatchdogService::KeepAlive(AServiceMessage* message) {
    const int length = message->GetMessagePayloadLength();
    // A claim beyond what the frame holds is refused, not cut: with 20 bytes claimed and 12 held,
    // nothing is stored or published.
    if (length < 0 || length > CWatchdogServiceMessage::GetMaxExtraDataLength() ||
        length > ReceivedPayloadLength(message)) {
        m_oLog.WriteLine("keepalive refused %d", length);
        return;
    }
    std::memcpy(m_anStore, message->GetPayload(), static_cast<size_t>(length));
    m_oLog.WriteLine("keepalive %d", length);
    PublishData();
}

void CSimWatchdogService::RequestData(int length) {
    if (length < 0 || length > CWatchdogServiceMessage::GetMaxExtraDataLength()) {
        m_oLog.WriteLine("request refused %d", length);
        return;
    }
    // Stays in force for later keep-alives too, until the next accepted request.
    m_nPublishLength = length;
    m_oLog.WriteLine("request %d", length);
    PublishData();
}

void CSimWatchdogService::ResetSystem(AServiceMessage* message) {
    uint32_t delay = 0;
    // With fewer than four payload bytes the delay is logged as 0.
    if (ReceivedPayloadLength(message) >= static_cast<int>(sizeof(delay)))
        std::memcpy(&delay, message->GetPayload(), sizeof(delay));
    m_oLog.WriteLine("reset %u ms param %d", delay, message->GetMessageParam());
}

void CSimWatchdogService::PublishData() {
    // There is no publisher before OnInitialize has run.
    if (m_poPublisher != nullptr)
        m_poPublisher->PublishResponseExtraData(m_anStore, m_nPublishLength);
}
