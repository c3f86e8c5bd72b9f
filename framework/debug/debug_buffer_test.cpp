/*
 * Checks the ring of debug records through pairs of objects with the same name: one built with a
 * size, which writes, and one built from the name alone, which plays the collector and empties the
 * ring. Harvest copies the bytes out and splits them with the record reader, so the tests can
 * compare whole records, and several also read the positions and the overflow flag in the shared
 * header. A sized buffer may announce and withdraw itself by frames, so the fixture drains the
 * mailboxes after each test.
 */
#include "debug/debug_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug/debug_buffer_reader.h"
#include "debug/debug_test_support.h"
#include "support/port_map_fixture.h"

namespace {

struct Record_t {
    std::string strService;
    std::string strTag;
    std::vector<signed char> vecPayload;
};

// Each byte is the seed plus its index, so records written with different seeds differ and a
// shifted or mixed payload fails the comparison.
std::vector<signed char> Payload(int length, int seed) {
    std::vector<signed char> payload(length);
    for (int i = 0; i < length; ++i) {
        payload[i] = static_cast<signed char>(seed + i);
    }
    return payload;
}

// Harvests the buffer through a collector's view and splits the bytes into records.
std::vector<Record_t> Harvest(CDebugBuffer* view, int* overflow = nullptr) {
    // GetBufferData is told no capacity, so the target must hold whatever the ring can hold; the
    // full ring size is enough, since a ring keeps one byte free.
    std::vector<signed char> data(view->GetRingSize());
    int flag = 0;
    const int length = view->GetBufferData(data.data(), &flag);
    if (overflow != nullptr) {
        *overflow = flag;
    }
    std::vector<Record_t> records;
    CDebugRecordReader reader(data.data(), length);
    DebugRecordHead_t head;
    const signed char* payload = nullptr;
    while (reader.Next(&head, &payload)) {
        records.push_back({CDebugRecordReader::Text(head.acService), CDebugRecordReader::Text(head.acTag),
                           std::vector<signed char>(payload, payload + head.nLength)});
    }
    // The reader must stop exactly at the end of the bytes; a harvest that cut a record in two
    // would leave it damaged.
    EXPECT_FALSE(reader.IsDamaged());
    return records;
}

class DebugBufferTest : public ::testing::Test {
protected:
    void TearDown() override { test_support::DrainAllMailboxes(); }
};

TEST_F(DebugBufferTest, SegmentHeaderStartsEmptyAndTheViewSeesTheSameRing) {
    CDebugBuffer buffer("/Svc", 200);
    ASSERT_NE(nullptr, buffer.GetDebugBufferHeader());
    EXPECT_STREQ("/Svc_buffer", buffer.GetBufferName());
    const DebugBufferHeader_t* header = buffer.GetDebugBufferHeader();
    EXPECT_EQ(200, header->nSize);
    EXPECT_EQ(0, header->nWrite);
    EXPECT_EQ(0, header->nRead);
    EXPECT_EQ(0, header->nOverflow);
    CDebugBuffer view("/Svc");
    EXPECT_EQ(200, view.GetRingSize());
    EXPECT_STREQ("/Svc", view.GetName());
}

TEST_F(DebugBufferTest, RecordFitsOnlyWhenOneByteStaysFree) {
    struct Case {
        int nPayload;
        int nResult;
        int nOverflow;
    };
    // 76 + 123 = 199 bytes leave one byte of a 200-byte ring free; 124 never fit.
    const Case cases[] = {{123, 0, 0}, {124, -1, 1}};
    // Each case builds its own buffer, so it starts with an empty ring and a clear overflow flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPayload);
        CDebugBuffer buffer("/Svc", 200);
        const std::vector<signed char> payload = Payload(c.nPayload, 1);
        EXPECT_EQ(c.nResult, buffer.WriteLogMessage("T", payload.data(), c.nPayload));
        EXPECT_EQ(c.nOverflow, buffer.GetDebugBufferHeader()->nOverflow);
        CDebugBuffer view("/Svc");
        EXPECT_EQ(c.nResult == 0 ? 1u : 0u, Harvest(&view).size());
    }
}

