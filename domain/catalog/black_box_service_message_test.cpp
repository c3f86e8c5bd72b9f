/*
 * Checks the black box requests by sending them through real mailboxes and comparing the received
 * bytes. Helpers build the expected payloads independently of the structures under test, and a
 * table of cases drives one reused message object. Further tests cover refused requests, a full
 * mailbox, a synchronous call answered by a child process, and the published end of a diary. The
 * port map is built once for the whole suite, so a test that changes a permission or a subscriber
 * puts it back, and each test must leave the mailboxes empty for the next.
 */
#include "catalog/black_box_service_message.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "config/port_map.h"
#include "support/port_map_fixture.h"

using catalog_test::Bytes;
using catalog_test::ReceivedFrame_t;
using catalog_test::ReceiveMessage;

namespace {

// These numbers repeat the id attributes in kPortMap below and must change together with them,
// because frames carry ids and not names.
constexpr int kIdSender = 11;
constexpr int kIdBlackBox = 12;
constexpr int kIdSubscriber = 13;
constexpr int kTopicDiary = 100;

// "/BlackBox" takes a whole bulk record; "/Tiny" holds only a few small records.
const char* const kPortMap = R"(<QVRP>
  <nodeTable><node name="/N" id="1"/></nodeTable>
  <serviceTable>
    <service name="/A" class="CTestService" node="local" id="11" mail_size="512" mailbox_size="4096"/>
    <service name="/BlackBox" class="CTestService" id="12" mail_size="262400" mailbox_size="600000"/>
    <service name="/Sub" class="CTestService" id="13" mail_size="512" mailbox_size="4096"/>
    <service name="/Tiny" class="CTestService" id="14" mail_size="512" mailbox_size="200"/>
  </serviceTable>
  <topicTable>
    <topic name="BlackboxMessage" id="100" publisher="/BlackBox" ack="false"/>
  </topicTable>
</QVRP>)";

// The port map is set up once before the first test, not before each one, so changes made to it by
// one test are still there in the next.
class BlackBoxServiceMessageTest : public test_support::MailboxTest {
protected:
    static void SetUpTestSuite() { test_support::BuildPortMap(kPortMap, "/N"); }
};

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::vector<Bytes> parts) {
    Bytes vecAll;
    for (const Bytes& vecPart : parts)
        vecAll.insert(vecAll.end(), vecPart.begin(), vecPart.end());
    return vecAll;
}

// Tag (4 bytes), then the name cut to 15 characters and zero-padded to 16.
Bytes Head(const std::string& tag, const std::string& name) {
    Bytes vecHead = Text(tag);
    // Pads a short tag with zeros. The tags used here have four characters, so nothing is cut.
    vecHead.resize(4, 0);
    // substr accepts a name shorter than 15 characters, and the resize to 16 then guarantees at
    // least one zero at the end.
    Bytes vecName = Text(name.substr(0, 15));
    vecName.resize(16, 0);
    return Concat({vecHead, vecName});
}

// Does not cut anything: the caller passes the text as it should arrive, already shortened to 510
// or 511 characters where that is expected.
Bytes TextRecord(const std::string& tag, const std::string& name, const std::string& text) {
    return Concat({Head(tag, name), Text(text), Bytes{0}});
}

// The size is laid out byte by byte, lowest first, so the expectation does not depend on the
// structure being tested: 5 gives 5, 0, 0, 0 and 0x40000 gives 0, 0, 4, 0.
Bytes BulkRecord(const std::string& name, const Bytes& data) {
    const uint32_t nSize = static_cast<uint32_t>(data.size());
    const Bytes vecSize = {static_cast<unsigned char>(nSize), static_cast<unsigned char>(nSize >> 8),
                           static_cast<unsigned char>(nSize >> 16), static_cast<unsigned char>(nSize >> 24)};
    return Concat({Head("BULK", name), vecSize, data});
}

// Starts 3, 10, 17 and runs through all 256 byte values before repeating, since 7 is odd. A byte
// lost or moved by a few places therefore shows in the comparison.
Bytes Pattern(size_t size) {
    Bytes vecData(size);
    for (size_t i = 0; i < size; ++i)
        vecData[i] = static_cast<unsigned char>(i * 7 + 3);
    return vecData;
}

