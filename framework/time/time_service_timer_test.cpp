#include "time/time_service_timer.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

constexpr int S = 20;  // an owner service id
constexpr int T = 21;  // another owner

// (tick, owner, timer id) of each expiry, in the order sent.
using Expiry = std::tuple<int, int, int>;

class TimerList : public ::testing::Test, public ITimerExpiry {
protected:
    void OnTimerExpiry(int service, int timerId) override {
        m_vExpiries.emplace_back(m_nTick, service, timerId);
    }

    // Runs `count` ticks; the expiries they sent.
    std::vector<Expiry> Tick(int count) {
        const size_t nBefore = m_vExpiries.size();
        for (int i = 0; i < count; ++i) {
            ++m_nTick;
            m_oTimers.UpdateService();
        }
        return std::vector<Expiry>(m_vExpiries.begin() + nBefore, m_vExpiries.end());
    }

    CTimeServiceTimer m_oTimers{this};
    std::vector<Expiry> m_vExpiries;
    int m_nTick = 0;
};

TEST_F(TimerList, TimersExpireInOrderAndRepeatWithoutEnd) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 3, -1, 1));
    ASSERT_EQ(0, m_oTimers.AddService(S, 5, -1, 2));
    // At tick 15 timer 2 goes first: timer 1 went back in line behind it at tick 12.
    const std::vector<Expiry> expected = {{3, S, 1},  {5, S, 2},  {6, S, 1},  {9, S, 1},
                                          {10, S, 2}, {12, S, 1}, {15, S, 2}, {15, S, 1}};
    EXPECT_EQ(expected, Tick(15));
    int anCount[3] = {0, 0, 0};
    for (const Expiry& e : Tick(85))
        ++anCount[std::get<2>(e)];
    EXPECT_EQ(100 / 3 - 5, anCount[1]);
    EXPECT_EQ(100 / 5 - 3, anCount[2]);
}

TEST_F(TimerList, SameTickExpiriesKeepTheOrderTheyWereAdded) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, 1, 7));
    ASSERT_EQ(0, m_oTimers.AddService(T, 2, 1, 7));
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, 1, 8));
    EXPECT_EQ((std::vector<Expiry>{{2, S, 7}, {2, T, 7}, {2, S, 8}}), Tick(5));
}

TEST_F(TimerList, CountRunsOutAndARestartReinitialisesTheParkedTimer) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, 2, 1));
    EXPECT_EQ((std::vector<Expiry>{{2, S, 1}, {4, S, 1}}), Tick(10));
    EXPECT_EQ(0, m_oTimers.GetActiveCount());
    EXPECT_EQ(1, m_oTimers.GetPausedCount());
    ASSERT_EQ(0, m_oTimers.AddService(S, 4, 1, 1));
    EXPECT_EQ((std::vector<Expiry>{{14, S, 1}}), Tick(10));
    EXPECT_EQ(1, m_oTimers.GetPausedCount());  // the slot is re-used, not doubled
}

TEST_F(TimerList, PausedTimerResumesWithItsOwnTicksPeriodAndCount) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 5, 2, 1));
    Tick(2);  // 3 ticks left
    ASSERT_EQ(0, m_oTimers.PauseService(S, 0, 0, 1));
    EXPECT_TRUE(Tick(10).empty());
    ASSERT_EQ(0, m_oTimers.AddService(S, 9, -1, 1));  // the new values do not count
    EXPECT_EQ((std::vector<Expiry>{{15, S, 1}, {20, S, 1}}), Tick(20));
    EXPECT_EQ(-1, m_oTimers.PauseService(S, 0, 0, 1));  // finished: not running
    EXPECT_EQ(-1, m_oTimers.PauseService(T, 0, 0, 9));  // unknown
}

TEST_F(TimerList, RemovingOrPausingATimerKeepsTheOthersOnTime) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, -1, 1));
    ASSERT_EQ(0, m_oTimers.AddService(S, 3, -1, 2));
    ASSERT_EQ(0, m_oTimers.AddService(S, 7, 1, 3));
    Tick(1);
    m_oTimers.RemoveService(S, 1);
    ASSERT_EQ(0, m_oTimers.PauseService(S, 0, 0, 2));
    EXPECT_EQ((std::vector<Expiry>{{7, S, 3}}), Tick(10));
    m_oTimers.RemoveService(S, 99);  // unknown: nothing happens
    EXPECT_TRUE(Tick(5).empty());
}

