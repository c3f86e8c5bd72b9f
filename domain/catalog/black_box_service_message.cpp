/*
 * Builds black box requests in the message's own payload and passes them on for sending. A text
 * record takes three steps: BeginTextRecord writes the head, a CLogText appends the parts behind
 * it, and SendTextRecord sends only the bytes in use. Bulk and statistics records fill the same
 * payload, while the diary, clearing and connection requests carry just an id and a parameter.
 * Because the payload is reused, each new record overwrites the last, so one object must not build
 * two records at once. A request refused here returns -1 without being sent.
 */
#include "catalog/black_box_service_message.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "osal/debug.h"
#include "port/port.h"

namespace {

constexpr const char* kDiaryTopic = "BlackboxMessage";
constexpr int kHeaderSize = static_cast<int>(sizeof(BlackBoxLogHeader_t));
// The bytes before the data, 24: the 20-byte head and the 4-byte size. An empty bulk record is
// exactly this long.
constexpr int kBulkHeadSize = static_cast<int>(offsetof(BlackBoxLogBulk_t, m_acData));
// One more than the formatted limit, 511: with its zero such a text fills the 512-byte text field
// completely.
constexpr int kSimpleStringLength = BLACKBOX_MAX_TEXT_LENGTH + 1;

// The text of one record, built part by part in the payload: each part is formatted into the
// room left, and the text never grows past its limit (a zero always follows it).
class CLogText {
public:
    // The buffer must hold limit + 1 bytes. The zero is written at once, so the record has a valid
    // empty text even if no part is ever added, for example when the format is null.
    CLogText(char* text, int limit) : m_pcText(text), m_nLimit(limit), m_nLength(0) { m_pcText[0] = '\0'; }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        FormatV(format, args);
        va_end(args);
    }

    // Appends one part and cuts it at the limit. With limit 510 and 11 characters present, a part
    // of 600 gets a room of 499: vsnprintf returns the uncut 600, the smaller value 499 is added,
    // and the length becomes exactly 510. Later parts then return at the first check.
    void FormatV(const char* format, va_list args) {
        if (format == nullptr || IsFull())
            return;
        const int nRoom = m_nLimit - m_nLength;
        // The size passed to vsnprintf counts the terminating zero, hence the one above the room.
        const int nWritten = vsnprintf(m_pcText + m_nLength, static_cast<size_t>(nRoom) + 1, format, args);
        // A negative result means a formatting error; the length then stays, and the next part
        // starts at the same place.
        if (nWritten > 0)
            m_nLength += std::min(nWritten, nRoom);
    }

    bool IsFull() const { return m_nLength >= m_nLimit; }
    int GetLength() const { return m_nLength; }

private:
    char* m_pcText;
    int m_nLimit;
    int m_nLength;
};

const char* TextOrEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

// The whole head is written for every record, so no byte of an earlier one stays in it. The tag
// has no terminating zero; the name keeps its first 15 characters and a zero.
void WriteLogHeader(BlackBoxLogHeader_t* header, const char* tag, const char* name) {
    memset(header, 0, sizeof(*header));
    // strnlen stops at the zero of a shorter tag, so the copy reads nothing behind it and the
    // zeros from memset remain as padding.
    if (tag != nullptr)
        memcpy(header->m_acTag, tag, strnlen(tag, BLACKBOX_TAG_SIZE));
    CATALOG_CopyText(header->m_acName, BLACKBOX_NAME_SIZE, name, eCATALOG_TEXT_CUT);
}

}  // namespace

// Fills in the head only and sends nothing. When the payload has no room for a head, the call has
// no effect.
void CBlackBoxServiceMessage::SetLogHeader(const char* tag, const char* name) {
    BlackBoxLogHeader_t* pstHeader = PayloadAs<BlackBoxLogHeader_t>(*this);
    if (pstHeader != nullptr)
        WriteLogHeader(pstHeader, tag, name);
}

