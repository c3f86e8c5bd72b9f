/*
 * Builds the messages that arm, start and end a recording, all sent without waiting. Arming
 * carries no payload, while the start and the run-mode end share SendRecord and its fixed 16
 * bytes. The end at rest is different: it fills a packed record directly in the payload and sends
 * the message's full capacity.
 */
#include "catalog/ls_service_message.h"

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "osal/debug.h"
#include "port/port.h"

int CLSServiceMessage::LSKeywordActivateOnStop() {
    DEBG_Print(eDEBG_INFO, "\nCLSServiceMessage::LSKeywordActivateOnStop\n");
    return SendMessage(eLSSERVICE_KEYWORD_ACTIVATE_ON_STOP, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CLSServiceMessage::LSKeywordActivateOnRun() {
    DEBG_Print(eDEBG_INFO, "\nCLSServiceMessage::LSKeywordActivateOnRun\n");
    return SendMessage(eLSSERVICE_KEYWORD_ACTIVATE_ON_RUN, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CLSServiceMessage::LSRecordStart(int pcmStart, int pcmEnd, int keywordIndex) {
    DEBG_Print(eDEBG_INFO, "\nCLSServiceMessage::LSRecordStart\n");
    // Three values fill 12 of the 16 bytes sent.
    const int32_t anValues[] = {pcmStart, pcmEnd, keywordIndex};
    return SendRecord(eLSSERVICE_RECORD_START, anValues, 3);
}

int CLSServiceMessage::LSRecordEndOnSTOP(int result, const char* text, unsigned int confidence) {
    DEBG_Print(eDEBG_INFO, "\nCLSServiceMessage::LSRecordEndOnSTOP\n");
    if (text == nullptr)
        return -1;
    // The record is written in place and sent whole, so it has to be cleared first. Otherwise a
    // short text such as "stop" would be followed by the remains of a longer one sent earlier.
    LSRecordEnd_t* pstRecord = ClearedPayloadAs<LSRecordEnd_t>(*this);
    if (pstRecord == nullptr)
        return -1;
    pstRecord->m_nResult = result;
    // Cutting at the field size keeps a long text from running into m_nConfidence, which follows
    // directly.
    CATALOG_CopyText(pstRecord->m_acText, LS_RECORD_TEXT_SIZE, text, eCATALOG_TEXT_CUT);
    pstRecord->m_nConfidence = confidence;
    return SendMessage(eLSSERVICE_RECORD_END_ON_STOP, 0, PAYLOAD_CAPACITY, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CLSServiceMessage::LSRecordEndOnRUN(int position) {
    DEBG_Print(eDEBG_INFO, "\nCLSServiceMessage::LSRecordEndOnRUN(%d)\n", position);
    const int32_t nPosition = position;
    return SendRecord(eLSSERVICE_RECORD_END_ON_RUN, &nPosition, 1);
}

// The values lead a zero-filled 16-byte payload.
int CLSServiceMessage::SendRecord(unsigned short id, const int32_t* values, int count) {
    if (SetPayload(values, count * static_cast<int>(sizeof(int32_t))) < 0)
        return -1;
    return SendMessage(id, 0, RECORD_LENGTH, IPort::IPORT_NONBLOCK_TIMEOUT);
}
