#pragma once
// IFailureCause: why a member of the plug-in that answers only True or False gave False.
// Implemented on the setup object, beside IMeasure and IDriver; the main program asks for it
// (a dynamic_cast, as for ICheckHardware) right after the False, and judges the failure by
// what happened on the link: a failure for which no reply came tells nothing of the receiver
// (a communication fault), every other one rests on what the receiver sent (an error it
// named, a reply the driver could not read).
//
// Where a failure was met, for the few that the main program has words or a verdict of its
// own for, the plug-in says by the failure's type (PlacedFailure): the main program never
// reads it from the failure's wording, so that a message reworded keeps its verdict.
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/error/VelError.h"

namespace vel {

class IFailureCause {
 public:
  virtual ~IFailureCause();

  // The failure met by the last IMeasure.SetConfiguration, GetConfiguration or Measure, or
  // IDriver.Test, that gave False: the error that made it False (of a measurement, the first
  // one for which no reply came, else its first error). Empty after a True, and when the
  // False came from no error (a channel outside the list).
  virtual std::exception_ptr LastFailure() = 0;

  // What the receiver's replies cost the calls since the last asking, without a False: each
  // read that went on with its unknown value, for a reply unreadable at every try (its words
  // over that reply, trasso::UnreadableReply). Each is handed out once.
  virtual std::vector<std::exception_ptr> TakeReadPast() { return {}; }
};

// The places a failure can be met at that the main program tells apart.
enum FailurePlaces : int32_t {
  fpNone = 0,       // any other
  fpIdentity = 1,   // IDriver.Test: the read of the receiver's identity
  fpOptions = 2,    // IDriver.Test: the read of the receiver's installed options
  fpStandard = 3,   // SetConfiguration: the switch to the setup's standard (its reads of the
                    // standard, the switch and what the receiver named for it)
  fpSawFilter = 4,  // SetConfiguration: the setting of the SAW filter
  fpReference = 5,  // SetConfiguration: the external 10 MHz reference without its option
};

// A failure with its place: the same numbered error as the one met (number, source,
// description), which it holds as its cause (std::nested_exception, AtPlace), so that what
// reads a failure and its causes reads it as it would the one met.
class PlacedFailure : public VelError {
 public:
  PlacedFailure(FailurePlaces place, const VelError& met) : VelError(met), mPlace(place) {}
  ~PlacedFailure() override;
  FailurePlaces Place() const noexcept { return mPlace; }

 private:
  FailurePlaces mPlace;
};

// Runs `step`; a numbered error it raises is raised again met at `place`, with the error
// itself as the cause. A failure placed already keeps its own place; any other passes on
// as it came.
template <class Step>
void AtPlace(FailurePlaces place, Step&& step) {
  try {
    step();
  } catch (const PlacedFailure&) {
    throw;
  } catch (const VelError& e) {
    std::throw_with_nested(PlacedFailure(place, e));
  }
}

// The place of a failure (fpNone for none, or one with no place).
FailurePlaces PlaceOf(const std::exception_ptr& failure);

}  // namespace vel