// One request and the frame it must produce. The payload is what follows the frame's own head, and
// the time-out is 0 for requests that must not wait and -1 for the connection state.
struct Case {
    const char* pcName;
    // Some of these functions capture the bulk data, the values and the long text by reference, so
    // those objects must outlive the cases.
    std::function<int(CBlackBoxServiceMessage&)> fnSend;
    int nId;
    int nParam;
    int nTimeout;
    Bytes vecPayload;
    std::optional<std::string> optText;  // text records: the text read back through GetLog()
};

// One message object serves every case in turn, as a service reuses it: the long records come
// first, so a byte left over from them would show in a later case's payload.
std::vector<Case> RequestCases(const Bytes& bulk, const std::vector<int>& values,
                               const std::string& long600) {
    // Rebuilds the array text without printf and cuts it at the end. For the 200 values of the
    // test, the count and the first eleven values take 68 characters and the next 63 take 441,
    // which makes 509; only the first digit of 73993 still fits. The tail is thus expected to be
    // missing.
    std::string strArray = std::to_string(values.size()) + " ,";
    for (int nValue : values)
        strArray += std::to_string(nValue) + " ,";
    strArray = (strArray + "tail").substr(0, 510);
    // The prefix takes 11 characters, so 499 of the 600 letters remain.
    const std::string strPose = (" 1, -2, 3, " + long600).substr(0, 510);
    const std::string str510(510, 'a');
    const std::string str511(511, 'a');
    const XYThetaInt32_t stPoseI = {100, -200, 9000};
    // These fractions are exact in binary, so six decimals print them without rounding: 1.500000
    // and -2.250000.
    const XYThetaFloat32_t stPoseF = {1.5f, -2.25f, 90.0f};
    return {
        {"bulk of 0x40000 bytes",
         [&bulk](CBlackBoxServiceMessage& m) {
             // Exactly the largest size that is accepted; one byte more is tried in the test of
             // refused requests.
             return m.LogBulkData("map", reinterpret_cast<const signed char*>(bulk.data()), 0x40000);
         },
         0xE02, 0, 0, BulkRecord("map", bulk), std::nullopt},
        {"formatted text cut at 510",
         [&long600](CBlackBoxServiceMessage& m) { return m.LogString("n", "%s", long600.c_str()); }, 0xE02, 0,
         0, TextRecord("STRN", "n", str510), str510},
        {"simple text cut at 511",
         [&long600](CBlackBoxServiceMessage& m) { return m.LogSimpleString("n", long600.c_str()); }, 0xE02, 0,
         0, TextRecord("STRN", "n", str511), str511},
        {"value array cut at 510",
         [&values](CBlackBoxServiceMessage& m) {
             return m.LogValueArray("arr", values.data(), static_cast<int>(values.size()), "tail");
         },
         0xE02, 0, 0, TextRecord("ARYI", "arr", strArray), strArray},
        {"pose prefix and text cut at 510",
         [&long600](CBlackBoxServiceMessage& m) {
             // The long text goes in through "%s", so this checks that the room left after the
             // coordinates is respected, not just the limit of a text standing alone.
             return m.LogPose("p", XYThetaInt32_t{1, -2, 3}, "%s", long600.c_str());
         },
         0xE02, 0, 0, TextRecord("POSI", "p", strPose), strPose},
        {"name of 20 characters",
         [](CBlackBoxServiceMessage& m) { return m.LogSimpleString("abcdefghijklmnopqrst", "x"); }, 0xE02, 0,
         0, Concat({Text("STRNabcdefghijklmno"), Bytes{0, 'x', 0}}), "x"},
        {"simple text", [](CBlackBoxServiceMessage& m) { return m.LogSimpleString("nav", "abc"); }, 0xE02, 0,
         0, Bytes{'S', 'T', 'R', 'N', 'n', 'a', 'v', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0},
         "abc"},
        {"formatted text", [](CBlackBoxServiceMessage& m) { return m.LogString("nav", "x=%d %s", 5, "ok"); },
         0xE02, 0, 0, TextRecord("STRN", "nav", "x=5 ok"), "x=5 ok"},
        {"empty text", [](CBlackBoxServiceMessage& m) { return m.LogSimpleString("e", nullptr); }, 0xE02, 0,
         0, TextRecord("STRN", "e", ""), ""},
        {"int values",
         [](CBlackBoxServiceMessage& m) {
             // A local array is enough, because the values are turned into text before the call
             // returns.
             const int anValues[] = {1, 2};
             return m.LogValueArray("v", anValues, 2, "end");
         },
         0xE02, 0, 0, TextRecord("ARYI", "v", "2 ,1 ,2 ,end"), "2 ,1 ,2 ,end"},
        {"float values",
         [](CBlackBoxServiceMessage& m) {
             const float afValues[] = {1.5f, -2.25f};
             // The tail has an argument of its own, which shows that the variable arguments still
             // arrive after the values were formatted.
             return m.LogValueArray("f", afValues, 2, "t%d", 7);
         },
         0xE02, 0, 0, TextRecord("ARYF", "f", "2 ,1.500000 ,-2.250000 ,t7"), "2 ,1.500000 ,-2.250000 ,t7"},
        {"int pose", [stPoseI](CBlackBoxServiceMessage& m) { return m.LogPose("pi", stPoseI, "h%s", "i"); },
         0xE02, 0, 0, TextRecord("POSI", "pi", " 100, -200, 9000, hi"), " 100, -200, 9000, hi"},
        {"int pose, simple",
         [stPoseI](CBlackBoxServiceMessage& m) { return m.LogPoseSimple("pi", stPoseI, "txt"); }, 0xE02, 0, 0,
         TextRecord("POSI", "pi", " 100, -200, 9000, txt"), " 100, -200, 9000, txt"},
        {"float pose", [stPoseF](CBlackBoxServiceMessage& m) { return m.LogPose("pf", stPoseF, "end"); },
         0xE02, 0, 0, TextRecord("POSF", "pf", " 1.500000, -2.250000, 90.000000, end"),
         " 1.500000, -2.250000, 90.000000, end"},
        {"float pose, simple",
         [stPoseF](CBlackBoxServiceMessage& m) { return m.LogPoseSimple("pf", stPoseF, "s"); }, 0xE02, 0, 0,
         TextRecord("POSF", "pf", " 1.500000, -2.250000, 90.000000, s"),
         " 1.500000, -2.250000, 90.000000, s"},
        {"int location",
         [](CBlackBoxServiceMessage& m) {
             return m.LogLocation("li", XYInt32_t{7, -8}, "%c", 'z');
         },
         0xE02, 0, 0, TextRecord("LOCI", "li", " 7, -8, z"), " 7, -8, z"},
        {"float location",
         [](CBlackBoxServiceMessage& m) {
             return m.LogLocation("lf", XYFloat32_t{0.25f, 3.0f}, "q");
         },
         0xE02, 0, 0, TextRecord("LOCF", "lf", " 0.250000, 3.000000, q"), " 0.250000, 3.000000, q"},
        {"small bulk",
         [](CBlackBoxServiceMessage& m) {
             // The -1 must arrive as 0xFF, and the zero in the middle must not end the copy as it
             // would end a text.
             const signed char acData[] = {1, -1, 2, 0, 5};
             return m.LogBulkData("b", acData, 5);
         },
         0xE02, 0, 0, BulkRecord("b", Bytes{1, 0xFF, 2, 0, 5}), std::nullopt},
        {"empty bulk", [](CBlackBoxServiceMessage& m) { return m.LogBulkData("b0", nullptr, 0); }, 0xE02, 0,
         0, BulkRecord("b0", Bytes{}), std::nullopt},
        {"statistic time", [](CBlackBoxServiceMessage& m) { return m.WriteStatisticTime("StartTime"); },
         0xE05, 0, 0, Head("TIME", "StartTime"), std::nullopt},
        {"statistic cumulative start",
         [](CBlackBoxServiceMessage& m) { return m.WriteStatisticCummulateTimeStart("Clean"); }, 0xE05, 0, 0,
         Head("CTST", "Clean"), std::nullopt},
        {"statistic cumulative time",
         [](CBlackBoxServiceMessage& m) { return m.WriteStatisticCummulateTime("Clean"); }, 0xE05, 0, 0,
         Head("CMTM", "Clean"), std::nullopt},
        {"statistic count",
         [](CBlackBoxServiceMessage& m) { return m.WriteStatisticIncrementCount("BumperCountOfAll", 5); },
         0xE05, 5, 0, Head("SCNT", "BumperCountOfAl"), std::nullopt},
        {"create diary", [](CBlackBoxServiceMessage& m) { return m.LogCreate(eDIARY_CREATE_NEW); }, 0xE03, 1,
         0, Bytes{}, std::nullopt},
        {"release diary", [](CBlackBoxServiceMessage& m) { return m.LogRelease(eDIARY_RELEASE_DISCARD); },
         0xE04, 2, 0, Bytes{}, std::nullopt},
        {"remove all diaries, no wait",
         [](CBlackBoxServiceMessage& m) { return m.RemoveAllDiaryData(false); }, 0xE04, 3, 0, Bytes{},
         std::nullopt},
        {"clear statistics", [](CBlackBoxServiceMessage& m) { return m.ClearStatistic(); }, 0xE06, 0, 0,
         Bytes{}, std::nullopt},
        {"connection state", [](CBlackBoxServiceMessage& m) { return m.NotifyConnectionState(1); }, 0xE07, 1,
         -1, Bytes{}, std::nullopt},
        {"diary option", [](CBlackBoxServiceMessage& m) { return m.DiaryLogOption(eDIARY_CREATE_RECLEAN); },
         0xE08, 3, 0, Bytes{}, std::nullopt},
    };
}

