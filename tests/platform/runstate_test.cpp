/*
 * Exercises run state shared between separate IPaceletState objects, and the clock behind its
 * Wait. Under a ScopedVirtualClock waiting only moves that clock on, so long waits and a passage
 * over midnight finish at once, while on the real clock Wait takes its time in slices and pumps
 * events meanwhile.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/runstate/PaceletState.h"
#include "platform/runtime/Clock.h"

using namespace vel;

TEST(RunState, OneStateSharedByEveryObject) {
  IPaceletState main, driver;
  int changes = 0;
  driver.setChangedHandler([&] { ++changes; });
  main.Reset();
  // Counting starts here from a known state, so the three changes are Start, Stop and the last
  // Reset.
  changes = 0;
  main.Start();
  EXPECT_EQ(driver.State(), psRunning);
  EXPECT_FALSE(driver.StopRequested());
  main.Stop();
  EXPECT_EQ(driver.State(), psStopping);
  EXPECT_TRUE(driver.StopRequested());
  main.Reset();
  EXPECT_EQ(driver.State(), psStopped);
  EXPECT_FALSE(driver.StopRequested());
  EXPECT_EQ(changes, 3);
}

TEST(RunState, WaitCostsNoRealTimeOnTheVirtualClock) {
  ScopedVirtualClock clock;
  IPaceletState s;
  auto t0 = std::chrono::steady_clock::now();
  s.Wait(30);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_DOUBLE_EQ(clock->Waited(), 30.0);
}

TEST(RunState, WaitPumpsEventsOnTheRealClock) {
  int pumps = 0;
  SetPumpEvents([&] { ++pumps; });
  IPaceletState s;
  auto t0 = std::chrono::steady_clock::now();
  s.Wait(0.2f);
  auto elapsed = std::chrono::steady_clock::now() - t0;
  // The pump refers to the local counter, so it must not outlive this test.
  SetPumpEvents(nullptr);
  EXPECT_GE(elapsed, std::chrono::milliseconds(195));
  EXPECT_GE(pumps, 4);  // slices of at most 50 ms
}

TEST(Clock, VirtualClockCrossesMidnight) {
  ScopedVirtualClock clock(DateSerial(2026, 12, 15) + TimeSerial(23, 59, 55));
  EXPECT_NEAR(GetClock().Timer(), 86395.0, 1e-6);
  GetClock().Sleep(10);
  EXPECT_NEAR(GetClock().Timer(), 5.0, 1e-6);
  EXPECT_NEAR(GetClock().Now(), DateSerial(2026, 12, 16) + TimeSerial(0, 0, 5), 1e-9);
}