// This getter and the two below only cast the payload pointer and check no length, so the caller
// must first know from the message type, tag and payload length which record it holds.
BlackBoxLogHeader_t* CBlackBoxServiceMessage::GetLogHeader() {
    return reinterpret_cast<BlackBoxLogHeader_t*>(GetPayload());
}

BlackBoxLogRecord_t* CBlackBoxServiceMessage::GetLog() {
    return reinterpret_cast<BlackBoxLogRecord_t*>(GetPayload());
}

BlackBoxLogBulk_t* CBlackBoxServiceMessage::GetBulkLog() {
    return reinterpret_cast<BlackBoxLogBulk_t*>(GetPayload());
}

// Null for a message that wraps a received frame too small for a record: it is refused, never
// written past the buffer.
BlackBoxLogRecord_t* CBlackBoxServiceMessage::BeginTextRecord(const char* tag, const char* name) {
    // Room for the full 532-byte record is required even for a short text, because the text's
    // length is not yet known here.
    BlackBoxLogRecord_t* pstRecord = PayloadAs<BlackBoxLogRecord_t>(*this);
    if (pstRecord != nullptr)
        WriteLogHeader(&pstRecord->m_stHeader, tag, name);
    return pstRecord;
}

// Only the head and the text up to its zero are sent, all written for this record.
int CBlackBoxServiceMessage::SendTextRecord(int length) {
    // The added one is the terminating zero: "abc" is sent as 20 + 3 + 1 = 24 bytes.
    return SendMessage(eBLACKBOX_LOG, 0, kHeaderSize + length + 1, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CBlackBoxServiceMessage::LogSimpleString(const char* name, const char* text) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("STRN", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, kSimpleStringLength);
    // The text is passed as an argument, not as the format, so percent signs in it are kept as
    // they are.
    oText.Format("%s", TextOrEmpty(text));
    return SendTextRecord(oText.GetLength());
}

int CBlackBoxServiceMessage::LogString(const char* name, const char* format, ...) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("STRN", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    va_list args;
    va_start(args, format);
    // A null format adds nothing, and the record is still sent with an empty text.
    oText.FormatV(format, args);
    va_end(args);
    return SendTextRecord(oText.GetLength());
}

int CBlackBoxServiceMessage::LogValueArray(const char* name, const int* values, int count, const char* format,
                                           ...) {
    // Null values are accepted with a count of 0, since the loop below then reads none; the text
    // is "0 ," and the formatted tail.
    if (values == nullptr && count > 0)
        return -1;
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("ARYI", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    // The count goes first and is the caller's full number, so a reader can tell when values were
    // cut off. The values 1 and 2 with the tail "end" give "2 ,1 ,2 ,end".
    oText.Format("%d ,", count);
    // Stopping at a full text spares the remaining values a useless pass; the tail is then dropped
    // as well.
    for (int i = 0; i < count && !oText.IsFull(); ++i)
        oText.Format("%d ,", values[i]);
    va_list args;
    va_start(args, format);
    oText.FormatV(format, args);
    va_end(args);
    return SendTextRecord(oText.GetLength());
}

int CBlackBoxServiceMessage::LogValueArray(const char* name, const float* values, int count,
                                           const char* format, ...) {
    if (values == nullptr && count > 0)
        return -1;
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("ARYF", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    oText.Format("%d ,", count);
    // "%f" writes six decimals, so 1.5 becomes "1.500000 ," and float arrays reach the limit after
    // fewer values than short integers do.
    for (int i = 0; i < count && !oText.IsFull(); ++i)
        oText.Format("%f ,", static_cast<double>(values[i]));
    va_list args;
    va_start(args, format);
    oText.FormatV(format, args);
    va_end(args);
    return SendTextRecord(oText.GetLength());
}

// The coordinates come before the caller's text, so a long text loses its own end and not the
// pose. The pose 1, -2, 3 takes 11 characters, " 1, -2, 3, ", and leaves 499.
int CBlackBoxServiceMessage::LogPose(const char* name, XYThetaInt32_t pose, const char* format, ...) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("POSI", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    oText.Format(" %d, %d, %d, ", pose.nXmm, pose.nYmm, pose.nTheta);
    va_list args;
    va_start(args, format);
    oText.FormatV(format, args);
    va_end(args);
    return SendTextRecord(oText.GetLength());
}

// Same layout as the integer pose but with its own tag, POSF, by which a reader knows that the
// numbers have decimals.
int CBlackBoxServiceMessage::LogPose(const char* name, XYThetaFloat32_t pose, const char* format, ...) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("POSF", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    oText.Format(" %f, %f, %f, ", static_cast<double>(pose.fXmm), static_cast<double>(pose.fYmm),
                 static_cast<double>(pose.fTheta));
    va_list args;
    va_start(args, format);
    oText.FormatV(format, args);
    va_end(args);
    return SendTextRecord(oText.GetLength());
}

// Gives the same record as LogPose but takes a finished text, in which percent signs have no
// meaning.
int CBlackBoxServiceMessage::LogPoseSimple(const char* name, XYThetaInt32_t pose, const char* text) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("POSI", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    oText.Format(" %d, %d, %d, %s", pose.nXmm, pose.nYmm, pose.nTheta, TextOrEmpty(text));
    return SendTextRecord(oText.GetLength());
}

int CBlackBoxServiceMessage::LogPoseSimple(const char* name, XYThetaFloat32_t pose, const char* text) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("POSF", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    oText.Format(" %f, %f, %f, %s", static_cast<double>(pose.fXmm), static_cast<double>(pose.fYmm),
                 static_cast<double>(pose.fTheta), TextOrEmpty(text));
    return SendTextRecord(oText.GetLength());
}

// Like LogPose with two coordinates and no angle; the tag LOCI keeps the two kinds apart.
int CBlackBoxServiceMessage::LogLocation(const char* name, XYInt32_t point, const char* format, ...) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("LOCI", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    oText.Format(" %d, %d, ", point.nXmm, point.nYmm);
    va_list args;
    va_start(args, format);
    oText.FormatV(format, args);
    va_end(args);
    return SendTextRecord(oText.GetLength());
}

int CBlackBoxServiceMessage::LogLocation(const char* name, XYFloat32_t point, const char* format, ...) {
    BlackBoxLogRecord_t* pstRecord = BeginTextRecord("LOCF", name);
    if (pstRecord == nullptr)
        return -1;
    CLogText oText(pstRecord->m_acText, BLACKBOX_MAX_TEXT_LENGTH);
    oText.Format(" %f, %f, ", static_cast<double>(point.fXmm), static_cast<double>(point.fYmm));
    va_list args;
    va_start(args, format);
    oText.FormatV(format, args);
    va_end(args);
    return SendTextRecord(oText.GetLength());
}

int CBlackBoxServiceMessage::LogBulkData(const char* name, const signed char* data, unsigned int size) {
    // Checked before the payload is touched, so an oversized request leaves the previous contents
    // alone. Exactly 0x40000 bytes are still accepted.
    if (size > BLACKBOX_MAX_BULK_SIZE) {
        DEBG_Print(eDEBG_ERROR, "CBlackBoxServiceMessage: Too big Bulk data to send\n");
        return -1;
    }
    // Room for the largest bulk record is required whatever the size, so a wrapped smaller frame
    // refuses even 8 bytes.
    BlackBoxLogBulk_t* pstBulk = PayloadAs<BlackBoxLogBulk_t>(*this);
    if (pstBulk == nullptr || (data == nullptr && size > 0))
        return -1;
    WriteLogHeader(&pstBulk->m_stHeader, "BULK", name);
    pstBulk->m_nSize = size;
    // memcpy must not be given a null pointer even for zero bytes, and null data with size 0 is a
    // valid empty record.
    if (size > 0)
        memcpy(pstBulk->m_acData, data, size);
    return SendMessage(eBLACKBOX_LOG, 0, kBulkHeadSize + static_cast<int>(size),
                       IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CBlackBoxServiceMessage::LogCreate(eDiaryCreateOption option) {
    return SendMessage(eBLACKBOX_LOG_CREATE, option, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CBlackBoxServiceMessage::LogRelease(eDiaryReleaseOption option) {
    return SendMessage(eBLACKBOX_LOG_RELEASE, option, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

// Without sync this is an ordinary release request whose result only tells whether it was sent.
// With sync the caller waits for the black box and gets its answer, in which -1 may also be the
// refusal made here.
int CBlackBoxServiceMessage::RemoveAllDiaryData(bool sync) {
    if (!sync)
        return LogRelease(eDIARY_RELEASE_REMOVE_ALL);
    // The body is filled in by hand below, so a negative capacity has to be refused before the
    // first write.
    if (GetPayloadCapacity() < 0)
        return -1;
    ServiceMessageBody_t* pstBody = GetBody();
    pstBody->m_nFrameMessageType = eBLACKBOX_LOG_RELEASE;
    pstBody->m_nParam = eDIARY_RELEASE_REMOVE_ALL;
    pstBody->m_nLength = 0;
    // The length passed is the body head alone, matching the payload length of 0 set above.
    return SendSyncMessage(FRAME_BODY_HEAD_SIZE);
}

int CBlackBoxServiceMessage::DiaryLogOption(eDiaryCreateOption option) {
    return SendMessage(eBLACKBOX_DIARY_LOG_OPTION, option, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

// The record is only the 20-byte head: the tag selects the kind of statistic, the name its entry,
// and a number travels as the message parameter. Of the four callers below, just the increment
// uses that parameter.
int CBlackBoxServiceMessage::SendStatistic(const char* tag, const char* name, int param) {
    BlackBoxLogHeader_t* pstHeader = PayloadAs<BlackBoxLogHeader_t>(*this);
    if (pstHeader == nullptr)
        return -1;
    WriteLogHeader(pstHeader, tag, name);
    return SendMessage(eBLACKBOX_STATISTIC, param, kHeaderSize, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CBlackBoxServiceMessage::WriteStatisticTime(const char* name) {
    return SendStatistic("TIME", name, 0);
}

int CBlackBoxServiceMessage::WriteStatisticCummulateTimeStart(const char* name) {
    return SendStatistic("CTST", name, 0);
}

int CBlackBoxServiceMessage::WriteStatisticCummulateTime(const char* name) {
    return SendStatistic("CMTM", name, 0);
}

int CBlackBoxServiceMessage::WriteStatisticIncrementCount(const char* name, int increment) {
    return SendStatistic("SCNT", name, increment);
}

int CBlackBoxServiceMessage::ClearStatistic() {
    return SendMessage(eBLACKBOX_CLEAR_STATISTIC, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CBlackBoxServiceMessage::NotifyConnectionState(int state) {
    // Sent with the infinite time-out, unlike the log records, so the caller may be held up while
    // the receiver's mailbox is full.
    return SendMessage(eBLACKBOX_CONNECTION_STATE, state, 0, IPort::IPORT_INFINITE_TIMEOUT);
}

// The text is only shown by its readers, so a long one is cut rather than the news lost.
int CBlackBoxServiceMessage::PublishDiaryLogEnd(const char* fileName) {
    if (GetPayloadCapacity() < BLACKBOX_DIARY_END_SIZE)
        return -1;
    char* pcText = reinterpret_cast<char*>(GetPayload());
    // Zeros first: the rest of the 256 bytes carries nothing of an earlier record.
    memset(pcText, 0, BLACKBOX_DIARY_END_SIZE);
    CATALOG_CopyText(pcText, BLACKBOX_DIARY_END_SIZE, TextOrEmpty(fileName), eCATALOG_TEXT_CUT);
    // The full 256 bytes are published however short the text is; a null name gives 256 zeros.
    return PublishMessage(kDiaryTopic, eBLACKBOX_DIARY_LOG_END, 0, BLACKBOX_DIARY_END_SIZE);
}