TEST_F(BlackBoxServiceMessageTest, RequestsCarryTheirIdParameterTimeoutAndExactPayload) {
    // The bulk data, values and long text are locals of the test and live through the whole loop,
    // as the cases that refer to them need.
    const Bytes vecBulk = Pattern(0x40000);
    std::vector<int> vecValues;
    for (int i = 0; i < 200; ++i)
        vecValues.push_back(i * 1000 - 7);
    const std::string strLong600(600, 'a');
    CBlackBoxServiceMessage oMessage("/A", "/BlackBox");
    // Each frame is taken out before the next request is sent. The mailbox of 600000 bytes has no
    // room for three bulk records, and an old frame left in it would be compared with the wrong
    // case.
    for (const Case& c : RequestCases(vecBulk, vecValues, strLong600)) {
        SCOPED_TRACE(c.pcName);
        // Stops the test if the send fails, since there would be no frame to compare.
        ASSERT_EQ(c.fnSend(oMessage), 0);
        ReceivedFrame_t stReceived = ReceiveMessage("/BlackBox", 0);
        ASSERT_FALSE(stReceived.vecFrame.empty());
        AServiceMessage oFrame = stReceived.Wrap();
        CBlackBoxServiceMessage oRead(&oFrame);
        EXPECT_TRUE(oRead.IsFrameValid());
        EXPECT_EQ(oRead.GetMessageFrameworkType(), eMSGTYPE_FRAME_USER);
        EXPECT_EQ(oRead.GetMessageSender(), kIdSender);
        EXPECT_EQ(oRead.GetMessageReceiver(), kIdBlackBox);
        EXPECT_EQ(oRead.GetMessageType(), c.nId);
        EXPECT_EQ(oRead.GetMessageParam(), c.nParam);
        EXPECT_EQ(oRead.GetMessageTimeout(), c.nTimeout);
        EXPECT_EQ(oRead.GetMessagePayloadLength(), static_cast<int>(c.vecPayload.size()));
        // The frame must end with the last payload byte: a short text may not drag along the
        // unused part of the record.
        EXPECT_EQ(stReceived.vecFrame.size(), FRAME_PAYLOAD_OFFSET + c.vecPayload.size());
        EXPECT_TRUE(stReceived.vecPayload == c.vecPayload) << "payload differs";
        // Diary and connection requests have an empty payload, so the tag is read only where a
        // whole 20-byte head has arrived.
        if (c.vecPayload.size() >= 20) {
            EXPECT_EQ(memcmp(oRead.GetLogHeader()->m_acTag, c.vecPayload.data(), 4), 0);
        }
        // Reads up to the terminating zero in the frame, so this also shows that the zero was
        // sent.
        if (c.optText) {
            EXPECT_EQ(std::string(oRead.GetLog()->m_acText), *c.optText);
        }
        // The length alone does not identify a bulk record: the text "abc" also gives 20 + 3 + 1 =
        // 24 bytes. The tag is therefore compared before the size field is read.
        if (c.vecPayload.size() >= 24 && memcmp(c.vecPayload.data(), "BULK", 4) == 0) {
            EXPECT_EQ(oRead.GetBulkLog()->m_nSize, c.vecPayload.size() - 24);
        }
    }
}

