/*
 * Gives tests both ends of a debug buffer: a service that owns one, and a reader that copies it
 * out by name and splits it into records. Failed checks do not stop the read, so the records found
 * are still returned.
 */
#include "support/debug_records.h"

#include <gtest/gtest.h>

#include "debug/debug_buffer.h"
#include "debug/debug_buffer_reader.h"

namespace test_support {

bool CDebugBufferService::Open(const char* name, int size) {
    SetName(name);
    SetDebugBufferSize(size);
    Start();
    if (*GetDebugBufferPtr() == nullptr)
        return false;
    (*GetDebugBufferPtr())->SetSendLogEnable(1);
    return true;
}

std::vector<DebugRecord_t> ReadDebugRecords(const char* name, const std::string& tagPrefix) {
    CDebugBuffer oView(name);
    // GetBufferData is told no size, so the target has room for the whole ring.
    std::vector<signed char> vecData(static_cast<size_t>(oView.GetRingSize()));
    int nOverflow = 0;
    const int nLength = oView.GetBufferData(vecData.data(), &nOverflow);
    EXPECT_EQ(nOverflow, 0) << name;
    std::vector<DebugRecord_t> vecRecords;
    CDebugRecordReader oReader(vecData.data(), nLength);
    DebugRecordHead_t stHead;
    const signed char* pcPayload = nullptr;
    while (oReader.Next(&stHead, &pcPayload)) {
        std::string strTag = CDebugRecordReader::Text(stHead.acTag);
        // An empty prefix lets every tag through; a tag shorter than the prefix is skipped.
        if (strTag.compare(0, tagPrefix.size(), tagPrefix) != 0)
            continue;
        const uint8_t* pucBytes = reinterpret_cast<const uint8_t*>(pcPayload);
        // Copies the bytes, since the payload pointer refers to data that is freed on return.
        vecRecords.push_back({CDebugRecordReader::Text(stHead.acService), std::move(strTag),
                              std::vector<uint8_t>(pucBytes, pucBytes + stHead.nLength)});
    }
    EXPECT_FALSE(oReader.IsDamaged()) << name;
    return vecRecords;
}

}  // namespace test_support