TEST_F(TimerList, RemovedTimerStartsAfreshWhenAddedAgain) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 4, -1, 1));
    Tick(1);
    m_oTimers.RemoveService(S, 1);
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, 1, 1));
    EXPECT_EQ((std::vector<Expiry>{{3, S, 1}}), Tick(10));
}

TEST_F(TimerList, RemovingAPausedTimerStopsItForGood) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 6, -1, 1));
    Tick(1);
    ASSERT_EQ(0, m_oTimers.PauseService(S, 0, 0, 1));
    m_oTimers.RemoveService(S, 1);
    // Added again after the removal it runs with the values given now, not the paused ones.
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, 1, 1));
    EXPECT_EQ((std::vector<Expiry>{{3, S, 1}}), Tick(10));
}

TEST_F(TimerList, AddingARunningTimerReplacesIt) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 3, -1, 1));
    Tick(2);
    ASSERT_EQ(0, m_oTimers.AddService(S, 5, 2, 1));
    EXPECT_EQ(1, m_oTimers.GetActiveCount());
    EXPECT_EQ((std::vector<Expiry>{{7, S, 1}, {12, S, 1}}), Tick(20));
}

TEST_F(TimerList, RestartCases) {
    // Unknown timer: it is started and the restart reports the failure.
    EXPECT_EQ(-1, m_oTimers.ResetService(S, 2, 1, 1));
    EXPECT_EQ((std::vector<Expiry>{{2, S, 1}}), Tick(3));

    // Running timer with a count: starts over with the new period and count.
    ASSERT_EQ(0, m_oTimers.AddService(S, 4, -1, 2));
    Tick(3);
    EXPECT_EQ(0, m_oTimers.ResetService(S, 2, 2, 2));
    EXPECT_EQ((std::vector<Expiry>{{8, S, 2}, {10, S, 2}}), Tick(10));

    // Running timer with count 0: one more expiry at its old time, then parked.
    ASSERT_EQ(0, m_oTimers.AddService(S, 3, -1, 3));
    Tick(1);
    EXPECT_EQ(-1, m_oTimers.ResetService(S, 9, 0, 3));
    EXPECT_EQ((std::vector<Expiry>{{19, S, 3}}), Tick(20));
}

TEST_F(TimerList, FinishedTimerRestartedWithCountZeroExpiresOnceAtTheNextTick) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 1, 1, 1));
    ASSERT_EQ(0, m_oTimers.AddService(T, 3, -1, 2));
    Tick(1);
    EXPECT_EQ(-1, m_oTimers.ResetService(S, 5, 0, 1));
    // Timer 2 of T must keep its ticks: a slot stuck at the front would hold it back for ever.
    EXPECT_EQ((std::vector<Expiry>{{2, S, 1}, {3, T, 2}, {6, T, 2}}), Tick(6));
}

TEST_F(TimerList, PeriodsOfZeroOrLessAreRefused) {
    ASSERT_EQ(0, m_oTimers.AddService(T, 2, -1, 1));
    for (int nPeriod : {0, -1, -100}) {
        SCOPED_TRACE(nPeriod);
        EXPECT_EQ(eTIMER_BAD_PERIOD, m_oTimers.AddService(S, nPeriod, -1, 5));
        EXPECT_EQ(eTIMER_BAD_PERIOD, m_oTimers.ResetService(S, nPeriod, 1, 5));
        EXPECT_EQ(eTIMER_BAD_PERIOD, m_oTimers.ResetService(T, nPeriod, 1, 1));
    }
    EXPECT_EQ(1, m_oTimers.GetActiveCount());
    EXPECT_EQ(0, m_oTimers.GetPausedCount());
    EXPECT_EQ((std::vector<Expiry>{{2, T, 1}, {4, T, 1}, {6, T, 1}}), Tick(6));
}

TEST_F(TimerList, PausedTimerResumesEvenWhenTheResumeCarriesNoPeriod) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 4, 1, 1));
    Tick(1);
    ASSERT_EQ(0, m_oTimers.PauseService(S, 0, 0, 1));
    EXPECT_EQ(0, m_oTimers.AddService(S, 0, 1, 1));
    EXPECT_EQ((std::vector<Expiry>{{4, S, 1}}), Tick(5));
}

TEST_F(TimerList, RemoveAllDeletesEverySlot) {
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, -1, 1));
    ASSERT_EQ(0, m_oTimers.AddService(S, 2, 1, 2));
    Tick(2);
    m_oTimers.RemoveAllService();
    EXPECT_EQ(0, m_oTimers.GetActiveCount());
    EXPECT_EQ(0, m_oTimers.GetPausedCount());
    EXPECT_TRUE(Tick(5).empty());
}

}  // namespace