TEST_F(BlackBoxServiceMessageTest, RefusedRequestsSendNothing) {
    // One byte above the limit, 262145 bytes; static keeps an array of this size off the stack.
    static const signed char s_acHuge[0x40001] = {};
    CBlackBoxServiceMessage oMessage("/A", "/BlackBox");
    int nResult = 0;
    // The message is captured along with the result, because the size check is the one refusal
    // that prints.
    const std::string strOutput = catalog_test::CaptureOutput(
        eDEBG_ERROR, [&] { nResult = oMessage.LogBulkData("big", s_acHuge, sizeof(s_acHuge)); });
    EXPECT_EQ(nResult, -1);
    EXPECT_EQ(strOutput, "CBlackBoxServiceMessage: Too big Bulk data to send\n");
    EXPECT_EQ(oMessage.LogBulkData("b", nullptr, 4), -1);
    // The cast selects the overload: a plain nullptr would fit the int and the float version
    // equally well and not compile.
    EXPECT_EQ(oMessage.LogValueArray("v", static_cast<const int*>(nullptr), 2, "x"), -1);
    EXPECT_EQ(oMessage.LogValueArray("v", static_cast<const float*>(nullptr), 2, "x"), -1);

    // A reader wrapped around a small frame has no room for a record.
    AServiceMessage oSmall("/A", "/BlackBox", 0);
    CBlackBoxServiceMessage oWrapped(&oSmall);
    EXPECT_EQ(oWrapped.LogString("n", "text"), -1);
    // Eight bytes are far below the size limit, so the refusal must come from the missing room in
    // the wrapped message.
    EXPECT_EQ(oWrapped.LogBulkData("n", s_acHuge, 8), -1);
    EXPECT_EQ(oWrapped.PublishDiaryLogEnd("file"), -1);

    // A sender without the send permission.
    CPortMap::GetInstance()->SetServicePermission(kIdSender, 5);
    // The record itself can be built here; it is the send that fails, and its -1 must reach the
    // caller.
    EXPECT_EQ(oMessage.LogSimpleString("n", "x"), -1);
    // The port map is shared by the suite, so the permission is put back before the next test
    // sends from the same service.
    CPortMap::GetInstance()->SetServicePermission(kIdSender, 7);

    // One look at the end is enough for the refusals above that were addressed to this mailbox: a
    // frame from any of them would still be lying there.
    EXPECT_TRUE(ReceiveMessage("/BlackBox", 0).vecFrame.empty());
}

