// The play list: the priority and overflow rules, removal from the head, the refusal of texts
// that do not fit an entry, and one post of "/PlayerSemaphore" per accepted append.
#include "Playback/playback_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Playback/playback_names.h"
#include "osac/semaphore.h"

namespace {

// The semaphore has to exist before a test builds its list, because the list's constructor only
// opens it. The fixture's own handle is what the tests use to count and take the posts.
class PlaybackList : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, m_oSemaphore.Create(PLAYBACK_PLAYER_SEMAPHORE, 0)); }
    void TearDown() override { m_oSemaphore.Destroy(); }

    // Appends texts "t1", "t2" ... of priority 1 and takes their posts.
    static void Fill(CPlaybackList* list, int count, OSAC::CSemaphore* semaphore) {
        // A failing ASSERT_EQ leaves only this helper, not the calling test, which goes on with a
        // shorter list.
        for (int i = 1; i <= count; ++i) {
            const std::string text = "t" + std::to_string(i);
            ASSERT_EQ(0, list->push_back(0xA06, Text(text), static_cast<int>(text.size()) + 1, 1));
            ASSERT_EQ(0, semaphore->Wait(0));
        }
    }
    static const signed char* Text(const std::string& text) {
        return reinterpret_cast<const signed char*>(text.c_str());
    }
    // Reads each field as a zero-terminated string, so it suits lists that hold texts, not values.
    static std::vector<std::string> Texts(const CPlaybackList& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetCount(); ++i)
            texts.push_back(list.At(i)->acText);
        return texts;
    }

    OSAC::CSemaphore m_oSemaphore;
};