TEST_F(DebugBufferTest, RecordWrapsInsideItsHeadAndReadsBackInOrder) {
    CDebugBuffer buffer("/Svc", 200);
    CDebugBuffer view("/Svc");
    const std::vector<signed char> first = Payload(24, 1);
    ASSERT_EQ(0, buffer.WriteLogMessage("FIRST", first.data(), 24));  // 100 bytes
    // This harvest moves the read position to 100 and frees the start of the ring. Without it the
    // three records would need 100 + 80 + 86 = 266 bytes, and the third would be refused.
    ASSERT_EQ(1u, Harvest(&view).size());
    const std::vector<signed char> second = Payload(4, 2);
    const std::vector<signed char> third = Payload(10, 3);
    ASSERT_EQ(0, buffer.WriteLogMessage("SECOND", second.data(), 4));  // 100 .. 179
    const DebugBufferHeader_t* header = buffer.GetDebugBufferHeader();
    ASSERT_EQ(180, header->nWrite);
    ASSERT_EQ(100, header->nRead);
    // 86 bytes: 20 of the head at 180 .. 199, the rest from 0 to 65.
    ASSERT_EQ(0, buffer.WriteLogMessage("THIRD", third.data(), 10));
    // 180 + 86 = 266, less the ring's 200 bytes, gives 66.
    EXPECT_EQ(66, header->nWrite);

    const std::vector<Record_t> records = Harvest(&view);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("SECOND", records[0].strTag);
    EXPECT_EQ(second, records[0].vecPayload);
    EXPECT_EQ("/Svc", records[1].strService);
    EXPECT_EQ("THIRD", records[1].strTag);
    EXPECT_EQ(third, records[1].vecPayload);
    EXPECT_EQ(66, header->nRead);
}

TEST_F(DebugBufferTest, DroppedRecordSetsTheOverflowFlagForGood) {
    CDebugBuffer buffer("/Svc", 300);
    CDebugBuffer view("/Svc");
    const std::vector<signed char> payload = Payload(100, 5);
    ASSERT_EQ(0, buffer.WriteLogMessage("A", payload.data(), 100));  // 176 bytes
    // A has taken 176 of 300 bytes and one must stay free, so 123 are left: too few for B's 176,
    // enough for C's 76 + 10 = 86.
    EXPECT_EQ(-1, buffer.WriteLogMessage("B", payload.data(), 100));
    ASSERT_EQ(0, buffer.WriteLogMessage("C", payload.data(), 10));  // still fits
    int overflow = 0;
    std::vector<Record_t> records = Harvest(&view, &overflow);
    EXPECT_EQ(1, overflow);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("A", records[0].strTag);
    EXPECT_EQ("C", records[1].strTag);
    // D fits because the harvest emptied the ring, yet the flag still reads 1 afterwards: neither
    // a harvest nor a later successful write clears it.
    ASSERT_EQ(0, buffer.WriteLogMessage("D", payload.data(), 100));
    records = Harvest(&view, &overflow);
    EXPECT_EQ(1, overflow);
    ASSERT_EQ(1u, records.size());
}

TEST_F(DebugBufferTest, ManyRecordsAroundTheRingArriveWholeAndInOrder) {
    CDebugBuffer buffer("/Svc", 509);
    CDebugBuffer view("/Svc");
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 40; ++round) {
        // Write until a record is refused, then read everything back.
        for (;;) {
            // Payloads of 0 to 52 bytes make records of 76 to 128 bytes, which do not divide the
            // ring of 509 evenly, so the ring's end cuts records at shifting places.
            const int length = (next * 7) % 53;
            const std::vector<signed char> payload = Payload(length, next);
            // A refused record does not advance the number, so the same record is tried again
            // first in the next round. The first payload is empty, and its data pointer may be
            // null.
            if (buffer.WriteLogMessage(std::to_string(next).c_str(), payload.data(), length) != 0) {
                break;
            }
            ++next;
        }
        for (const Record_t& record : Harvest(&view)) {
            ASSERT_EQ(std::to_string(expected), record.strTag);
            ASSERT_EQ(Payload((expected * 7) % 53, expected), record.vecPayload);
            ++expected;
        }
        // The loop above also passes when records are missing at the end, so the count is compared
        // here.
        ASSERT_EQ(next, expected);
    }
}