// Logging never waits for room: a record that does not fit is lost and the send says so.
TEST_F(BlackBoxServiceMessageTest, RecordsToAFullMailboxAreLostWithoutWaiting) {
    // Each record has 20 + 10 + 1 = 31 payload bytes, so ten need 310 even without their frame
    // heads. The mailbox has 200, and at least one record cannot fit.
    constexpr int kAttempts = 10;
    CBlackBoxServiceMessage oMessage("/A", "/Tiny");
    // The sends run in a thread of their own, so that one which blocks is noticed here instead of
    // stopping the whole test.
    std::future<std::vector<int>> fuResults = std::async(std::launch::async, [&oMessage] {
        std::vector<int> vecResults;
        for (int i = 0; i < kAttempts; ++i)
            vecResults.push_back(oMessage.LogSimpleString("n", "0123456789"));
        return vecResults;
    });
    if (fuResults.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "a log record waits for room in a full mailbox";
        // After a failure the mailbox is emptied again and again until the thread has finished.
        // Otherwise get() would wait for a send that never finds room.
        while (fuResults.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            test_support::DrainMailbox("/Tiny");
    }
    const std::vector<int> vecResults = fuResults.get();
    const int nSent = static_cast<int>(std::count(vecResults.begin(), vecResults.end(), 0));
    // Only bounds are checked, since the exact number depends on the size of a frame in the
    // mailbox: at least one record fits, and not all ten.
    EXPECT_GE(nSent, 1);
    EXPECT_LT(nSent, kAttempts);
    // Every attempt that did not succeed must have returned -1, with no third kind of result.
    EXPECT_EQ(std::count(vecResults.begin(), vecResults.end(), -1), kAttempts - nSent);
    // As many frames must come out as sends reported success, and the mailbox must then be empty:
    // no record is lost after a success or delivered after a failure.
    for (int i = 0; i < nSent; ++i) {
        ReceivedFrame_t stReceived = ReceiveMessage("/Tiny", 0);
        ASSERT_FALSE(stReceived.vecFrame.empty());
        EXPECT_EQ(stReceived.nTimeout, 0);
    }
    EXPECT_TRUE(ReceiveMessage("/Tiny", 0).vecFrame.empty());
}

// The black box runs in a child process, as a service of the same node would.
TEST_F(BlackBoxServiceMessageTest, RemovingAllDiariesSynchronouslyReturnsTheBlackBoxResult) {
    // The second value shows that a negative answer is passed back unchanged. As a local refusal
    // would also give -1, the child's exit status proves that the call really arrived.
    for (int nResult : {42, -1}) {
        const pid_t nChild = fork();
        ASSERT_GE(nChild, 0);
        if (nChild == 0) {
            ReceivedFrame_t stReceived = ReceiveMessage("/BlackBox", 10000);
            // Exit status 2 marks a call that did not come within the wait, as opposed to 1 for a
            // call with wrong contents. _exit leaves without running the exit handlers and
            // flushing the output copied from the parent.
            if (stReceived.vecFrame.empty())
                _exit(2);
            AServiceMessage oFrame = stReceived.Wrap();
            CBlackBoxServiceMessage oCall(&oFrame);
            // A synchronous call has its own frame type, which the ordinary release request does
            // not use; id, parameter and empty payload are the same for both.
            const bool bSound = oCall.GetMessageFrameworkType() == eMSGTYPE_FRAME_SYNC_CALL &&
                                oCall.GetMessageType() == eBLACKBOX_LOG_RELEASE &&
                                oCall.GetMessageParam() == eDIARY_RELEASE_REMOVE_ALL &&
                                oCall.GetMessagePayloadLength() == 0 && oCall.IsFrameValid();
            // An unsound frame is still answered, so that the test fails instead of hanging.
            oCall.Ack(bSound ? nResult : -999);
            // The child leaves only after the answer, for which the parent is waiting, and reports
            // through its status whether the frame was as expected.
            _exit(bSound ? 0 : 1);
        }
        CBlackBoxServiceMessage oMessage("/A", "/BlackBox");
        EXPECT_EQ(oMessage.RemoveAllDiaryData(true), nResult);
        int nStatus = -1;
        // Waiting here also ends the first child before the second is started, so two children
        // never read from the same mailbox.
        ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "result " << nResult;
    }
}

TEST_F(BlackBoxServiceMessageTest, DiaryEndIsPublishedAsA256ByteText) {
    CPortMap* poMap = CPortMap::GetInstance();
    // The publication goes to subscribers of the topic, so "/Sub" is entered first, under the
    // publisher's id and the topic's id.
    poMap->AddSubscriber(kIdBlackBox, kTopicDiary, kIdSubscriber);
    // The sender is the publisher named in the port map, and no receiver is given because the
    // topic decides who gets the message.
    CBlackBoxServiceMessage oMessage("/BlackBox", nullptr);
    struct DiaryCase {
        const char* pcName;
        std::string strText;
        std::string strSent;
    };
    // The order matters: the long name fills the field first, so any 'x' left behind would show
    // after the short one in the second case.
    const std::vector<DiaryCase> vecCases = {
        {"longer than the field", std::string(300, 'x'), std::string(255, 'x')},
        {"short after long", "2024.01.02 10:11:12 0 1 1 3 3", "2024.01.02 10:11:12 0 1 1 3 3"},
    };
    for (const DiaryCase& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        ASSERT_EQ(oMessage.PublishDiaryLogEnd(c.strText.c_str()), 0);
        ReceivedFrame_t stReceived = ReceiveMessage("/Sub", 0);
        ASSERT_FALSE(stReceived.vecFrame.empty());
        AServiceMessage oFrame = stReceived.Wrap();
        CBlackBoxServiceMessage oRead(&oFrame);
        EXPECT_EQ(oRead.GetMessageFrameworkType(), eMSGTYPE_FRAME_PUBLISH);
        // For a published frame the framework parameter holds the topic's id.
        EXPECT_EQ(oRead.GetMessageFrameworkParam(), kTopicDiary);
        EXPECT_EQ(oRead.GetMessageType(), 0xE09);
        EXPECT_EQ(oRead.GetMessageParam(), 0);
        EXPECT_EQ(oRead.GetMessageTimeout(), 0);
        EXPECT_EQ(oRead.GetMessagePayloadLength(), 256);
        Bytes vecExpected = Text(c.strSent);
        // Pads with zeros to the full field. For the long name this adds just the one terminating
        // zero after 255 characters.
        vecExpected.resize(256, 0);
        EXPECT_TRUE(stReceived.vecPayload == vecExpected) << "payload differs";
    }
    // Takes the subscriber out of the shared port map again, so that later publications do not
    // pile up in its mailbox.
    poMap->RemoveSubscriber(kIdBlackBox, kTopicDiary, kIdSubscriber);
}

}  // namespace
