// The time-out on the virtual day clock, midnight included.
#include "common/clsTimeout.h"

#include <gtest/gtest.h>

#include "platform/runtime/Clock.h"

namespace vel {
namespace {

// A date is a count of days with the time as its fraction, so adding 1 to the result gives the
// same time on the next day.
double At(int h, int m, int s) { return DateSerial(2025, 3, 14) + TimeSerial(h, m, s); }

class TimeoutTest : public ::testing::Test {
 protected:
  void SetNow(double date) { mClock->SetNow(date); }
  ScopedVirtualClock mClock;
  clsTimeout mTimeout;
};

TEST_F(TimeoutTest, ExpiresAtTheFirstReadAfterTheInterval) {
  EXPECT_EQ(mTimeout.State(), tmoReady);
  SetNow(At(12, 0, 0));
  mTimeout.Start(10);
  EXPECT_EQ(mTimeout.State(), tmoRunning);
  mClock->Advance(10);
  EXPECT_EQ(mTimeout.State(), tmoRunning);  // at 12:00:10 exactly
  mClock->Advance(0.1);
  EXPECT_EQ(mTimeout.State(), tmoExpired);
  // This puts the clock back to 12:00:05.1, inside the interval again; expiry is kept once it has
  // been seen.
  mClock->Advance(-5);
  EXPECT_EQ(mTimeout.State(), tmoExpired);  // stays so
}

TEST_F(TimeoutTest, RunsPastMidnight) {
  SetNow(At(23, 59, 55));
  // The end falls at 00:00:05 on the next day. That exact moment still counts as running, as it
  // does without midnight in between.
  mTimeout.Start(10);
  SetNow(At(23, 59, 59));
  EXPECT_EQ(mTimeout.State(), tmoRunning);
  SetNow(At(0, 0, 4) + 1);  // the next day
  EXPECT_EQ(mTimeout.State(), tmoRunning);
  SetNow(At(0, 0, 5) + 1);
  EXPECT_EQ(mTimeout.State(), tmoRunning);
  mClock->Advance(0.1);
  EXPECT_EQ(mTimeout.State(), tmoExpired);
}

TEST_F(TimeoutTest, NoticesMidnightWhenReadLate) {
  SetNow(At(23, 59, 45));
  mTimeout.Start(10);
  SetNow(At(23, 59, 50));
  EXPECT_EQ(mTimeout.State(), tmoRunning);
  // The end was 23:59:55, and this read comes 17 seconds after the start. The time of day is now
  // smaller than at the start, so comparing times of day alone would still report running.
  SetNow(At(0, 0, 2) + 1);
  EXPECT_EQ(mTimeout.State(), tmoExpired);
}

TEST_F(TimeoutTest, KeepsItsIntervalForALaterStart) {
  mTimeout.setInterval(30);
  for (bool withZero : {false, true}) {
    SetNow(At(8, 0, 0));
    // An interval of 0 means the same as none given: the stored 30 seconds apply. The second pass
    // also restarts a time-out that has already expired.
    withZero ? mTimeout.Start(0) : mTimeout.Start();
    EXPECT_EQ(mTimeout.Interval(), 30);
    mClock->Advance(29.9);
    EXPECT_EQ(mTimeout.State(), tmoRunning);
    mClock->Advance(0.2);
    EXPECT_EQ(mTimeout.State(), tmoExpired);
  }
  mTimeout.Clear();
  EXPECT_EQ(mTimeout.Interval(), 30);
  mClock->Advance(3600);
  EXPECT_EQ(mTimeout.State(), tmoReady);
}

TEST_F(TimeoutTest, ZeroAndNegativeIntervals) {
  SetNow(At(9, 0, 0));
  mTimeout.Start();
  EXPECT_EQ(mTimeout.State(), tmoRunning);  // the clock has not moved
  mClock->Advance(0.01);
  EXPECT_EQ(mTimeout.State(), tmoExpired);
  // Unlike 0, a negative interval is used as it is: the end lies one second back, so the first
  // read finds it expired.
  mTimeout.Start(-1);
  EXPECT_EQ(mTimeout.State(), tmoExpired);
}

}  // namespace
}  // namespace vel
