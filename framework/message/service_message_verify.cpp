/*
 * Checks a frame's checksum and header fields and prints what it finds wrong. VerifyMessage
 * compares the checksum first, if the stated size allows it, and then tests ids, framework type
 * and size in turn. It returns 0 for a frame that passes and -1 otherwise; the two print helpers
 * serve only the debug output.
 */
#include <cstdint>

#include "message/service_message.h"
#include "osal/debug.h"

namespace {

constexpr int kMaxServiceId = 255;
constexpr int kFrameworkTypeLimit = 16;

// The body as bytes, eight to a line, with the running sum of the bytes taken as signed.
void PrintBody(const uint8_t* body, uint32_t length) {
    // Bytes from 0x80 up count as negative: 0x01 followed by 0xFF gives 1 - 1 = 0. Each line
    // starts with the sum of the bytes before it, so the first shows 0.
    int32_t nSignedSum = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (i % 8 == 0)
            DEBG_Print(eDEBG_INFO, "\t test = 0x%x\n", static_cast<unsigned int>(nSignedSum));
        DEBG_Print(eDEBG_INFO, "0x%02x ", body[i]);
        nSignedSum += static_cast<int8_t>(body[i]);
    }
    DEBG_Print(eDEBG_INFO, "\n");
    DEBG_Print(eDEBG_INFO, "Result!! = 0x%x\n", static_cast<unsigned int>(nSignedSum));
}

// Reads 4 lines of 8 bytes, so 32 bytes must be readable at `header`.
void PrintHeader(const uint8_t* header) {
    for (int nLine = 0; nLine < 4; ++nLine) {
        for (int i = 0; i < 8; ++i)
            DEBG_Print(eDEBG_INFO, "0x%02x ", header[nLine * 8 + i]);
        DEBG_Print(eDEBG_INFO, "\n");
    }
}

}  // namespace

int AServiceMessage::VerifyMessage(AServiceMessage* message) {
    if (message == nullptr || message->m_pstHeader == nullptr)
        return -1;
    const FrameworkMessageHeader_t* pstHeader = message->m_pstHeader;
    const uint32_t nTotal = pstHeader->m_nTotalSize;
    // The checksum can only be computed over a body that lies within the buffer.
    const bool bSizeSound = nTotal >= static_cast<uint32_t>(FRAME_HEADER_SIZE) &&
                            nTotal <= static_cast<uint32_t>(message->m_nBufferSize) &&
                            nTotal < FRAME_MAX_TOTAL_SIZE;
    // A checksum mismatch is only remembered here, so that the header tests below still run and
    // can print their own finding.
    int nResult = 0;
    if (bSizeSound) {
        const uint8_t* pBody = reinterpret_cast<const uint8_t*>(message->m_pstBody);
        // Cannot wrap, because bSizeSound requires at least the header size. A 52-byte frame
        // leaves 52 - 32 = 20 body bytes; a bare header leaves 0.
        const uint32_t nLength = nTotal - FRAME_HEADER_SIZE;
        const unsigned int nSum = GetChecksum(pBody, nLength);
        if (nSum != pstHeader->m_nChecksum) {
            DEBG_Print(eDEBG_INFO, "AServiceMessage::VerifyMessage - Check sum error occured!!\n");
            DEBG_Print(eDEBG_INFO, "sender : %u\n", static_cast<unsigned int>(pstHeader->m_SenderId));
            DEBG_Print(eDEBG_INFO, "receiver : %u\n", static_cast<unsigned int>(pstHeader->m_RecieverId));
            DEBG_Print(eDEBG_INFO, "header's chksum = 0x%X\n", pstHeader->m_nChecksum);
            DEBG_Print(eDEBG_INFO, "Calc.. chksum = 0x%X\n", nSum);
            DEBG_Print(eDEBG_INFO, "header's total size = %d\n", static_cast<int>(nTotal));
            PrintBody(pBody, nLength);
            DEBG_AssertFailed("0", "VerifyMessage", 512);
            nResult = -1;
        }
    }

    // Only the first failing field is named, so a bad sender hides a bad size. Ids must lie in 1
    // to 255 and the framework type in 0 to 15.
    if (pstHeader->m_SenderId == 0 || pstHeader->m_SenderId > kMaxServiceId) {
        DEBG_Print(eDEBG_INFO, "AServiceMessage::m_SenderId(%d)\n", static_cast<int>(pstHeader->m_SenderId));
    } else if (pstHeader->m_RecieverId == 0 || pstHeader->m_RecieverId > kMaxServiceId) {
        DEBG_Print(eDEBG_INFO, "AServiceMessage::m_RecieverId(%d)\n",
                   static_cast<int>(pstHeader->m_RecieverId));
    } else if (pstHeader->m_nFrameworkType >= kFrameworkTypeLimit) {
        DEBG_Print(eDEBG_INFO, "AServiceMessage::m_nFrameworkType(%d)\n",
                   static_cast<int>(pstHeader->m_nFrameworkType));
    } else if (!bSizeSound) {
        DEBG_Print(eDEBG_INFO, "AServiceMessage::TotalSize(%d)\n", static_cast<int>(nTotal));
    } else {
        // The one way past the header dump: the fields are in range, and the result is -1 if the
        // checksum differed, else 0.
        return nResult;
    }
    DEBG_Print(eDEBG_INFO, "\n\n *** AServiceMessage::VerifyMessage.\n");
    PrintHeader(reinterpret_cast<const uint8_t*>(pstHeader));
    return -1;
}
