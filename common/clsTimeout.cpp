#include "common/clsTimeout.h"

#include "platform/runtime/Clock.h"

namespace vel {
namespace {
// The day clock in single precision, as every comparison below is made.
float DayClock() { return static_cast<float>(GetClock().Timer()); }
}  // namespace

void clsTimeout::Start(std::optional<float> sngNewValue) {
  if (sngNewValue && *sngNewValue != 0) mInterval = *sngNewValue;
  mStart = DayClock();
  mEnd = mStart + mInterval;
  mCrossesMidnight = mEnd >= 86400.0f;
  if (mCrossesMidnight) mEnd -= 86400.0f;
  mState = tmoRunning;
}

tmoStates clsTimeout::State() {
  if (mState == tmoRunning) {
    const float t = DayClock();
    // Before midnight t is at or after the start; after it, t passes the end. A time-out
    // that does not cross midnight also ends when the clock has passed midnight since.
    const bool expired = mCrossesMidnight ? (t > mEnd && t < mStart) : (t > mEnd || t < mStart);
    if (expired) mState = tmoExpired;
  }
  return mState;
}

}  // namespace vel
