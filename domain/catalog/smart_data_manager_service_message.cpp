/*
 * Builds the data link's messages in two ways: publications go out on the topic kSmartDataTopic,
 * requests go to the receiver and wait without limit. The calls with a text or a path clear the
 * payload, write into its struct and send the full capacity, so nothing of an earlier message goes
 * along.
 */
#include "catalog/smart_data_manager_service_message.h"

#include <cstdint>

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "port/port.h"

namespace {

constexpr const char* kSmartDataTopic = "SmartDataMessage";
constexpr int kWordLength = 4;

}  // namespace

int CSmartDataManagerServiceMessage::PublishSmartDataManagerMessage(int id) {
    const int32_t nId = id;
    if (SetPayload(&nId, sizeof(nId)) < 0)
        return -1;
    return PublishMessage(kSmartDataTopic, static_cast<unsigned short>(id), 0, sizeof(nId));
}

int CSmartDataManagerServiceMessage::PublishRecentBlackBoxData(int id, const char* text) {
    if (text == nullptr)
        return -1;
    SmartDataRecentText_t* pstRecent = ClearedPayloadAs<SmartDataRecentText_t>(*this);
    if (pstRecent == nullptr)
        return -1;
    CATALOG_CopyText(pstRecent->m_acText, sizeof(pstRecent->m_acText), text, eCATALOG_TEXT_CUT);
    return PublishMessage(kSmartDataTopic, static_cast<unsigned short>(id), 0, PAYLOAD_CAPACITY);
}

int CSmartDataManagerServiceMessage::SendBlackboxBBLDataTransfer(int id, const char* path) {
    return SendPath(id, path);
}

int CSmartDataManagerServiceMessage::SendBlackboxBLKDataTransfer(int id, const char* path) {
    return SendPath(id, path);
}

int CSmartDataManagerServiceMessage::SendPath(int id, const char* path) {
    SmartDataPath_t* pstPath = ClearedPayloadAs<SmartDataPath_t>(*this);
    if (pstPath == nullptr)
        return -1;
    if (CATALOG_CopyText(pstPath->m_acPath, sizeof(pstPath->m_acPath), path, eCATALOG_TEXT_REFUSE) < 0)
        return -1;
    // The id goes out twice, as message id and as second number, unlike the plain request below,
    // which sends 0 there.
    return SendMessage(static_cast<unsigned short>(id), id, PAYLOAD_CAPACITY, IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartDataManagerServiceMessage::SendSmartDataManagerMessage(int id) {
    // The four bytes sent here are zero, whereas PublishSmartDataManagerMessage carries its id in
    // them.
    ClearPayload();
    return SendMessage(static_cast<unsigned short>(id), 0, kWordLength, IPort::IPORT_INFINITE_TIMEOUT);
}