TEST_F(DebugBufferTest, TextsOfThirtyTwoCharactersOrMoreAreCutWithoutZero) {
    const std::string name(40, 'n');
    CDebugBuffer buffer(("/" + name).c_str(), 400);
    CDebugBuffer view(("/" + name).c_str());
    const std::string tag(33, 't');
    // A null payload is accepted with length 0. The service text keeps the slash and 31 letters,
    // the tag 32 of its 33.
    ASSERT_EQ(0, buffer.WriteLogMessage(tag.c_str(), nullptr, 0));
    const std::vector<Record_t> records = Harvest(&view);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("/" + name.substr(0, 31), records[0].strService);
    EXPECT_EQ(tag.substr(0, 32), records[0].strTag);
}

TEST_F(DebugBufferTest, SwitchesGateLogsAndFrameRecords) {
    struct Case {
        int nSendMessage;
        int nSendLog;
        int nLogResult;
        const char* pcStartTag;  // null: no frame record
    };
    const Case cases[] = {
        {0, 0, -1, nullptr},
        {0, 1, 0, "LOGMSGSTART_ONLYHEADER"},
        {1, 0, -1, "LOGMSGSTART"},
        {1, 1, 0, "LOGMSGSTART"},
    };
    // The log switch alone lets log records through and cuts the frame's start record to its first
    // 52 bytes; the message switch alone records the whole frame and refuses logs. With both on,
    // the whole frame is recorded.
    std::vector<signed char> frame = MakeUserFrame(60);
    AServiceMessage message(frame.data(), static_cast<int>(frame.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nSendMessage) + "/" + std::to_string(c.nSendLog));
        CDebugBuffer buffer("/Svc", 1000);
        CDebugBuffer view("/Svc");
        buffer.SetSendMessageEnable(c.nSendMessage);
        buffer.SetSendLogEnable(c.nSendLog);
        // The array's size counts the terminating zero, so the record's payload is 2 bytes.
        const signed char text[] = "x";
        EXPECT_EQ(c.nLogResult, buffer.LogData("DBGPRNT", text, sizeof(text)));
        const int expected = c.pcStartTag == nullptr ? -1 : 0;
        EXPECT_EQ(expected, buffer.LogMessageStart(&message));
        EXPECT_EQ(expected, buffer.LogMessageEnd(&message));

        std::vector<Record_t> records = Harvest(&view);
        // The log record was written first. Removing it leaves the frame's start and end records
        // at index 0 and 1 in each case that has them.
        if (c.nLogResult == 0) {
            ASSERT_FALSE(records.empty());
            EXPECT_EQ("DBGPRNT", records.front().strTag);
            EXPECT_EQ(2u, records.front().vecPayload.size());
            records.erase(records.begin());
        }
        if (c.pcStartTag == nullptr) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(2u, records.size());
        EXPECT_EQ(c.pcStartTag, records[0].strTag);
        const size_t size = std::string(c.pcStartTag) == "LOGMSGSTART" ? frame.size() : 52u;
        EXPECT_EQ(std::vector<signed char>(frame.begin(), frame.begin() + size), records[0].vecPayload);
        EXPECT_EQ("LOGMSGEND", records[1].strTag);
        EXPECT_TRUE(records[1].vecPayload.empty());
    }
}

TEST_F(DebugBufferTest, BrokenRequestsWriteNothing) {
    CDebugBuffer buffer("/Svc", 300);
    // A null payload with a length and a negative length are both refused before the write
    // position moves.
    EXPECT_EQ(-1, buffer.WriteLogMessage("T", nullptr, 5));
    const signed char data[4] = {};
    EXPECT_EQ(-1, buffer.WriteLogMessage("T", data, -4));
    EXPECT_EQ(0, buffer.GetDebugBufferHeader()->nWrite);

    // No sized buffer has this name, so the object has no ring. Its log switch is turned on so
    // that the refusal comes from the missing ring, not from the switch; a harvest returns 0
    // without needing a target.
    CDebugBuffer missing("/Nobody");
    EXPECT_EQ(0, missing.GetRingSize());
    missing.SetSendLogEnable(1);
    EXPECT_EQ(-1, missing.LogData("T", data, 4));
    int overflow = 0;
    EXPECT_EQ(0, missing.GetBufferData(nullptr, &overflow));
}

}  // namespace
