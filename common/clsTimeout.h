#pragma once
// A time-out of some seconds on the day clock (seconds since midnight), correct when it
// runs over midnight. Expiry is decided when State is read; reading it costs one clock
// reading and two comparisons.
#include <cstdint>
#include <optional>

#include "platform/com/ComObject.h"

namespace vel {

enum tmoStates : int32_t {
  tmoReady = 0,    // not started, or cleared
  tmoRunning = 1,  // started, not yet expired
  tmoExpired = 2,  // the interval has passed; stays so until Start or Clear
};

class clsTimeout : public ComObject {
 public:
  clsTimeout() { Clear(); }

  float Interval() const { return mInterval; }
  void setInterval(float seconds) { mInterval = seconds; }
  // A given, non-zero sngNewValue becomes the interval; then the time-out (re)starts now.
  void Start(std::optional<float> sngNewValue = std::nullopt);
  tmoStates State();
  void Clear() { mState = tmoReady; }

 private:
  float mInterval = 0;
  float mStart = 0;
  float mEnd = 0;
  bool mCrossesMidnight = false;
  tmoStates mState = tmoReady;
};

}  // namespace vel