TEST_F(PlaybackList, AppendsFollowThePriorityAndOverflowRules) {
    struct Case {
        const char* pcName;
        int nWaiting;   // entries before the append
        int nPriority;  // of the append
        int nResult;
        std::vector<std::string> vecAfter;
        int nPosts;
    };
    const std::vector<std::string> sixteen = {"t1", "t2",  "t3",  "t4",  "t5",  "t6",  "t7",  "t8",
                                              "t9", "t10", "t11", "t12", "t13", "t14", "t15", "t16"};
    // Fifteen old texts and the new one: the expected list when the append takes the last free
    // slot.
    std::vector<std::string> sixteenFirst(sixteen.begin(), sixteen.begin() + 15);
    sixteenFirst.push_back("new");
    // The two cases with 16 waiting differ only in priority. Priority 1 meets a full list, so the
    // result is -1, the sixteen stay and nothing is posted; priority 0 empties the list before the
    // capacity test and leaves "new" alone.
    const Case cases[] = {
        {"queued behind the waiting ones", 2, 1, 0, {"t1", "t2", "new"}, 1},
        {"priority 0 empties a list of five", 5, 0, 0, {"new"}, 1},
        {"priority 0 to an empty list", 0, 0, 0, {"new"}, 1},
        {"the sixteenth entry fits", 15, 1, 0, sixteenFirst, 1},
        {"a seventeenth request is lost without a post", 16, 1, -1, sixteen, 0},
        {"priority 0 always finds room", 16, 0, 0, {"new"}, 1},
        {"any non-zero priority queues", 1, 7, 0, {"t1", "new"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CPlaybackList list;
        Fill(&list, c.nWaiting, &m_oSemaphore);
        // Length 4 is the three characters of "new" and the zero.
        EXPECT_EQ(c.nResult, list.push_back(0xA07, Text("new"), 4, c.nPriority));
        EXPECT_EQ(c.vecAfter, Texts(list));
        EXPECT_EQ(c.nPosts, m_oSemaphore.GetCount());
        // All cases share one semaphore, so a post left over here would be counted in the next
        // case.
        while (m_oSemaphore.Wait(0) == 0) {
        }
    }
}

TEST_F(PlaybackList, TextsThatDoNotFitAnEntryAreRefusedWithNothingChanged) {
    const std::string s151(151, 'a');
    const std::string s152(152, 'b');
    struct Case {
        const char* pcName;
        std::string strText;  // the bytes handed over
        int nLength;
        int nResult;
    };
    // The field's limit is tried from both sides: a zero at offset 151 fits, one at offset 152
    // does not. The string with a zero inside is built with an explicit length of 5, since the
    // literal alone would end at "ab".
    const Case cases[] = {
        {"151 characters and the zero fill the field", s151 + '\0', 152, 0},
        {"152 characters leave no room for the zero", s152 + '\0', 153, -1},
        {"no zero within the length", "abc", 3, -1},
        {"a zero before the length ends the text", std::string("ab\0cd", 5), 5, 0},
        {"an empty length", "x", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CPlaybackList list;
        Fill(&list, 1, &m_oSemaphore);
        const int nPosts = c.nResult == 0 ? 1 : 0;
        // Priority 0 shows whether a refusal comes before the emptying: an accepted text replaces
        // "t1", while a refused one must leave "t1" in place. The count is therefore 1 in both
        // outcomes, and only the head's text tells them apart.
        EXPECT_EQ(c.nResult, list.push_back(0xA06, Text(c.strText), c.nLength, 0));
        EXPECT_EQ(nPosts, m_oSemaphore.GetCount());
        ASSERT_EQ(1, list.GetCount());
        const std::string head = list.At(0)->acText;
        // Going through c_str() cuts the expected text at its first zero, so "ab\0cd" is compared
        // as "ab".
        EXPECT_EQ(c.nResult == 0 ? std::string(c.strText.c_str()) : "t1", head);
        while (m_oSemaphore.Wait(0) == 0) {
        }
    }
    CPlaybackList list;
    // A null text is refused whatever length is claimed, before any byte is read.
    EXPECT_EQ(-1, list.push_back(0xA06, nullptr, 10, 1));
    EXPECT_EQ(0, list.GetCount());
}

TEST_F(PlaybackList, RemovalTakesTheHeadAndNeverPosts) {
    CPlaybackList list;
    EXPECT_EQ(-1, list.pop_front());
    EXPECT_EQ(0, list.GetCount());
    Fill(&list, 1, &m_oSemaphore);
    EXPECT_EQ(0, list.pop_front());
    EXPECT_EQ(0, list.GetCount());
    Fill(&list, 3, &m_oSemaphore);
    EXPECT_EQ(0, list.pop_front());
    EXPECT_EQ((std::vector<std::string>{"t2", "t3"}), Texts(list));
    EXPECT_EQ(0, m_oSemaphore.GetCount());
    // Two entries remain, so index 2 is the first beyond the count; the array still holds old
    // bytes there, but At hides them.
    EXPECT_EQ(nullptr, list.At(2));
}

TEST_F(PlaybackList, ThePriorityCheckEmptiesOnlyForPriorityZero) {
    struct Case {
        int nWaiting;
        int nPriority;
        int nResult;
        int nCountAfter;
    };
    // The last case returns 1 although priority 1 empties nothing: the result says that the list
    // is empty, not that this call emptied it.
    const Case cases[] = {{3, 0, 1, 0}, {3, 1, 0, 3}, {0, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nWaiting << " waiting, priority " << c.nPriority);
        CPlaybackList list;
        Fill(&list, c.nWaiting, &m_oSemaphore);
        EXPECT_EQ(c.nResult, list.check_priority(c.nPriority));
        EXPECT_EQ(c.nCountAfter, list.GetCount());
        EXPECT_EQ(0, m_oSemaphore.GetCount());
    }
}

TEST_F(PlaybackList, EveryAppendMarksANewArrivalAndAValueEntryCarriesItsValue) {
    CPlaybackList list;
    ASSERT_EQ(0, list.push_back(0xA08, 1234, 1));
    ASSERT_EQ(0, list.push_back(0xA06, Text("a"), 2, 1));
    ASSERT_EQ(2, list.GetCount());
    int32_t nValue = 0;
    // The value lies as raw bytes in a char array, so it is copied out rather than read through a
    // cast pointer.
    std::memcpy(&nValue, list.At(0)->acText, sizeof(nValue));
    EXPECT_EQ(1234, nValue);
    EXPECT_EQ(0xA08, list.At(0)->nType);
    EXPECT_EQ(1, list.At(0)->nPriority);
    EXPECT_NE(list.At(0)->nArrival, list.At(1)->nArrival);
    const uint32_t nSecond = list.At(1)->nArrival;
    ASSERT_EQ(0, list.pop_front());
    // The number moves with its entry: what was second keeps its arrival at the head, which lets
    // the handler see it as a different request.
    EXPECT_EQ(nSecond, list.At(0)->nArrival);
}

}  // namespace
