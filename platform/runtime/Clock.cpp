#include "platform/runtime/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

namespace vel {
namespace {
std::shared_ptr<Clock>& Current() {
  static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
  return clock;
}
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

// Days from 1899-12-30 to a civil date (proleptic Gregorian).
// Signed throughout: DateSerial passes days of 0 and below (the days before the month),
// which unsigned arithmetic would wrap into dates thousands of years away.
long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}
constexpr long kEpochOffset = 25569;  // 1970-01-01 as a day-counting date
}  // namespace

double Clock::Timer() {
  double n = Now();
  double frac = n - std::floor(n);
  return frac * 86400.0;
}

Clock& GetClock() { return *Current(); }
void SetClock(std::shared_ptr<Clock> clock) {
  Current() = clock ? std::move(clock) : std::make_shared<RealClock>();
}

double RealClock::Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  double frac = duration<double>(now.time_since_epoch()).count();
  frac -= std::floor(frac);
  double days = static_cast<double>(DaysFromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) + kEpochOffset);
  return days + (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + frac) / 86400.0;
}

void RealClock::Sleep(double seconds) {
  const double end = Monotonic() + (seconds > 0 ? seconds : 0);
  PumpEvents();
  for (;;) {
    double left = end - Monotonic();
    if (left <= 0) break;
    std::this_thread::sleep_for(std::chrono::duration<double>(left < 0.05 ? left : 0.05));
    PumpEvents();
  }
}

double RealClock::Monotonic() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

VirtualClock::VirtualClock(double start) : mNow(start) {}

void VirtualClock::Sleep(double seconds) {
  PumpEvents();
  if (seconds > 0) Advance(seconds);
}

void VirtualClock::Advance(double seconds) {
  mNow += seconds / 86400.0;
  mMono += seconds;
  mWaited += seconds;
}

ScopedVirtualClock::ScopedVirtualClock(double start) : mClock(std::make_shared<VirtualClock>(start)) {
  SetClock(mClock);
}
ScopedVirtualClock::~ScopedVirtualClock() { SetClock(nullptr); }

double DateSerial(int year, int month, int day) {
  // Months outside 1..12 carry into the year; days beyond the month (or 0 and below)
  // carry into the next (previous) months through the day count.
  const int m0 = month - 1;
  const int carry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
  year += carry;
  month = m0 - carry * 12 + 1;
  return static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
}
double TimeSerial(int hour, int minute, double second) { return (hour * 3600 + minute * 60 + second) / 86400.0; }

void SetPumpEvents(std::function<void()> hook) { Hook() = std::move(hook); }
void PumpEvents() {
  if (Hook()) Hook()();
}

}  // namespace vel
