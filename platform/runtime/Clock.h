#pragma once
// The clock every wait and time-out goes through, and the one hook that lets pending
// window events run during a long operation.
//
// Tests install a VirtualClock: waiting advances it at once, so a 30-second retry costs
// no real time, and it can be set just before midnight on purpose.
#include <functional>
#include <memory>

namespace vel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time as the runtime's day-counting date: days since 1899-12-30,
  // the time of day as the fraction.
  virtual double Now() = 0;
  // Seconds since local midnight (the runtime's Timer).
  virtual double Timer();
  // Waits `seconds`, calling PumpEvents() meanwhile (the real clock in slices of at
  // most 50 ms; the virtual clock advances and pumps once).
  virtual void Sleep(double seconds) = 0;
  // A steady count of seconds for measuring elapsed time.
  virtual double Monotonic() = 0;
};

// The clock in force (the real one unless a test installed another).
Clock& GetClock();
// Installs a clock; nullptr returns to the real one.
void SetClock(std::shared_ptr<Clock> clock);

class RealClock : public Clock {
 public:
  double Now() override;
  void Sleep(double seconds) override;
  double Monotonic() override;
};

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(double start = 46000.5);  // a day in 2025, noon
  double Now() override { return mNow; }
  void Sleep(double seconds) override;
  double Monotonic() override { return mMono; }
  void Advance(double seconds);
  void SetNow(double dateValue) { mNow = dateValue; }
  double Waited() const { return mWaited; }  // total seconds slept
  void ResetWaited() { mWaited = 0; }

 private:
  double mNow;
  double mMono = 1000.0;
  double mWaited = 0;
};

// Sets a VirtualClock for the life of the object (tests).
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(double start = 46000.5);
  ~ScopedVirtualClock();
  VirtualClock& operator*() { return *mClock; }
  VirtualClock* operator->() { return mClock.get(); }

 private:
  std::shared_ptr<VirtualClock> mClock;
};

// Date serial helpers. A month outside 1..12 or a day outside the month carries over
// (month 13 is January of the next year, day 0 the last day of the month before).
double DateSerial(int year, int month, int day);
double TimeSerial(int hour, int minute, double second);

// The hook the program sets to let pending Qt events run; empty in tests.
void SetPumpEvents(std::function<void()> hook);
void PumpEvents();

}  // namespace vel
